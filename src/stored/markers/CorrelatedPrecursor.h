// CorrelatedPrecursor - one precursor candidate found by the fragment-precursor correlation: an
// intact ion, isolated by one precursor selection, whose elution curve matches the curves of a set
// of marker fragments at one correlation time point, with its curve distance (the smaller, the
// better), its intensities and the UUIDs of the fragments it correlates with.
//
// A value object kept archived, in order, in its precursor list's "correlatedPrecursors"; it names
// stored objects only by object ID (its precursor selection and its list) and marker fragments by
// their UUIDs, so it can be archived, copied between contexts and handed across threads. Identity
// is the object: two candidates with the same values are two members. The context is not owned:
// the list that stamps its candidates clears it before it goes away; without one the process's
// main context is used. Used by one thread at a time.
//
// Besides the keyed archive (which tolerates missing and unresolvable entries) it has a JSON form
// with the same keys (which requires every member but the list URI, and fails on a URI that names
// no stored object).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/ErrorCodes.h"

namespace tessivane {

class Chromatogram;
class KeyedUnarchiver;
class ManagedObjectContext;
class MarkerFragment;
class PrecursorList;
class ProcessServices;

class CorrelatedPrecursor : public Archivable {
public:
  static constexpr std::string_view typeName = "CorrelatedPrecursor";
  // The error code of a JSON form whose URIs name nothing of the store.
  static constexpr std::int64_t jsonStoreErrorCode = StoredErrorCodes::code("storedFormNotResolved");

  // The intensities measured for a candidate of list in chromatogram (the chromatogram of the
  // list's group), called on the queue of the objects' context. A member left empty keeps the
  // candidate's intensity as it is.
  struct Intensities {
    std::optional<double> precursorIntensity;
    std::optional<double> fragmentsIntensity;
  };
  using IntensityMeasure = std::function<Intensities(const CorrelatedPrecursor&, PrecursorList&, Chromatogram&)>;
  // Replaces the measure of updateIntensities for candidates in stores that services are lent to
  // (to observe or hold it); nullptr restores the one that reads the spectra
  // (CorrelatedPrecursorIntensities.h). Thread-safe.
  static void setIntensityMeasure(const ProcessServices& services, IntensityMeasure measure);

  // A new UUID, intensities 0, no correlated fragments; an update of the intensities is required
  // when the candidate is made for a list.
  CorrelatedPrecursor(double precursorMZ, double curveDistance, std::optional<ManagedObjectID> precursorSelectionID,
                      std::optional<ManagedObjectID> precursorListID, ManagedObjectContext* context);
  ~CorrelatedPrecursor() override = default;

  // The same values (the id included) in a new object.
  std::shared_ptr<CorrelatedPrecursor> exactCopy() const;

  const Uuid& id() const { return id_; }
  double precursorMZ() const { return precursorMZ_; }
  double curveDistance() const { return curveDistance_; }
  double fragmentsIntensity() const { return fragmentsIntensity_; }
  void setFragmentsIntensity(double value) { fragmentsIntensity_ = value; }
  double precursorIntensity() const { return precursorIntensity_; }
  void setPrecursorIntensity(double value) { precursorIntensity_ = value; }
  // None when the archive's URI named no stored object: such an ID finds nothing.
  const std::optional<ManagedObjectID>& precursorSelectionID() const { return precursorSelectionID_; }
  const std::optional<ManagedObjectID>& precursorListID() const { return precursorListID_; }
  // Object IDs are permanent from insert on, so the ID is kept as it is given.
  void setPrecursorListID(std::optional<ManagedObjectID> id) { precursorListID_ = std::move(id); }
  const std::set<Uuid>& correlatedFragmentIDs() const { return correlatedFragmentIDs_; }
  void setCorrelatedFragmentIDs(std::set<Uuid> ids) { correlatedFragmentIDs_ = std::move(ids); }
  // Whether both intensities are still to be measured. Kept in the archive while set, so that the
  // readers of a saved candidate measure them.
  bool requiresIntensitiesUpdate() const { return requiresIntensitiesUpdate_; }
  void setRequiresIntensitiesUpdate(bool required) { requiresIntensitiesUpdate_ = required; }

  // The context given, else the process's main context (none without a process delegate).
  ManagedObjectContext* managedObjectContext() const;
  void setManagedObjectContext(ManagedObjectContext* context) { context_ = context; }

  // The fragment IDs of ids that the candidate does not hold yet are added; none is removed.
  void addCorrelatedFragmentIDs(const std::set<Uuid>& ids);
  // The marker fragments of the list's fragment group that the candidate's IDs name (IDs without a
  // fragment are skipped, so the array may be empty); nullopt without a list, its group or the
  // group's fragment group in context. Call on the context's queue.
  std::optional<std::vector<std::shared_ptr<MarkerFragment>>> correlatedFragments(ManagedObjectContext& context) const;

  // 100 for a curve distance of 0, else the list's score factor divided by the curve distance; 0
  // without a list that can be found, with a factor of 0 and for a distance that is negative or not
  // a number. Call on the context's queue.
  double score() const;
  std::int64_t numberOfCorrelatedFragments() const {
    return static_cast<std::int64_t>(correlatedFragmentIDs_.size());
  }
  // "\nPrecursor MZ: 1 234.567, Curve Distance: 0.12, Correlated fragment spectra: 3, Precursor
  // Selection: 1 234.5"; the selection only when called on the main thread of a process that has a
  // main context, whose queue that is.
  std::string description() const;
  // Measures the intensities again in a private scratch context that sees what the candidate's
  // context sees and is never saved; unchanged without a list, its group or the group's
  // chromatogram. Leaves requiresIntensitiesUpdate alone. Callable from any thread that the
  // context's queue does not wait for.
  void updateIntensities();
  // updateIntensities of each candidate, those of one context measured in one scratch context.
  static void updateIntensitiesOf(std::span<const std::shared_ptr<CorrelatedPrecursor>> candidates);

  // ---- keyed archive
  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  // An error (no candidate) when "id" is missing or is no UUID; every other missing or unusable
  // entry reads as its default. Object URIs resolve as ArchivedObjectURIs says.
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

  // ---- JSON form
  Value jsonValue() const;
  // A missing member or one of the wrong type is a malformed-input error; a URI that names no
  // stored object (or no store coordinator) an error of "Tessivane_Error" with code 170. An absent
  // "precursorListURI" gives a candidate without a list.
  [[nodiscard]] static Expected<std::shared_ptr<CorrelatedPrecursor>> fromJsonValue(const Value& value);

private:
  CorrelatedPrecursor() = default;

  static void measureInScratchContext(std::span<CorrelatedPrecursor* const> batch, ManagedObjectContext& working,
                                      const IntensityMeasure& measure);

  ManagedObjectContext* context_ = nullptr;
  Uuid id_ = Uuid::random();
  double precursorMZ_ = 0;
  double curveDistance_ = 0;
  double fragmentsIntensity_ = 0;
  double precursorIntensity_ = 0;
  std::optional<ManagedObjectID> precursorSelectionID_;
  std::optional<ManagedObjectID> precursorListID_;
  std::set<Uuid> correlatedFragmentIDs_;
  bool requiresIntensitiesUpdate_ = false;
};

using CorrelatedPrecursorArray = std::vector<std::shared_ptr<CorrelatedPrecursor>>;

}  // namespace tessivane
