// ToManyMembers - the members of one loaded to-many relationship of one object.
#include "platform/store/ToManyMembers.h"

namespace tessivane {

const ObjectList& ToManyMembers::list() const {
  if (holes_ > 0) closeHoles();
  return slots_;
}

std::optional<std::size_t> ToManyMembers::position(const ManagedObject* member) const {
  if (indexed_) {
    auto found = positions_.find(member);
    if (found == positions_.end()) return std::nullopt;
    return found->second;
  }
  if (member == nullptr) return std::nullopt;
  for (std::size_t index = 0; index < slots_.size(); ++index)
    if (slots_[index] == member) return index;
  return std::nullopt;
}

bool ToManyMembers::insert(ManagedObject* member) {
  if (indexed_) {
    if (!positions_.try_emplace(member, slots_.size()).second) return false;
  } else if (contains(member)) {
    return false;
  }
  slots_.push_back(member);
  indexIfLarge();
  return true;
}

void ToManyMembers::indexIfLarge() {
  if (indexed_ || slots_.size() <= largestUnindexed) return;
  indexed_ = true;
  positions_.reserve(slots_.size());
  for (std::size_t index = 0; index < slots_.size(); ++index)
    if (slots_[index] != nullptr) positions_.emplace(slots_[index], index);
}

bool ToManyMembers::erase(const ManagedObject* member) {
  const std::optional<std::size_t> found = position(member);
  if (!found) return false;
  slots_[*found] = nullptr;
  if (indexed_) positions_.erase(member);
  ++holes_;
  while (!slots_.empty() && slots_.back() == nullptr) {  // the last members leave without a hole
    slots_.pop_back();
    --holes_;
  }
  return true;
}

void ToManyMembers::assign(ObjectList members) {
  slots_.clear();
  positions_.clear();
  indexed_ = false;
  holes_ = 0;
  slots_.reserve(members.size());
  if (members.size() > largestUnindexed) {
    indexed_ = true;
    positions_.reserve(members.size());
  }
  for (ManagedObject* member : members) insert(member);
}

void ToManyMembers::closeHoles() const {
  std::size_t kept = 0;
  for (ManagedObject* member : slots_) {
    if (member == nullptr) continue;
    if (indexed_) positions_[member] = kept;
    slots_[kept++] = member;
  }
  slots_.resize(kept);
  holes_ = 0;
}

}  // namespace tessivane
