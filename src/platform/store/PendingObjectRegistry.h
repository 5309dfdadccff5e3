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
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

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
  // Keys first..last, each counted once.
  struct Run {
    std::int64_t first;
    std::int64_t last;
  };
  // The pending objects of one tree. Inserted objects take their keys from blocks in order, so most
  // keys come in runs: a key above all runs starts or extends the last run, without a node of its
  // own; any other key is counted in entries_. Past maxRuns runs (keys in no order) the runs move
  // into entries_ and the tree takes no new runs until it is empty again, so that no search or
  // change of the sorted runs grows with the number of objects.
  struct Tree {
    std::size_t entries = 0;  // list entries of the tree: runs' keys and entries_' counts
    std::vector<Run> runs;    // ascending, disjoint
    bool takesRuns = true;
  };
  static constexpr std::size_t maxRuns = 256;

  // The index of the run of tree that holds primaryKey.
  static std::optional<std::size_t> runHolding(const Tree& tree, std::int64_t primaryKey);
  static void removeFromRun(Tree& tree, std::size_t index, std::int64_t primaryKey);
  void spillRuns(const EntityDescription& root, Tree& tree);

  // Shared by the askers: the slices of an operation ask their parent's registry for every object they read.
  mutable std::shared_mutex mutex_;
  std::unordered_map<Key, std::size_t, KeyHash> entries_;  // list entries per object beyond the runs
  std::unordered_map<const EntityDescription*, Tree> trees_;
};

}  // namespace tessivane
