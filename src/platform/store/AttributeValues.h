// AttributeValues - the attribute values of one stored object, by attribute index, or none (a fault).
//
// An object made with room for its values (an inserted object: ManagedObject::make) keeps them in
// that room, inside its own block of memory, so inserting allocates once per object. Any other
// object keeps the vector of values it was loaded with, taken over whole. An object holds one or the
// other for good, so the two share their storage: every object stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/store/PropertyValue.h"

namespace tessivane {

class AttributeValues {
public:
  AttributeValues() : own_() {}
  // Values kept in room (raw memory for count values, living longer than this), none held yet.
  AttributeValues(void* room, std::size_t count);
  ~AttributeValues();
  AttributeValues(const AttributeValues&) = delete;
  AttributeValues& operator=(const AttributeValues&) = delete;

  bool empty() const { return values().empty(); }
  std::size_t size() const { return values().size(); }
  PropertyValue& operator[](std::size_t index) { return values()[index]; }
  const PropertyValue& operator[](std::size_t index) const { return values()[index]; }
  std::span<PropertyValue> values() {
    if (roomSize_ == 0) return own_;
    return held_ ? std::span<PropertyValue>(room_, roomSize_) : std::span<PropertyValue>();
  }
  std::span<const PropertyValue> values() const {
    if (roomSize_ == 0) return own_;
    return held_ ? std::span<const PropertyValue>(room_, roomSize_) : std::span<const PropertyValue>();
  }
  // (Parentheses: braces would make a list of two values holding the iterators as std::any.)
  std::vector<PropertyValue> copy() const { return std::vector<PropertyValue>(values().begin(), values().end()); }

  // Holds count nil values; an object with room holds as many as its room.
  void makeNil(std::size_t count);
  // Holds values; an object with room takes exactly as many as its room, moved into it.
  void assign(std::vector<PropertyValue> values);
  // Holds no values.
  void clear();

private:
  bool hasRoom() const { return roomSize_ > 0; }

  union {
    PropertyValue* room_;              // with room
    std::vector<PropertyValue> own_;  // without room
  };
  std::uint32_t roomSize_ = 0;  // 0: no room
  bool held_ = false;           // with room: the room's values are held
};

}  // namespace tessivane
