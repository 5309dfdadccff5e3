// ToManyMembers - the members of one loaded to-many relationship of one object.
#include "platform/store/ToManyMembers.h"

#include <algorithm>

namespace tessivane {

// Keeps the members in a vector and, once that outgrows largestUnindexed slots, an index from
// member to slot beside it. Both are tidied late: erase() leaves null slots that list() squeezes
// out, and append() leaves slots unindexed until the next lookup. Code that moves or drops slots
// must keep holes_, the count of null slots, and indexedSlots_, the length of the indexed front
// part, in step.
const ObjectList& ToManyMembers::list() const {
  if (holes_ > 0) closeHoles();
  return slots_;
}

std::optional<std::size_t> ToManyMembers::position(const ManagedObject* member) const {
  if (indexed()) {
    catchUpIndex();
    auto found = positions_->find(member);
    if (found == positions_->end()) return std::nullopt;
    return found->second;
  }
  if (member == nullptr) return std::nullopt;
  for (std::size_t index = 0; index < slots_.size(); ++index)
    if (slots_[index] == member) return index;
  return std::nullopt;
}

bool ToManyMembers::insert(ManagedObject* member) {
  const bool wasIndexed = indexed();
  if (wasIndexed) {
    catchUpIndex();
    // Tests and records in one lookup; the slot noted is the one append() is about to fill.
    if (!positions_->try_emplace(member, slots_.size()).second) return false;
  } else if (contains(member)) {
    return false;
  }
  append(member);
  if (wasIndexed) ++indexedSlots_;  // indexed above
  return true;
}

void ToManyMembers::append(ManagedObject* member) {
  // The smallest piece of the heap holds three pointers: the first member takes room for as many.
  if (slots_.capacity() == 0) slots_.reserve(3);
  slots_.push_back(member);
  indexIfLarge();
}

void ToManyMembers::indexIfLarge() {
  if (indexed() || slots_.size() <= largestUnindexed) return;
  positions_ = std::make_unique<std::unordered_map<const ManagedObject*, std::size_t>>();  // filled by the next lookup
  indexedSlots_ = 0;
}

void ToManyMembers::catchUpIndex() const {
  if (indexedSlots_ == slots_.size()) return;
  positions_->reserve(slots_.size());
  for (std::size_t index = indexedSlots_; index < slots_.size(); ++index)
    if (slots_[index] != nullptr) positions_->emplace(slots_[index], index);
  indexedSlots_ = slots_.size();
}

bool ToManyMembers::erase(const ManagedObject* member) {
  const std::optional<std::size_t> found = position(member);
  if (!found) return false;
  slots_[*found] = nullptr;  // position() brought the index up to date
  if (indexed()) positions_->erase(member);
  ++holes_;
  // With A, B, C, removing B leaves a hole; removing C then drops two slots and brings holes_ back
  // to 0.
  while (!slots_.empty() && slots_.back() == nullptr) {  // the last members leave without a hole
    slots_.pop_back();
    --holes_;
  }
  // Dropped slots must not count as indexed, or catchUpIndex() would pass over members appended in
  // their place.
  indexedSlots_ = std::min(indexedSlots_, slots_.size());
  return true;
}

void ToManyMembers::assign(ObjectList members) {
  slots_.clear();
  positions_.reset();
  indexedSlots_ = 0;
  holes_ = 0;
  slots_.reserve(members.size());
  if (members.size() > largestUnindexed) {
    positions_ = std::make_unique<std::unordered_map<const ManagedObject*, std::size_t>>();
    positions_->reserve(members.size());
  }
  // insert() and not append(), as the list may name a member twice.
  for (ManagedObject* member : members) insert(member);
}

void ToManyMembers::closeHoles() const {
  if (indexed()) catchUpIndex();
  std::size_t kept = 0;
  for (ManagedObject* member : slots_) {
    if (member == nullptr) continue;
    if (indexed()) (*positions_)[member] = kept;
    // kept never runs ahead of the slot being read, so the list can be packed in place.
    slots_[kept++] = member;
  }
  slots_.resize(kept);
  indexedSlots_ = kept;
  holes_ = 0;
}

}  // namespace tessivane
