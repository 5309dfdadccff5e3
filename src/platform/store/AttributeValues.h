// AttributeValues - the attribute values of one stored object, by attribute index, or none (a fault).
//
// An object made with room for its values (an inserted object: ManagedObject::make) keeps them in
// that room, inside its own block of memory, so inserting allocates once per object. Any other
// object keeps the vector of values it was loaded with, taken over whole.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/store/PropertyValue.h"

namespace tessivane {

class AttributeValues {
public:
  AttributeValues() = default;
  // Values kept in room (raw memory for count values, living longer than this), none held yet.
  AttributeValues(void* room, std::size_t count);
  ~AttributeValues();
  AttributeValues(const AttributeValues&) = delete;
  AttributeValues& operator=(const AttributeValues&) = delete;

  bool empty() const { return values().empty(); }
  std::size_t size() const { return values().size(); }
  PropertyValue& operator[](std::size_t index) { return values()[index]; }
  const PropertyValue& operator[](std::size_t index) const { return values()[index]; }
  std::span<PropertyValue> values() { return held_ ? std::span<PropertyValue>(room_, roomSize_) : std::span<PropertyValue>(own_); }
  std::span<const PropertyValue> values() const {
    return held_ ? std::span<const PropertyValue>(room_, roomSize_) : std::span<const PropertyValue>(own_);
  }
  // (Parentheses: braces would make a list of two values holding the iterators as std::any.)
  std::vector<PropertyValue> copy() const { return std::vector<PropertyValue>(values().begin(), values().end()); }

  // Holds count nil values.
  void makeNil(std::size_t count);
  // Holds values, moved into the room when they fit it.
  void assign(std::vector<PropertyValue> values);
  // Holds no values.
  void clear();

private:
  PropertyValue* room_ = nullptr;
  std::size_t roomSize_ = 0;
  bool held_ = false;  // the values are the room's (else own_'s)
  std::vector<PropertyValue> own_;
};

}  // namespace tessivane
