// MarkerFragment - the chromatogram data cached for it in ManagedCachedData objects of its group.
#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/LogCategory.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/markers/CachedDataArchive.h"
#include "stored/markers/MarkerFragment.h"

namespace tessivane {
namespace {

// The bytes by key of one cache; nullopt when it holds no such dictionary.
std::optional<FragmentChromatogramsData> readFragmentCache(const ManagedCachedData& cache) {
  std::optional<Data> content = cache.content();
  // A cache without content counts as unreadable too, but is not logged, unlike one whose bytes
  // fail to decode.
  if (!content || content->empty()) return std::nullopt;
  Expected<ArchiveValue::Dictionary> dictionary = unarchivedCachedDictionary(*content);
  if (!dictionary) {
    logWarning(storedLogCategory, fmt::format("The cached chromatogram data {} cannot be read: {}",
                                              cache.objectID().uriRepresentation(), dictionary.error().message()));
    return std::nullopt;
  }
  FragmentChromatogramsData data;
  for (auto& [key, value] : *dictionary) {
    // A single value that is not bytes rejects the whole cache, so no part of it reaches the
    // merge.
    const Data* bytes = value.dataValue();
    if (bytes == nullptr) {
      logWarning(storedLogCategory, fmt::format("The cached chromatogram data {} holds a value that is not bytes.",
                                                cache.objectID().uriRepresentation()));
      return std::nullopt;
    }
    data.emplace(key, *bytes);
  }
  return data;
}

// A failed deletion is logged and goes no further: the callers return nothing, and their loops
// carry on with the next cache.
void deleteFragmentCache(ManagedObjectContext& context, ManagedCachedData& cache) {
  if (Expected<void> deleted = context.deleteObject(&cache); !deleted)
    logError(storedLogCategory, fmt::format("The cached chromatogram data {} could not be deleted: {}",
                                            cache.objectID().uriRepresentation(), deleted.error().message()));
}

}  // namespace

// Walks the cached data of the fragment's group and picks the objects whose associated ID is the
// fragment's own. Without a group the result is empty. The vector is a list apart from the
// relationship, so callers can delete the objects while they loop over it.
std::vector<ManagedCachedData*> MarkerFragment::dataCaches() const {
  std::vector<ManagedCachedData*> caches;
  MarkerFragmentGroup* group = markerFragmentGroup();
  if (group == nullptr) return caches;
  for (ManagedCachedData* cache : group->managedCachedDatas())
    if (cache != nullptr && !cache->isDeleted() && cache->associatedObjectID() == id_) caches.push_back(cache);
  return caches;
}

std::int64_t MarkerFragment::numberOfDataCaches() const { return static_cast<std::int64_t>(dataCaches().size()); }

Expected<ManagedObjectID> MarkerFragment::addChromatogramsData(const FragmentChromatogramsData& data) const {
  return addArchivedChromatogramsData(archivedChromatogramsData(data));
}

// Works from its argument alone and needs no context, so the archive can be made separately and
// stored later with addArchivedChromatogramsData.
Data MarkerFragment::archivedChromatogramsData(const FragmentChromatogramsData& data) {
  ArchiveValue::Dictionary dictionary;
  for (const auto& [key, bytes] : data) dictionary.emplace(key, ArchiveValue(bytes));
  return archivedCachedDictionary(dictionary);
}

// Each call inserts a new cache object and leaves earlier ones alone. The returned ID can be given
// to deleteChromatogramsData to remove just this cache.
Expected<ManagedObjectID> MarkerFragment::addArchivedChromatogramsData(Data archive) const {
  ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr)
    return unexpected(Error::invalidArgument("Chromatogram data of a marker fragment cannot be cached: there is no "
                                             "store context."));
  // The group and the fragment's ID, both set below, are what dataCaches later finds the cache by.
  MarkerFragmentGroup* group = markerFragmentGroup();
  Expected<ManagedCachedData*> cache = context->insertNewObject<ManagedCachedData>(ManagedCachedData::entityName);
  if (!cache) return unexpected(cache.error());
  (*cache)->setContent(std::move(archive));
  (*cache)->setMarkerFragmentGroup(group);
  (*cache)->setAssociatedObjectID(id_);
  return (*cache)->objectID();
}

// Later characterisations add caches rather than rewrite one; the merge keeps, for each key, the
// longest data (the chromatogram extracted over the widest range), of equal lengths the newer.
FragmentChromatogramsData MarkerFragment::consolidatedChromatogramsData(std::int64_t* skipped) const {
  FragmentChromatogramsData merged;
  std::int64_t unreadable = 0;
  for (ManagedCachedData* cache : dataCaches()) {
    std::optional<FragmentChromatogramsData> data = readFragmentCache(*cache);
    if (!data) {
      ++unreadable;
      continue;
    }
    for (auto& [key, bytes] : *data) {
      // try_emplace copies the bytes here, so they are still present for the comparison and the
      // move below. If 400 bytes are merged first, 300 bytes for the same key are ignored, while
      // another 400 replace them because the test is >=.
      auto [slot, isNew] = merged.try_emplace(key, bytes);
      if (!isNew && bytes.size() >= slot->second.size()) slot->second = std::move(bytes);
    }
  }
  // The count covers caches without content as well as damaged ones; a caller that does not need
  // it passes null.
  if (skipped != nullptr) *skipped = unreadable;
  return merged;
}

void MarkerFragment::deleteChromatogramsData() const {
  ManagedObjectContext* context = managedObjectContext();
  if (context == nullptr) return;
  for (ManagedCachedData* cache : dataCaches()) deleteFragmentCache(*context, *cache);
}

void MarkerFragment::deleteChromatogramsData(const std::set<ManagedObjectID>& cacheIDs) const {
  ManagedObjectContext* context = managedObjectContext();
  // An empty set of IDs deletes nothing; deleting all caches is left to the overload without
  // arguments. IDs of other fragments' caches have no effect, because only this fragment's
  // dataCaches are searched.
  if (context == nullptr || cacheIDs.empty()) return;
  for (ManagedCachedData* cache : dataCaches())
    if (cacheIDs.contains(cache->objectID())) deleteFragmentCache(*context, *cache);
}

}  // namespace tessivane
