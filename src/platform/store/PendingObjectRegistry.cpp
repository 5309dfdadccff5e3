// PendingObjectRegistry - the objects a context holds unsaved, readable from any thread.
#include "platform/store/PendingObjectRegistry.h"

#include <algorithm>

namespace tessivane {

// Counts pending objects per inheritance root, keeping ascending keys as compact runs and the rest
// as counts in a hash map. Each add raises the tree's total and puts one entry in a run or the
// map; remove takes one back. Changes lock the mutex exclusively, queries share it.
void PendingObjectRegistry::add(const EntityDescription& root, std::int64_t primaryKey) {
  std::lock_guard lock(mutex_);
  Tree& tree = trees_[&root];
  ++tree.entries;
  if (tree.takesRuns && !runHolding(tree, primaryKey)) {
    if (!tree.runs.empty() && tree.runs.back().last + 1 == primaryKey) {
      tree.runs.back().last = primaryKey;
      return;
    }
    if ((tree.runs.empty() || tree.runs.back().last < primaryKey) && tree.runs.size() < maxRuns) {
      tree.runs.push_back({primaryKey, primaryKey});
      return;
    }
  }
  // Also counts a key already in a run: added twice, it stands once in the run and once here.
  ++entries_[{&root, primaryKey}];
}

void PendingObjectRegistry::remove(const EntityDescription& root, std::int64_t primaryKey) {
  std::lock_guard lock(mutex_);
  auto found = trees_.find(&root);
  if (found == trees_.end()) return;
  Tree& tree = found->second;
  if (auto entry = entries_.find({&root, primaryKey}); entry != entries_.end()) {
    if (--entry->second == 0) entries_.erase(entry);
  } else if (std::optional<std::size_t> run = runHolding(tree, primaryKey)) {
    removeFromRun(tree, *run, primaryKey);
    if (tree.runs.size() > maxRuns) spillRuns(root, tree);
  } else {
    // Nothing was counted for this key, so the total must stay as it is.
    return;
  }
  // A tree exists only while it has entries, which lets holdsAnyOf and empty just test for its
  // presence.
  if (--tree.entries == 0) trees_.erase(found);
}

void PendingObjectRegistry::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  trees_.clear();
}

bool PendingObjectRegistry::holds(const EntityDescription& root, std::int64_t primaryKey) const {
  std::shared_lock lock(mutex_);
  auto found = trees_.find(&root);
  if (found == trees_.end()) return false;
  return runHolding(found->second, primaryKey) || entries_.contains({&root, primaryKey});
}

bool PendingObjectRegistry::holdsAnyOf(const EntityDescription& root) const {
  std::shared_lock lock(mutex_);
  return trees_.contains(&root);
}

bool PendingObjectRegistry::empty() const {
  std::shared_lock lock(mutex_);
  return trees_.empty();
}

std::optional<std::size_t> PendingObjectRegistry::runHolding(const Tree& tree, std::int64_t primaryKey) {
  // Only the run before the first one starting above the key can hold it. With runs 1-5 and 10-12,
  // key 7 leads to 1-5, which ends too early.
  auto after = std::ranges::upper_bound(tree.runs, primaryKey, {}, &Run::first);
  if (after == tree.runs.begin() || std::prev(after)->last < primaryKey) return std::nullopt;
  return static_cast<std::size_t>(std::prev(after) - tree.runs.begin());
}

void PendingObjectRegistry::removeFromRun(Tree& tree, std::size_t index, std::int64_t primaryKey) {
  Run& run = tree.runs[index];
  if (run.first == run.last) {
    tree.runs.erase(tree.runs.begin() + static_cast<std::ptrdiff_t>(index));
  } else if (primaryKey == run.first) {
    ++run.first;
  } else if (primaryKey == run.last) {
    --run.last;
  } else {
    // Removing 5 from 1-9 leaves 1-4 and 6-9. The insert may move the runs, so run is not used
    // after it.
    const Run upper{primaryKey + 1, run.last};
    run.last = primaryKey - 1;
    tree.runs.insert(tree.runs.begin() + static_cast<std::ptrdiff_t>(index) + 1, upper);
  }
}

void PendingObjectRegistry::spillRuns(const EntityDescription& root, Tree& tree) {
  // Each key adds one to any count it already has, so tree.entries stays correct.
  for (const Run& run : tree.runs)
    for (std::int64_t key = run.first; key <= run.last; ++key) ++entries_[{&root, key}];
  tree.runs.clear();
  tree.runs.shrink_to_fit();
  tree.takesRuns = false;
}

}  // namespace tessivane
