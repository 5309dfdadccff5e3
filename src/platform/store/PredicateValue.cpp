// PredicateValue - a value a predicate compares with.
#include "platform/store/PredicateValue.h"

#include <fmt/format.h>

namespace tessivane {

namespace {

// Turns a stored property's value into the form predicates compare, and names the kind held.
// fromProperty visits the property's variant with Converter. Plain alternatives match the template
// exactly, so they reach the fitting PredicateValue constructor rather than being wrapped in a
// std::any. That constructor widens them: an int16 becomes a 64-bit integer, a float a double.
struct Converter {
    Expected<PredicateValue> operator()(std::monostate) const { return PredicateValue(); }
    Expected<PredicateValue> operator()(const std::any&) const {
      return unexpected(Error::invalidArgument("the value of a transformable attribute cannot be compared"));
    }
    Expected<PredicateValue> operator()(const ObjectList& objects) const { return PredicateValue(objects); }
    template <typename T> Expected<PredicateValue> operator()(const T& plain) const { return PredicateValue(plain); }
};

}  // namespace

Expected<PredicateValue> PredicateValue::fromProperty(const PropertyValue& value) {
  return std::visit(Converter{}, value);
}

bool PredicateValue::isNumber() const {
  return std::holds_alternative<bool>(storage_) || std::holds_alternative<std::int64_t>(storage_) ||
         std::holds_alternative<double>(storage_);
}

bool PredicateValue::isObject() const {
  return std::holds_alternative<ManagedObject*>(storage_) || std::holds_alternative<ManagedObjectID>(storage_);
}

std::string_view PredicateValue::kindName() const {
  static constexpr std::string_view names[] = {"nil",  "boolean", "integer", "double", "string", "data",
                                               "date", "UUID",    "URI",     "object", "object ID", "list"};
  // The names stand in the order of Storage's alternatives: an integer has index 2 and reads
  // "integer". Reordering or adding alternatives means changing the table alike.
  return names[storage_.index()];
}

}  // namespace tessivane
