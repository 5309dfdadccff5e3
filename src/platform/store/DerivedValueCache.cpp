// DerivedValueCache - values computed from a store's rows, kept within a byte budget.
#include "platform/store/DerivedValueCache.h"

#include <utility>

namespace tessivane {

// Caches computed values by key: a list in order of use owns the entries, and a map leads from
// each key to its list node. A hit is spliced to the front, which keeps the map's iterators valid,
// and trim() drops from the back. The public methods take mutex_; erase() and trim() rely on it
// being held already. Here a version mismatch in either direction drops the entry, whereas
// findCurrent() keeps a later one.
std::shared_ptr<const void> DerivedValueCache::find(const std::string& key, std::int64_t version) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  if (found->second->version != version) {
    erase(found->second);
    return nullptr;
  }
  recency_.splice(recency_.begin(), recency_, found->second);
  return found->second->value;
}

std::shared_ptr<const void> DerivedValueCache::findCurrent(
    const std::string& key, std::int64_t version,
    const std::function<bool(std::int64_t stamped, DerivedValueReads reads)>& unchangedSince) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  Entry& entry = *found->second;
  if (entry.version > version) return nullptr;
  if (entry.version < version) {
    // The callback must not call this cache, as mutex_ is held and not recursive.
    if (!unchangedSince(entry.version, entry.reads)) {
      erase(found->second);
      return nullptr;
    }
    entry.version = version;
  }
  recency_.splice(recency_.begin(), recency_, found->second);
  return entry.value;
}

void DerivedValueCache::insert(const std::string& key, std::int64_t version, std::shared_ptr<const void> value,
                               std::size_t bytes, DerivedValueReads reads) {
  std::lock_guard lock(mutex_);
  if (auto found = entries_.find(key); found != entries_.end()) erase(found->second);
  // The key's earlier entry is already gone, so an oversized value leaves the key without one.
  if (bytes > byteBudget_) return;
  recency_.push_front(Entry{key, version, std::move(value), bytes, reads});
  entries_.emplace(key, recency_.begin());
  bytes_ += bytes;
  trim();
}

void DerivedValueCache::limitEntries(std::size_t entries) {
  std::lock_guard lock(mutex_);
  entryLimit_ = entries;
  trim();
}

void DerivedValueCache::trim() {
  while (bytes_ > byteBudget_ || recency_.size() > entryLimit_) erase(std::prev(recency_.end()));
}

std::size_t DerivedValueCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void DerivedValueCache::erase(Recency::iterator entry) {
  bytes_ -= entry->bytes;
  // The key is read from the list node, so the node must go last.
  entries_.erase(entry->key);
  recency_.erase(entry);
}

}  // namespace tessivane
