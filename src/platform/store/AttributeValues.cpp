// AttributeValues - the attribute values of one stored object.
#include "platform/store/AttributeValues.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace tessivane {

AttributeValues::AttributeValues(void* room, std::size_t count)
    : room_(static_cast<PropertyValue*>(room)), roomSize_(room != nullptr ? count : 0) {
  std::uninitialized_value_construct_n(room_, roomSize_);
}

AttributeValues::~AttributeValues() { std::destroy_n(room_, roomSize_); }

void AttributeValues::makeNil(std::size_t count) {
  clear();
  if (count == roomSize_ && room_ != nullptr) {
    held_ = true;
    return;
  }
  own_.resize(count);
}

void AttributeValues::assign(std::vector<PropertyValue> values) {
  clear();
  if (values.size() == roomSize_ && room_ != nullptr) {
    std::move(values.begin(), values.end(), room_);
    held_ = true;
    return;
  }
  own_ = std::move(values);
}

void AttributeValues::clear() {
  if (held_) {
    for (PropertyValue& value : std::span<PropertyValue>(room_, roomSize_)) value = std::monostate();
    held_ = false;
  }
  std::vector<PropertyValue>().swap(own_);
}

}  // namespace tessivane
