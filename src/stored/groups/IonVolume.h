// IonVolume - one quantity of one quantified object (peptide identification, peptide, ion, marker
// or marker fragment) in one chromatogram, kept archived in the set of its IonVolumeGroup.
//
// A value object that refers to stored objects only by object ID. Equality is identity: a set of
// ion volumes holds distinct objects (shared pointers). Related volumes are the same object's
// quantities measured for references; they live in their main volume and are archived inside it.
// Not thread-safe: used on the thread of the context that holds its group. The context pointer is
// not owned; the group that holds the volume clears it before the context goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/archive/Archivable.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/core/Error.h"
#include "platform/core/Uuid.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/groups/QuantifiedObjectTimes.h"

namespace tessivane {

class ChromatogramNormalization;
class IonVolume;
class IonVolumeGroup;
class IonVolumeGroupNormalizations;
class KeyedUnarchiver;
class ManagedObject;
class ManagedObjectContext;
class PersistentStoreCoordinator;

using IonVolumeSet = std::vector<std::shared_ptr<IonVolume>>;

// An ion inside an ion group: the group's object ID (none when the group no longer exists) and the
// ion's UUID.
struct IonReference {
  std::optional<ManagedObjectID> groupID;
  std::optional<Uuid> objectID;
  friend bool operator==(const IonReference&, const IonReference&) = default;
};

// What was quantified: a stored object, an ion of an ion group, or a bare UUID (a marker fragment).
using IonVolumeObjectInfo = std::variant<std::monostate, ManagedObjectID, IonReference, Uuid>;
// The identity of the quantified object within its group: its object ID or its UUID.
using IonVolumeObjectKey = std::variant<std::monostate, ManagedObjectID, Uuid>;

// The attributes a related volume is looked up by; unset members take no part.
struct RelatedIonVolumeQuery {
  std::optional<ManagedObjectID> referenceObjectID{};
  std::optional<IonVolumeObjectKey> objectID{};
  std::optional<double> value{};
  std::optional<bool> acceptableQuality{};
  bool isEmpty() const { return !referenceObjectID && !objectID && !value && !acceptableQuality; }
};

class IonVolume : public Archivable, public std::enable_shared_from_this<IonVolume> {
public:
  static constexpr std::string_view typeName = "IonVolume";
  static constexpr std::uint64_t relativeQuantificationType = 3;
  static constexpr std::string_view referenceQuantityDisplayIsRelativeKey = "referenceQuantityDisplayIsRelative";

  // The empty state of a decoded volume: no value, no quality, type 0, no IDs, no context.
  IonVolume() = default;
  // A new quantity: acceptable quality, type 0, no related volumes.
  IonVolume(double value, std::optional<ManagedObjectID> ionVolumeGroupID, ManagedObjectContext* context);

  std::optional<bool> acceptableQuality() const { return acceptableQuality_; }
  std::optional<double> value() const { return value_; }
  std::uint64_t typeOfQuantification() const { return typeOfQuantification_; }
  const std::optional<ManagedObjectID>& normIonVolumeObjectID() const { return normIonVolumeObjectID_; }
  const ArchiveValue::Dictionary& quantificationInfo() const { return quantificationInfo_; }
  const IonVolumeObjectInfo& objectInfo() const { return objectInfo_; }
  const IonVolumeSet& relatedIonVolumes() const { return relatedIonVolumes_; }
  const std::optional<ManagedObjectID>& ionVolumeGroupID() const { return ionVolumeGroupID_; }
  const std::optional<ManagedObjectID>& referenceObjectID() const { return referenceObjectID_; }
  // The context the volume was given, else the process's main context (none without a process
  // delegate). Code off the main thread gives each volume its own context before using it.
  ManagedObjectContext* managedObjectContext() const;
  IonVolumeObjectKey objectID() const;

  // Setters that make the owning group's stored set count as changed.
  void setAcceptableQuality(std::optional<bool> quality);
  void setValue(std::optional<double> value);
  void setTypeOfQuantification(std::uint64_t type);
  void setReferenceObjectID(std::optional<ManagedObjectID> id);
  void setRelatedIonVolumes(IonVolumeSet volumes);
  void setNormIonVolume(const std::shared_ptr<IonVolume>& norm);
  // Plain setters.
  void setObjectInfo(IonVolumeObjectInfo info) { objectInfo_ = std::move(info); }
  void setQuantificationInfo(ArchiveValue::Dictionary info) { quantificationInfo_ = std::move(info); }
  void setNormIonVolumeObjectID(std::optional<ManagedObjectID> id) { normIonVolumeObjectID_ = std::move(id); }
  void setManagedObjectContext(ManagedObjectContext* context);
  // Reaches the related volumes at every depth first.
  void setIonVolumeGroupID(const std::optional<ManagedObjectID>& id);
  // The group named by the group ID, fetched in managedObjectContext() on its queue; nullptr
  // without an ID, when the object is gone (logged) or is no ion volume group.
  IonVolumeGroup* ionVolumeGroup() const;
  // Takes the group's object ID (IDs are permanent from insert on), related volumes too; nullptr
  // leaves the group ID as it is. The volume is not added to the group's set by this.
  void setIonVolumeGroup(const IonVolumeGroup* group);

  void addRelatedIonVolume(const std::shared_ptr<IonVolume>& volume);
  void addRelatedIonVolumes(const IonVolumeSet& volumes);
  // Any related volume matching every attribute the query sets; nullptr for an empty query.
  std::shared_ptr<IonVolume> relatedIonVolumeWithAttributes(const RelatedIonVolumeQuery& query) const;

  // The stored object quantified, in context; nullptr when it is not a stored object or is gone.
  ManagedObject* objectInObjectContext(ManagedObjectContext& context) const;
  // The volume of the group that is this one's norm (looked up by ID in the group and cached).
  std::shared_ptr<IonVolume> normIonVolume() const;
  // value / norm's value; 0 without norm or when the norm's value is 0.
  double ratioToNormIon() const;
  // The chromatogram normalisation that applies to this volume's chromatogram, if any.
  std::optional<ManagedObjectID> chromatogramNormalizationID() const;
  // With groups, the normalisation and the "referenceQuantityDisplayIsRelative" default are
  // taken from there rather than found for this volume alone.
  double normalizationFactor(IonVolumeGroupNormalizations* groups = nullptr) const;
  bool isNormalized() const;
  // The quantity displays show; 0 when it would be no number.
  double normalizedValue(IonVolumeGroupNormalizations* groups = nullptr) const;

  // A new volume with this one's quality, value, type, object and reference, and copies of its
  // related volumes (the norm among them carried over); no group, context or quantification info.
  std::shared_ptr<IonVolume> copy() const;
  // A copy that also keeps group ID, context, quantification info and the norm link.
  std::shared_ptr<IonVolume> exactCopy() const;
  // Takes over other's values (not its quantification info); related volumes are united.
  void mutateToIonVolume(const IonVolume* other);

  // Clears the context of this volume and its related volumes (the context is going away).
  void detachFromContext();

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  // Object IDs are read back through the coordinator of the current DecodingScope, else through the
  // process delegate's; without either they read as none.
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

  // Sets the coordinator that decoding on this thread resolves object URIs with, while it lives.
  using DecodingScope = ArchivedObjectURIScope;

  // The archive of a set of volumes, and the set read back (members must be ion volumes).
  static Data archivedSet(const IonVolumeSet& volumes);
  [[nodiscard]] static Expected<IonVolumeSet> unarchivedSet(std::span<const std::uint8_t> bytes);

private:
  void signalInternalChange() const;
  ChromatogramGroup* chromatogramGroupOfOwner() const;

  ManagedObjectContext* context_ = nullptr;
  std::optional<bool> acceptableQuality_;
  std::optional<double> value_;
  std::uint64_t typeOfQuantification_ = 0;
  std::optional<ManagedObjectID> normIonVolumeObjectID_;
  mutable std::weak_ptr<IonVolume> normIonVolume_;
  ArchiveValue::Dictionary quantificationInfo_;
  IonVolumeObjectInfo objectInfo_;
  IonVolumeSet relatedIonVolumes_;
  std::optional<ManagedObjectID> ionVolumeGroupID_;
  std::optional<ManagedObjectID> referenceObjectID_;
};

// Orders ion volumes by the hash of their objectID (smaller first); volumes compare equal when
// they quantify the same object.
std::size_t ionVolumeObjectHash(const IonVolume& volume);
int ionVolumeObjectComparator(const IonVolume& a, const IonVolume& b);

// The chromatogram normalisation that the volumes of each ion volume group read, found once a
// group, and the "referenceQuantityDisplayIsRelative" default read once: for a pass over many
// volumes of a few groups (a run's protein quantities derived anew), while the groups, their
// chromatograms, normalisations and the defaults stay as they are. Used on the thread of the
// volumes' context.
class IonVolumeGroupNormalizations {
public:
  IonVolumeGroupNormalizations();

  struct Entry {
    IonVolumeGroup* group = nullptr;
    ChromatogramNormalization* normalization = nullptr;
  };
  // The group of volume and its chromatogram's normalisation (chromatogramNormalizationID's).
  const Entry& entryFor(const IonVolume& volume);
  bool displaysReferenceQuantitiesRelative() const { return relative_; }

private:
  bool relative_ = true;
  std::unordered_map<ManagedObjectID, Entry> entries_;
  Entry none_;
  // Volumes come group by group: the last group found is asked first.
  std::optional<ManagedObjectID> lastID_;
  const Entry* last_ = nullptr;
};

}  // namespace tessivane
