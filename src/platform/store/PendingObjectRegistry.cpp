// PendingObjectRegistry - the objects a context holds unsaved, readable from any thread.
#include "platform/store/PendingObjectRegistry.h"

namespace tessivane {

void PendingObjectRegistry::add(const EntityDescription& root, std::int64_t primaryKey) {
  std::lock_guard lock(mutex_);
  ++entries_[{&root, primaryKey}];
  ++entriesByRoot_[&root];
}

void PendingObjectRegistry::remove(const EntityDescription& root, std::int64_t primaryKey) {
  std::lock_guard lock(mutex_);
  auto entry = entries_.find({&root, primaryKey});
  if (entry == entries_.end()) return;
  if (--entry->second == 0) entries_.erase(entry);
  auto tree = entriesByRoot_.find(&root);
  if (tree != entriesByRoot_.end() && --tree->second == 0) entriesByRoot_.erase(tree);
}

void PendingObjectRegistry::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  entriesByRoot_.clear();
}

bool PendingObjectRegistry::holds(const EntityDescription& root, std::int64_t primaryKey) const {
  std::lock_guard lock(mutex_);
  return entries_.contains({&root, primaryKey});
}

bool PendingObjectRegistry::holdsAnyOf(const EntityDescription& root) const {
  std::lock_guard lock(mutex_);
  return entriesByRoot_.contains(&root);
}

bool PendingObjectRegistry::empty() const {
  std::lock_guard lock(mutex_);
  return entries_.empty();
}

}  // namespace tessivane
