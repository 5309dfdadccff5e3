// ToManyMembers - the members of one loaded to-many relationship of one object, in the order they
// joined, with constant-time membership tests, insertions and removals.
//
// A removal leaves a hole that the next read of the list closes, so that a relationship of many
// members emptied one member at a time (a cascade, a merged deletion) costs time linear in its size.
// Only its object's context thread uses it.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace tessivane {

class ManagedObject;
using ObjectList = std::vector<ManagedObject*>;

class ToManyMembers {
public:
  ToManyMembers() = default;
  explicit ToManyMembers(ObjectList members) { assign(std::move(members)); }

  // The members in the order they joined.
  const ObjectList& list() const;
  std::size_t size() const { return positions_.size(); }
  bool contains(const ManagedObject* member) const { return positions_.contains(member); }
  // False when member is one already.
  bool insert(ManagedObject* member);
  // False when member is none.
  bool erase(const ManagedObject* member);
  // Replaces the members; a member named twice counts once.
  void assign(ObjectList members);

private:
  void closeHoles() const;

  mutable ObjectList slots_;  // the members, with nullptr where one left since the last read
  mutable std::unordered_map<const ManagedObject*, std::size_t> positions_;  // member -> index in slots_
  mutable std::size_t holes_ = 0;
};

}  // namespace tessivane
