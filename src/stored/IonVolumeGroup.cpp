// IonVolumeGroup - the ion volumes (quantities) of one quantified object in one chromatogram.
#include "stored/IonVolumeGroup.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"

#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"

namespace tessivane {

std::optional<ArchivedBytes> IonVolumeGroup::ionVolumes() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::ionVolumes);
}
void IonVolumeGroup::setIonVolumes(std::optional<ArchivedBytes> value) {
  dropCache();
  setPrimitiveValue(Keys::ionVolumes, std::move(value));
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

IonVolumeGroup::~IonVolumeGroup() { dropCache(); }

void IonVolumeGroup::dropCache() const {
  if (cache_)
    for (const std::shared_ptr<IonVolume>& volume : *cache_) volume->detachFromContext();
  cache_.reset();
}

void IonVolumeGroup::stamp(const IonVolumeSet& volumes) const {
  for (const std::shared_ptr<IonVolume>& volume : volumes) {
    volume->setIonVolumeGroupID(objectID());
    volume->setManagedObjectContext(managedObjectContext());
  }
}

const IonVolumeSet& IonVolumeGroup::ionVolumeSet() const {
  if (cache_) return *cache_;
  cache_.emplace();
  std::optional<ArchivedBytes> archive = ionVolumes();
  if (!archive || archive->bytes.empty()) return *cache_;
  IonVolume::DecodingScope scope(managedObjectContext()->persistentStoreCoordinator());
  Expected<IonVolumeSet> volumes = IonVolume::unarchivedSet(archive->bytes);
  if (!volumes) {
    logError("IonVolumeGroup", fmt::format("The ion volumes of {} cannot be read: {}", objectID().uriRepresentation(),
                                           volumes.error().message()));
    return *cache_;
  }
  stamp(*volumes);
  *cache_ = std::move(*volumes);
  return *cache_;
}

void IonVolumeGroup::storeIonVolumes(IonVolumeSet volumes) {
  std::erase(volumes, nullptr);
  dropCache();
  cache_ = std::move(volumes);
  stamp(*cache_);
  ionVolumesDidChange();
}

void IonVolumeGroup::setIonVolumes(IonVolumeSet volumes) { storeIonVolumes(std::move(volumes)); }

void IonVolumeGroup::ionVolumesDidChange() {
  if (archivingSuspended_ || !cache_) return;
  setPrimitiveValue(Keys::ionVolumes, std::optional<ArchivedBytes>(ArchivedBytes{IonVolume::archivedSet(*cache_)}));
}

std::shared_ptr<IonVolume> IonVolumeGroup::ionVolumeFor(const IonVolumeObjectKey& key) const {
  if (std::holds_alternative<std::monostate>(key)) return nullptr;
  for (const std::shared_ptr<IonVolume>& volume : ionVolumeSet())
    if (volume->objectID() == key) return volume;
  return nullptr;
}

void IonVolumeGroup::addIonVolumes(const IonVolumeSet& volumes) {
  IonVolumeSet added;
  for (const std::shared_ptr<IonVolume>& volume : volumes)
    if (volume) added.push_back(volume);
  if (added.empty()) return;
  // Stamped first, so that an existing volume taking over a new one keeps its group.
  for (const std::shared_ptr<IonVolume>& volume : added) volume->setIonVolumeGroupID(objectID());
  IonVolumeSet existing = ionVolumeSet();
  if (existing.empty()) return storeIonVolumes(std::move(added));

  auto before = [](const std::shared_ptr<IonVolume>& a, const std::shared_ptr<IonVolume>& b) {
    return ionVolumeObjectComparator(*a, *b) < 0;
  };
  std::ranges::stable_sort(existing, before);
  std::ranges::stable_sort(added, before);
  IonVolumeSet collected;
  archivingSuspended_ = true;
  auto searchFrom = existing.begin();
  for (const std::shared_ptr<IonVolume>& volume : added) {
    if (searchFrom == existing.end()) {
      collected.push_back(volume);
      continue;
    }
    searchFrom = std::lower_bound(searchFrom, existing.end(), volume, before);
    if (searchFrom != existing.end() && ionVolumeObjectComparator(**searchFrom, *volume) == 0) {
      if (*searchFrom != volume) (*searchFrom)->mutateToIonVolume(volume.get());
    } else {
      collected.push_back(volume);
    }
  }
  archivingSuspended_ = false;
  IonVolumeSet united = ionVolumeSet();
  united.insert(united.end(), collected.begin(), collected.end());
  storeIonVolumes(std::move(united));
}

void IonVolumeGroup::removeIonVolumeFor(const IonVolumeObjectKey& key) {
  if (std::holds_alternative<std::monostate>(key)) return;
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
  for (const std::shared_ptr<IonVolume>& removed : volumes)
    if (removed) removed->detachFromContext();
  storeIonVolumes(std::move(rest));
}

void IonVolumeGroup::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  storeIonVolumes({});
}

void IonVolumeGroup::didTurnIntoFault() {
  StoredObject::didTurnIntoFault();
  dropCache();
}

}  // namespace tessivane
