// FetchedDictionary - one row of a dictionary fetch: the chosen properties of one object by name.
//
// Attributes hold their value (nil when unset), to-one relationships the destination's ID (nil when
// none), and the evaluated object's entry its ID. The rows of one fetch share their list of names.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

using FetchedValue = std::variant<PropertyValue, ManagedObjectID>;

class FetchedDictionary {
public:
  FetchedDictionary(std::shared_ptr<const std::vector<std::string>> keys, std::vector<FetchedValue> values)
      : keys_(std::move(keys)), values_(std::move(values)) {}

  const std::vector<std::string>& keys() const { return *keys_; }
  const std::vector<FetchedValue>& values() const { return values_; }
  // nullptr when the row has no such key.
  const FetchedValue* value(std::string_view key) const {
    for (std::size_t i = 0; i < keys_->size(); ++i)
      if ((*keys_)[i] == key) return &values_[i];
    return nullptr;
  }
  // The value of key as an ID; nullptr when absent or not an ID.
  const ManagedObjectID* objectID(std::string_view key) const {
    const FetchedValue* found = value(key);
    return found == nullptr ? nullptr : std::get_if<ManagedObjectID>(found);
  }

  friend bool operator==(const FetchedDictionary& a, const FetchedDictionary& b);
  // Equal rows hash alike; values without a cheap hash (dates, links, transformables) add only
  // their kind.
  std::size_t hash() const;

private:
  std::shared_ptr<const std::vector<std::string>> keys_;
  std::vector<FetchedValue> values_;
};

}  // namespace tessivane
