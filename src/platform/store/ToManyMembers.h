// ToManyMembers - the members of one loaded to-many relationship of one object, in the order they
// joined, with constant-time membership tests, insertions and removals.
//
// A removal leaves a hole that the next read of the list closes, so that a relationship of many
// members emptied one member at a time (a cascade, a merged deletion) costs time linear in its size.
// A few members are searched in the list itself; an index by member is kept once there are more
// (most to-manys hold a handful, and an index of its own per object costs more than it saves). The
// index catches up with the members appended since the last lookup when it is next asked, so a set
// filled by an import without lookups never builds it.
// Only its object's context thread uses it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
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
  std::size_t size() const { return slots_.size() - holes_; }
  bool contains(const ManagedObject* member) const { return position(member).has_value(); }
  // False when member is one already.
  bool insert(ManagedObject* member);
  // Adds member, which the caller knows is none yet (a new object joining), without a lookup.
  void append(ManagedObject* member);
  // False when member is none.
  bool erase(const ManagedObject* member);
  // Replaces the members; a member named twice counts once.
  void assign(ObjectList members);

private:
  // Up to this many slots the members are found by a search of the list.
  static constexpr std::size_t largestUnindexed = 16;

  std::optional<std::size_t> position(const ManagedObject* member) const;
  void closeHoles() const;
  bool indexed() const { return positions_ != nullptr; }
  void indexIfLarge();
  // Indexes the members appended since the index was last brought up to date.
  void catchUpIndex() const;

  mutable ObjectList slots_;  // the members, with nullptr where one left since the last read
  // member -> index in slots_ for the first indexedSlots_ slots, once indexed (then for good); held
  // apart, so that the many small sets stay small
  mutable std::unique_ptr<std::unordered_map<const ManagedObject*, std::size_t>> positions_;
  mutable std::size_t indexedSlots_ = 0;
  mutable std::size_t holes_ = 0;
};

}  // namespace tessivane
