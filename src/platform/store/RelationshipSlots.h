// RelationshipSlots - the relationship slots of one stored object, by relationship index, or none
// (a fault).
//
// An object made with room for its slots (an inserted object: ManagedObject::make) keeps them in
// that room, inside its own block of memory, so inserting allocates once per object; it holds as
// many slots as its room. Any other object takes an array of its own each time it is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/store/ToManyMembers.h"

namespace tessivane {

class ManagedObject;

struct RelationshipSlot {
  ManagedObject* object = nullptr;         // to-one, once resolved
  std::int64_t unresolvedKey = 0;          // to-one primary key read from the row, not yet an object
  std::unique_ptr<ToManyMembers> members;  // to-many, once read (an inserted object's: on first use)
  // To-many not yet read: the objects that joined it through their to-one inverse since the load,
  // taken into members when the set is read. Adding to a large set thus never reads it.
  std::unique_ptr<ToManyMembers> joinedUnread;
};

class RelationshipSlots {
public:
  RelationshipSlots() = default;
  // Slots kept in room (raw memory for count slots, living longer than this), none held yet.
  RelationshipSlots(void* room, std::size_t count)
      : slots_(count > 0 ? static_cast<RelationshipSlot*>(room) : nullptr),
        roomSize_(room != nullptr ? static_cast<std::uint32_t>(count) : 0) {}
  ~RelationshipSlots() { clear(); }
  RelationshipSlots(const RelationshipSlots&) = delete;
  RelationshipSlots& operator=(const RelationshipSlots&) = delete;

  std::size_t size() const { return size_; }
  RelationshipSlot& operator[](std::size_t index) { return slots_[index]; }
  const RelationshipSlot& operator[](std::size_t index) const { return slots_[index]; }
  RelationshipSlot* begin() { return slots_; }
  RelationshipSlot* end() { return slots_ + size_; }
  const RelationshipSlot* begin() const { return slots_; }
  const RelationshipSlot* end() const { return slots_ + size_; }

  // Holds count empty slots.
  void makeEmpty(std::size_t count);
  // Holds no slots.
  void clear();

private:
  bool hasRoom() const { return roomSize_ > 0; }

  RelationshipSlot* slots_ = nullptr;  // the room (for good), or an array of its own
  std::uint32_t size_ = 0;
  std::uint32_t roomSize_ = 0;  // 0: no room
};

}  // namespace tessivane
