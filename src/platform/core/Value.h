// Value - a self-describing value for the boundaries of the system: archives, messages between
// processes, user defaults and library files. Inside the system, typed structs are used instead.
//
// Booleans are distinct from integers; a double is never silently read as an integer.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessivane {

using Data = std::vector<std::uint8_t>;

// A point in time as seconds since 1970-01-01 00:00:00 UTC.
struct Date {
  double secondsSince1970 = 0.0;
  friend auto operator<=>(const Date&, const Date&) = default;
};

class Value {
public:
  using Array = std::vector<Value>;
  using Dictionary = std::map<std::string, Value, std::less<>>;

  enum class Type { null, boolean, integer, real, string, data, date, array, dictionary };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool value) : storage_(value) {}
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
  Value(Integer value) : storage_(static_cast<std::int64_t>(value)) {}
  Value(double value) : storage_(value) {}
  Value(std::string value) : storage_(std::move(value)) {}
  Value(std::string_view value) : storage_(std::string(value)) {}
  Value(const char* value) : storage_(std::string(value)) {}
  Value(Data value) : storage_(std::move(value)) {}
  Value(Date value) : storage_(value) {}
  Value(Array value) : storage_(std::move(value)) {}
  Value(Dictionary value) : storage_(std::move(value)) {}

  Type type() const { return static_cast<Type>(storage_.index()); }
  static std::string_view typeName(Type type);
  bool isNull() const { return type() == Type::null; }

  // Typed reads: nullopt or nullptr when the value is of another type. A double is read by
  // integerValue() only when it is whole and in range; an integer always reads as a double.
  std::optional<bool> boolValue() const;
  std::optional<std::int64_t> integerValue() const;
  std::optional<double> doubleValue() const;
  const std::string* stringValue() const { return std::get_if<std::string>(&storage_); }
  const Data* dataValue() const { return std::get_if<Data>(&storage_); }
  std::optional<Date> dateValue() const;
  const Array* arrayValue() const { return std::get_if<Array>(&storage_); }
  const Dictionary* dictionaryValue() const { return std::get_if<Dictionary>(&storage_); }
  Array* arrayValue() { return std::get_if<Array>(&storage_); }
  Dictionary* dictionaryValue() { return std::get_if<Dictionary>(&storage_); }

  // The entry of a dictionary value, or nullptr when absent or not a dictionary.
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value&, const Value&) = default;

private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary>
      storage_;
};

}  // namespace tessivane
