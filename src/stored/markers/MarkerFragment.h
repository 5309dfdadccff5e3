// MarkerFragment - one fragment ion of a marker fragment group: its m/z, a UUID that identifies it,
// the group it belongs to and the correlation-based times the marker characterisation found for it,
// one entry per chromatogram.
//
// A value object kept archived in its group's "markerFragments" attribute; it names stored objects
// only by object ID. Identity is the object (sets hold shared pointers): two fragments with the
// same `id` are two members. Its quantities (IonVolumes marked with `id`) and its cached
// chromatogram data (ManagedCachedData marked with `id`) live in objects of its group.
// The context is not owned: the group that stamps its fragments clears it before it goes away;
// without one the process's main context is used. Not thread-safe: used on its context's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/Archivable.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/core/Error.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class IonVolume;
class KeyedUnarchiver;
class ManagedCachedData;
class ManagedObjectContext;
class MarkerFragmentGroup;
class NumberFormatter;

// The correlation-based times of a fragment in one chromatogram; the first is the fragment's time.
struct FragmentCorrelationEntry {
  std::string chromatogramURIString;
  std::vector<double> correlationBasedTimes;
  friend bool operator==(const FragmentCorrelationEntry&, const FragmentCorrelationEntry&) = default;
};

// Chromatogram data cached for a fragment: bytes by key (a chromatogram's URI string).
using FragmentChromatogramsData = std::map<std::string, Data, std::less<>>;

class MarkerFragment : public Archivable {
public:
  static constexpr std::string_view typeName = "MarkerFragment";

  MarkerFragment(double mzValue, ManagedObjectContext* context, const Uuid& id,
                 std::optional<ManagedObjectID> markerFragmentGroupID);
  ~MarkerFragment() override = default;

  // Same m/z, context and group; a new id and no correlation entries.
  std::shared_ptr<MarkerFragment> copy() const;
  // Same m/z, context, id, group and correlation entries: a different object all the same.
  std::shared_ptr<MarkerFragment> exactCopy() const;

  const Uuid& id() const { return id_; }
  double mzValue() const { return mzValue_; }
  // Stores the m/z and tells the group its set changed.
  void setMzValue(double mz);
  // The context given, else the process's main context (none without a process delegate).
  ManagedObjectContext* managedObjectContext() const;
  void setManagedObjectContext(ManagedObjectContext* context) { context_ = context; }
  const std::vector<FragmentCorrelationEntry>& correlationBasedTimesInChromatograms() const { return entries_; }
  // Replaces the whole list; the group is not told.
  void setCorrelationBasedTimesInChromatograms(std::vector<FragmentCorrelationEntry> entries) {
    entries_ = std::move(entries);
  }
  const std::optional<ManagedObjectID>& markerFragmentGroupID() const { return groupID_; }
  void setMarkerFragmentGroupID(std::optional<ManagedObjectID> id) { groupID_ = std::move(id); }
  std::optional<std::string> markerFragmentGroupURI() const;

  // The group named by the group ID in the context; nullptr without one, for another class or
  // when the object cannot be had (a diagnostic line).
  MarkerFragmentGroup* markerFragmentGroup() const;
  // Records the group's object ID; nullptr is ignored. The group's set is not changed here.
  void setMarkerFragmentGroup(const MarkerFragmentGroup* group);

  // The first time of the chromatogram's entry; none without entry or times.
  std::optional<double> correlationBasedTimeIn(const Chromatogram* chromatogram) const;
  std::vector<double> correlationBasedTimesIn(const Chromatogram* chromatogram) const;
  // Replaces the chromatogram's entry by one holding time alone, appends one, or (none) removes
  // it; then tells the group its set changed.
  void setCorrelationBasedTimeIn(std::optional<double> time, const Chromatogram* chromatogram);
  // A correlation-based time other than 0 in the chromatogram.
  bool isCorrelatedWithMarkerIn(const Chromatogram* chromatogram) const;

  // Key-value access: "self_..." answers the fragment itself (as nullopt here: callers test
  // isSelfKey), "mzValue" the m/z.
  static bool isSelfKey(std::string_view key) { return key.starts_with("self_"); }
  std::optional<ArchiveValue> valueForKey(std::string_view key) const;
  // "mzValue" with a number sets the m/z (and tells the group); anything else is ignored.
  void setValueForKey(const ArchiveValue& value, std::string_view key);

  // ---- quantities (kept in the group's ion volume group of the chromatogram)
  // The fragment's quantity in chromatogram; nullptr when there is none. Creates nothing.
  std::shared_ptr<IonVolume> ionVolumeFor(const Chromatogram* chromatogram) const;
  // Sets the quantity, making the group's ion volume group for the chromatogram and the volume
  // when needed. An error (nothing made) when the chromatogram or the group belongs to no
  // context, the two contexts differ, or there is no group.
  [[nodiscard]] Expected<std::shared_ptr<IonVolume>> setIonVolume(double quantity, std::uint64_t typeOfQuantification,
                                                                  Chromatogram& chromatogram) const;

  // The fragment's part of a line of its marker group's text export (markers/MarkerTextRows.cpp):
  // a tab and the m/z, then for each chromatogram a tab and the quantity (empty without one) and a
  // tab and "good" when the fragment correlates with its marker there, else "none". Reads only:
  // nothing is made for a chromatogram without quantities.
  std::string descriptionAsTextWithSortedChromatograms(const std::vector<Chromatogram*>& chromatograms,
                                                       const NumberFormatter& mzFormatter,
                                                       const NumberFormatter& quantityFormatter) const;

  // ---- cached chromatogram data (ManagedCachedData of the group marked with the fragment's id)
  std::int64_t numberOfDataCaches() const;
  // Stores the dictionary in a new cache of the fragment (of its group; of none without one) and
  // answers the cache's object ID, so that work that adds caches can later remove just its own. An
  // error when no cache can be inserted.
  [[nodiscard]] Expected<ManagedObjectID> addChromatogramsData(const FragmentChromatogramsData& data) const;
  // The content addChromatogramsData stores for data, to be made on any thread and handed to
  // addArchivedChromatogramsData, which stores it as addChromatogramsData would.
  static Data archivedChromatogramsData(const FragmentChromatogramsData& data);
  [[nodiscard]] Expected<ManagedObjectID> addArchivedChromatogramsData(Data archive) const;
  // The dictionaries of all caches merged: the longer value of a key wins, of equal lengths the
  // later cache's. Caches that cannot be read are skipped (logged and counted in skipped).
  FragmentChromatogramsData consolidatedChromatogramsData(std::int64_t* skipped = nullptr) const;
  void deleteChromatogramsData() const;
  // Deletes only those of the fragment's caches whose object ID is in cacheIDs; the caches that
  // other work added stay.
  void deleteChromatogramsData(const std::set<ManagedObjectID>& cacheIDs) const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  // An error (no fragment) when the group URI is missing, unreadable or names nothing; a missing
  // id reads as a new one; lists of unequal length read as no correlation entries.
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);
  // The same for a fragment that is to belong to group, whatever group its archive names (a group
  // of another store, or none): the archived group URI is not looked at.
  static Expected<std::shared_ptr<Archivable>> decodeWithCoderForGroup(KeyedUnarchiver& unarchiver,
                                                                       const ManagedObjectID& group);

private:
  // Tells the group that a member changed, so that its set is stored again.
  void refreshGroupFragments() const;
  const FragmentCorrelationEntry* entryFor(const Chromatogram* chromatogram) const;
  std::vector<ManagedCachedData*> dataCaches() const;

  Uuid id_;
  double mzValue_ = 0;
  ManagedObjectContext* context_ = nullptr;
  std::vector<FragmentCorrelationEntry> entries_;
  std::optional<ManagedObjectID> groupID_;
};

using MarkerFragmentSet = std::vector<std::shared_ptr<MarkerFragment>>;

}  // namespace tessivane
