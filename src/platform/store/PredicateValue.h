// PredicateValue - a value a predicate compares with: nil, a number, a text, bytes, a date, a UUID,
// a URI, a stored object or its ID, or a list of these.
//
// Numbers are kept as 64-bit integers or doubles whatever their declared width; booleans compare as
// the numbers 0 and 1, as they are stored.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Url.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

class PredicateValue {
public:
  using List = std::vector<PredicateValue>;
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Uuid, Url,
                               ManagedObject*, ManagedObjectID, List>;

  PredicateValue() = default;
  PredicateValue(std::nullptr_t) {}
  PredicateValue(bool value) : storage_(value) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  PredicateValue(T value) : storage_(static_cast<std::int64_t>(value)) {}
  template <std::floating_point T>
  PredicateValue(T value) : storage_(static_cast<double>(value)) {}
  PredicateValue(std::string value) : storage_(std::move(value)) {}
  PredicateValue(std::string_view value) : storage_(std::string(value)) {}
  PredicateValue(const char* value) : storage_(std::string(value)) {}
  PredicateValue(Data value) : storage_(std::move(value)) {}
  PredicateValue(Date value) : storage_(value) {}
  PredicateValue(Uuid value) : storage_(value) {}
  PredicateValue(Url value) : storage_(std::move(value)) {}
  // A null object pointer is nil.
  template <typename T>
    requires std::derived_from<T, ManagedObject>
  PredicateValue(T* object) {
    if (object != nullptr) storage_ = static_cast<ManagedObject*>(object);
  }
  PredicateValue(ManagedObjectID id) : storage_(id) {}
  PredicateValue(List values) : storage_(std::move(values)) {}
  template <typename T>
    requires std::derived_from<T, ManagedObject>
  PredicateValue(const std::vector<T*>& objects) : storage_(List(objects.begin(), objects.end())) {}
  PredicateValue(const std::vector<ManagedObjectID>& ids) : storage_(List(ids.begin(), ids.end())) {}

  // The value of an attribute or relationship as a predicate sees it; a transformable's value has
  // no predicate form and is an error.
  [[nodiscard]] static Expected<PredicateValue> fromProperty(const PropertyValue& value);

  const Storage& storage() const { return storage_; }
  bool isNil() const { return std::holds_alternative<std::monostate>(storage_); }
  bool isNumber() const;  // bool, integer or double
  bool isObject() const;  // a stored object or an object ID
  const List* list() const { return std::get_if<List>(&storage_); }
  // "nil", "number", "string", ... for messages.
  std::string_view kindName() const;

private:
  Storage storage_;
};

}  // namespace tessivane
