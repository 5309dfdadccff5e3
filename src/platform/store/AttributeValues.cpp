// AttributeValues - the attribute values of one stored object.
#include "platform/store/AttributeValues.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/core/Fatal.h"

namespace tessivane {
namespace {

// Keeps an object's attribute values either in memory handed in at construction or in a vector;
// roomSize_ tells which union member is alive, for good. Room elements live from constructor to
// destructor, and held_ alone says whether they count as values. makeNil() and assign() clear
// first, then end in fatalError() if the count differs from the room's.
void requireRoomSize(std::size_t count, std::size_t roomSize) {
  if (count != roomSize)
    fatalError(fmt::format("{} attribute values given to an object with room for {}", count, roomSize));
}

}  // namespace

AttributeValues::AttributeValues(void* room, std::size_t count) {
  if (room == nullptr || count == 0) {
    std::construct_at(&own_);
    return;
  }
  room_ = static_cast<PropertyValue*>(room);
  roomSize_ = static_cast<std::uint32_t>(count);
  std::uninitialized_value_construct_n(room_, roomSize_);
}

AttributeValues::~AttributeValues() {
  if (hasRoom())
    std::destroy_n(room_, roomSize_);
  else
    std::destroy_at(&own_);
}

void AttributeValues::makeNil(std::size_t count) {
  clear();
  if (hasRoom()) {
    requireRoomSize(count, roomSize_);
    // clear() has left every room element nil, so raising the flag is enough.
    held_ = true;
    return;
  }
  own_.resize(count);
}

void AttributeValues::assign(std::vector<PropertyValue> values) {
  clear();
  if (hasRoom()) {
    requireRoomSize(values.size(), roomSize_);
    std::move(values.begin(), values.end(), room_);
    held_ = true;
    return;
  }
  own_ = std::move(values);
}

void AttributeValues::clear() {
  if (!hasRoom()) {
    // Swapping with a temporary releases the buffer, which own_.clear() would keep.
    std::vector<PropertyValue>().swap(own_);
    return;
  }
  if (held_) {
    for (PropertyValue& value : std::span<PropertyValue>(room_, roomSize_)) value = std::monostate();
    held_ = false;
  }
}

}  // namespace tessivane
