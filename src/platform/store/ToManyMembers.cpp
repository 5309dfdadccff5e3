// ToManyMembers - the members of one loaded to-many relationship of one object.
#include "platform/store/ToManyMembers.h"

namespace tessivane {

const ObjectList& ToManyMembers::list() const {
  if (holes_ > 0) closeHoles();
  return slots_;
}

bool ToManyMembers::insert(ManagedObject* member) {
  if (!positions_.try_emplace(member, slots_.size()).second) return false;
  slots_.push_back(member);
  return true;
}

bool ToManyMembers::erase(const ManagedObject* member) {
  auto found = positions_.find(member);
  if (found == positions_.end()) return false;
  slots_[found->second] = nullptr;
  positions_.erase(found);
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
  holes_ = 0;
  slots_.reserve(members.size());
  positions_.reserve(members.size());
  for (ManagedObject* member : members) insert(member);
}

void ToManyMembers::closeHoles() const {
  std::size_t kept = 0;
  for (ManagedObject* member : slots_) {
    if (member == nullptr) continue;
    positions_[member] = kept;
    slots_[kept++] = member;
  }
  slots_.resize(kept);
  holes_ = 0;
}

}  // namespace tessivane
