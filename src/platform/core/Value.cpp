// Value - a self-describing value for the boundaries of the system.
#include "platform/core/Value.h"

#include <cmath>
#include <limits>

namespace tessivane {

// Reads the variant in storage_ as one type or another. type() casts the index of the held
// alternative to Type, so the enumerators and the variant's alternatives must stay in the same
// order. A read that does not fit gives nullopt or nullptr, and only the two number types convert
// into each other.
std::string_view Value::typeName(Type type) {
  switch (type) {
    case Type::null: return "null";
    case Type::boolean: return "boolean";
    case Type::integer: return "integer";
    case Type::real: return "real";
    case Type::string: return "string";
    case Type::data: return "data";
    case Type::date: return "date";
    case Type::array: return "array";
    case Type::dictionary: return "dictionary";
  }
  return "unknown";
}

std::optional<bool> Value::boolValue() const {
  if (const bool* value = std::get_if<bool>(&storage_)) return *value;
  return std::nullopt;
}

std::optional<std::int64_t> Value::integerValue() const {
  if (const std::int64_t* value = std::get_if<std::int64_t>(&storage_)) return *value;
  if (const double* value = std::get_if<double>(&storage_)) {
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The range is tested before the cast, which is undefined for a double that does not fit. 3.0
    // gives 3, 2.5 and NaN give nullopt, and -2^63 fits while 2^63 does not.
    if (std::isfinite(*value) && std::trunc(*value) == *value && *value >= -limit && *value < limit) {
      return static_cast<std::int64_t>(*value);
    }
  }
  return std::nullopt;
}

std::optional<double> Value::doubleValue() const {
  if (const double* value = std::get_if<double>(&storage_)) return *value;
  // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
  if (const std::int64_t* value = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*value);
  return std::nullopt;
}

std::optional<Date> Value::dateValue() const {
  if (const Date* value = std::get_if<Date>(&storage_)) return *value;
  return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
  const Dictionary* dictionary = dictionaryValue();
  if (dictionary == nullptr) return nullptr;
  auto entry = dictionary->find(key);
  // The pointer leads into this value's own map, so it ends with the entry or the value.
  return entry == dictionary->end() ? nullptr : &entry->second;
}

}  // namespace tessivane
