// PendingObjectRegistry - the objects a context holds unsaved (inserted, changed or deleted), by
// inheritance root and primary key, readable from any thread: a child context asks its ancestors'
// registries whether one of them holds a newer version of a row than the store, without waiting
// for their queues.
//
// Thread-safe: the owning context changes it on its queue; any thread asks. An object is counted
// once for each of the context's pending lists it is in (inserted, updated, deleted), so that adds
// and removes pair with the lists' own pushes and erasures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tessivane {

class EntityDescription;

class PendingObjectRegistry {
public:
  void add(const EntityDescription& root, std::int64_t primaryKey);
  // Requires: a matching add.
  void remove(const EntityDescription& root, std::int64_t primaryKey);
  void clear();

  // True while the object of root's tree with primaryKey is pending.
  bool holds(const EntityDescription& root, std::int64_t primaryKey) const;
  // True while any object of root's tree is pending.
  bool holdsAnyOf(const EntityDescription& root) const;
  bool empty() const;

private:
  using Key = std::pair<const EntityDescription*, std::int64_t>;
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      return std::hash<std::int64_t>{}(key.second) ^ std::hash<const void*>{}(key.first);
    }
  };

  mutable std::mutex mutex_;
  std::unordered_map<Key, std::size_t, KeyHash> entries_;                // list entries per object
  std::unordered_map<const EntityDescription*, std::size_t> entriesByRoot_;  // list entries per tree
};

}  // namespace tessivane
