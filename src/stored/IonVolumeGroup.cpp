// IonVolumeGroup - the ion volumes (quantities) of one quantified object in one chromatogram.
#include "stored/IonVolumeGroup.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"

#include "platform/store/SetterRules.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/LogCategory.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"

namespace tessivane {

// Keeps a group's ion volumes in two forms, an archived attribute and a set of live objects, and
// tracks which one is current. The first read decodes the archive into cache_, and index_ is built
// from that set for lookups by object. Changes go into cache_, raise archiveIsStale_ and send a
// change notification; archiveIfStale encodes the set into the attribute later. writingArchive_
// marks the group's own writes and notifications, so that its observer drops the set only for
// values from elsewhere. While the set is stale, ionVolumes() encodes it afresh on each call
// without storing the result.
std::optional<ArchivedBytes> IonVolumeGroup::ionVolumes() const {
  if (archiveIsStale_ && cache_) return ArchivedBytes{IonVolume::archivedSet(*cache_)};
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::ionVolumes);
}
void IonVolumeGroup::setIonVolumes(std::optional<ArchivedBytes> value) {
  // The old set and its flag go before the write, so that pending changes to the old members
  // cannot be archived over the new value.
  dropCache();
  archiveIsStale_ = false;
  writingArchive_ = true;
  setPrimitiveValue(Keys::ionVolumes, std::move(value));
  writingArchive_ = false;
}

Chromatogram* IonVolumeGroup::chromatogram() const {
  return toOneValue<Chromatogram>(Keys::chromatogram);
}
void IonVolumeGroup::setChromatogram(Chromatogram* value) {
  setToOneValue(Keys::chromatogram, value);
}
IonGroup* IonVolumeGroup::ionGroup() const {
  return toOneValue<IonGroup>(Keys::ionGroup);
}
void IonVolumeGroup::setIonGroup(IonGroup* value) {
  setToOneValue(Keys::ionGroup, value);
}
DatabaseSearchResult* IonVolumeGroup::databaseSearchResult() const {
  return toOneValue<DatabaseSearchResult>(Keys::databaseSearchResult);
}
void IonVolumeGroup::setDatabaseSearchResult(DatabaseSearchResult* value) {
  setToOneValue(Keys::databaseSearchResult, value);
}
DatabaseSearchJoin* IonVolumeGroup::databaseSearchJoin() const {
  return toOneValue<DatabaseSearchJoin>(Keys::databaseSearchJoin);
}
void IonVolumeGroup::setDatabaseSearchJoin(DatabaseSearchJoin* value) {
  setToOneValue(Keys::databaseSearchJoin, value);
}
ProteinGroup* IonVolumeGroup::proteinGroup() const {
  return toOneValue<ProteinGroup>(Keys::proteinGroup);
}
void IonVolumeGroup::setProteinGroup(ProteinGroup* value) {
  setToOneValue(Keys::proteinGroup, value);
}
MolecularMarkerGroup* IonVolumeGroup::molecularMarkerGroup() const {
  return toOneValue<MolecularMarkerGroup>(Keys::molecularMarkerGroup);
}
void IonVolumeGroup::setMolecularMarkerGroup(MolecularMarkerGroup* value) {
  setToOneValue(Keys::molecularMarkerGroup, value);
}
MarkerFragmentGroup* IonVolumeGroup::markerFragmentGroup() const {
  return toOneValue<MarkerFragmentGroup>(Keys::markerFragmentGroup);
}
void IonVolumeGroup::setMarkerFragmentGroup(MarkerFragmentGroup* value) {
  setToOneValue(Keys::markerFragmentGroup, value);
}

// The ion volume set

IonVolumeGroup::~IonVolumeGroup() {
  // The observer holds a raw pointer to this group, so it is cancelled before anything is torn
  // down. Volumes still held elsewhere are then detached.
  outsideChanges_.cancel();
  dropCache();
}

// Resets the index with the set, since it refers to the same members. archiveIsStale_ is left
// alone: apart from the destructor, callers clear it or put a new set in place.
void IonVolumeGroup::dropCache() const {
  if (cache_)
    for (const std::shared_ptr<IonVolume>& volume : *cache_) volume->detachFromContext();
  cache_.reset();
  index_.reset();
}

void IonVolumeGroup::stamp(const IonVolumeSet& volumes) const {
  for (const std::shared_ptr<IonVolume>& volume : volumes) {
    volume->setIonVolumeGroupID(objectID());
    volume->setManagedObjectContext(managedObjectContext());
  }
}

const IonVolumeSet& IonVolumeGroup::ionVolumeSet() const {
  if (cache_) return *cache_;
  // The empty set is put in place first and stays when there is no archive or decoding fails, so
  // later calls return it without trying again until the cache is dropped.
  cache_.emplace();
  std::optional<ArchivedBytes> archive = ionVolumes();
  if (!archive || archive->bytes.empty()) return *cache_;
  // The context is dereferenced here, so a group with archived bytes must have one when its set is
  // first read. The scope has to outlive the decoding call below.
  IonVolume::DecodingScope scope(managedObjectContext()->persistentStoreCoordinator());
  Expected<IonVolumeSet> volumes = IonVolume::unarchivedSet(archive->bytes);
  if (!volumes) {
    logError(storedLogCategory, fmt::format("The ion volumes of {} cannot be read: {}", objectID().uriRepresentation(),
                                            volumes.error().message()));
    return *cache_;
  }
  // Stamped while cache_ is still empty: a change report from a member during loading is then
  // ignored by memberIonVolumeDidChange, and reading does not mark the group changed.
  stamp(*volumes);
  *cache_ = std::move(*volumes);
  watchForOutsideChanges();
  return *cache_;
}

void IonVolumeGroup::watchForOutsideChanges() const {
  if (outsideChanges_.isActive()) return;
  auto* self = const_cast<IonVolumeGroup*>(this);
  outsideChanges_ = self->observe(std::string(Keys::ionVolumes), [self](const Change&) {
    // Without this check the group's own change notification would throw away the very set it
    // announces.
    if (self->writingArchive_) return;
    self->dropCache();
    self->archiveIsStale_ = false;
  });
}

void IonVolumeGroup::storeIonVolumes(IonVolumeSet volumes) {
  // Null entries go first, because stamping, indexing and detaching dereference every member.
  std::erase(volumes, nullptr);
  // Detaches all old members, including those that stay, so stamping must follow. Going from {A,
  // B} to {B} detaches both, then stamp attaches B again.
  dropCache();
  cache_ = std::move(volumes);
  stamp(*cache_);
  watchForOutsideChanges();
  ionVolumesDidChange();
}

void IonVolumeGroup::setIonVolumes(IonVolumeSet volumes) { storeIonVolumes(std::move(volumes)); }

// The members stay the objects their holders have; only the attribute is marked changed, so
// that the save archives the set with every change made until then.
void IonVolumeGroup::ionVolumesDidChange() {
  if (archivingSuspended_ || !cache_) return;
  // Raised before the notifications, so that an observer calling ionVolumes() already gets the
  // changed set.
  archiveIsStale_ = true;
  writingArchive_ = true;
  willChangeValueForKey(Keys::ionVolumes);
  didChangeValueForKey(Keys::ionVolumes);
  writingArchive_ = false;
}

void IonVolumeGroup::memberIonVolumeDidChange() {
  if (cache_ && !cache_->empty()) ionVolumesDidChange();
}

void IonVolumeGroup::archiveIfStale() {
  if (!archiveIsStale_ || !cache_) return;
  // Cleared before the write, so that a nested call made during it returns at once instead of
  // encoding again.
  archiveIsStale_ = false;
  writingArchive_ = true;
  setPrimitiveValue(Keys::ionVolumes, std::optional<ArchivedBytes>(ArchivedBytes{IonVolume::archivedSet(*cache_)}));
  writingArchive_ = false;
}

void IonVolumeGroup::willSave() {
  StoredObject::willSave();
  if (!isDeleted()) archiveIfStale();
}

void IonVolumeGroup::willAccessValueForKey(std::string_view key) {
  StoredObject::willAccessValueForKey(key);
  if (key == Keys::ionVolumes) archiveIfStale();
}

const IonVolumeGroup::VolumeIndex& IonVolumeGroup::volumeIndex() const {
  if (index_) return *index_;
  index_.emplace();
  const IonVolumeSet& volumes = ionVolumeSet();
  index_->reserve(volumes.size());
  // try_emplace keeps the first volume when several share an object, so lookups answer with the
  // earliest in set order.
  for (const std::shared_ptr<IonVolume>& volume : volumes) index_->try_emplace(volume->objectID(), volume);
  return *index_;
}

std::shared_ptr<IonVolume> IonVolumeGroup::ionVolumeFor(const IonVolumeObjectKey& key) const {
  // A key without an object returns before the index is built, so it never causes the archive to
  // be decoded.
  if (std::holds_alternative<std::monostate>(key)) return nullptr;
  const VolumeIndex& index = volumeIndex();
  auto found = index.find(key);
  return found != index.end() ? found->second : nullptr;
}

// Volumes are matched by the object they quantify through the index, so that adding volumes one
// by one costs no more than a lookup each.
void IonVolumeGroup::addIonVolumes(const IonVolumeSet& volumes) {
  IonVolumeSet added;
  for (const std::shared_ptr<IonVolume>& volume : volumes)
    if (volume) added.push_back(volume);
  if (added.empty()) return;
  // Stamped first, so that an existing volume taking over a new one keeps its group.
  for (const std::shared_ptr<IonVolume>& volume : added) volume->setIonVolumeGroupID(objectID());
  // Called for their effect: the loop and the insertion below use index_ and cache_ directly, and
  // both must be filled by then.
  ionVolumeSet();
  volumeIndex();
  IonVolumeSet collected;
  // Holds back the reports of members changed by the loop, so that a whole batch ends in the
  // single notification at the end.
  archivingSuspended_ = true;
  for (const std::shared_ptr<IonVolume>& volume : added) {
    // With A stored for x, adding B for x, then C for y twice, merges B into A, collects C once
    // and skips its repeat, leaving {A, C}. The index is updated here, so it stays in step with
    // the set.
    auto [slot, isNew] = index_->try_emplace(volume->objectID(), volume);
    if (isNew) collected.push_back(volume);
    else if (slot->second != volume) slot->second->mutateToIonVolume(volume.get());
  }
  archivingSuspended_ = false;
  stamp(collected);
  cache_->insert(cache_->end(), collected.begin(), collected.end());
  ionVolumesDidChange();
}

void IonVolumeGroup::removeIonVolumeFor(const IonVolumeObjectKey& key) {
  if (std::holds_alternative<std::monostate>(key)) return;
  // Works on a copy, because storeIonVolumes resets the cached set before taking the new one. The
  // rest is stored, and the group marked changed, even when nothing matched.
  IonVolumeSet rest = ionVolumeSet();
  std::erase_if(rest, [&](const std::shared_ptr<IonVolume>& volume) { return volume->objectID() == key; });
  storeIonVolumes(std::move(rest));
}

void IonVolumeGroup::removeIonVolumes(const IonVolumeSet& volumes) {
  if (volumes.empty()) return;
  IonVolumeSet rest = ionVolumeSet();
  std::erase_if(rest, [&](const std::shared_ptr<IonVolume>& volume) {
    return std::ranges::find(volumes, volume) != volumes.end();
  });
  // The argument may be the very set ionVolumeSet() returned, so its last use comes before
  // storeIonVolumes resets that set.
  for (const std::shared_ptr<IonVolume>& removed : volumes)
    if (removed) removed->detachFromContext();
  storeIonVolumes(std::move(rest));
}

void IonVolumeGroup::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  // Leaves a new group with an empty set marked as changed, so the save archives an empty set
  // rather than leaving the attribute without a value.
  storeIonVolumes({});
}

void IonVolumeGroup::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  dropCache();
  // Unarchived changes are given up with the set; a raised flag would outlive the members it
  // refers to.
  archiveIsStale_ = false;
}

const SetterRules* IonVolumeGroup::setterRules() const {
  // Built once, on the first call, from a copy of the base rules and then shared by all groups, so
  // the returned pointer stays valid.
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addAttribute(Keys::ionVolumes, &IonVolumeGroup::setIonVolumes);
  return &rules;
}

void IonVolumeGroup::didSetPrimitiveValueForKey(std::string_view key) {
  StoredObject::didSetPrimitiveValueForKey(key);
  if (key != Keys::ionVolumes) return;
  // Unlike the observer, this does not look at writingArchive_: any write that reaches this hook
  // discards the set and its pending changes.
  dropCache();
  archiveIsStale_ = false;
}

}  // namespace tessivane
