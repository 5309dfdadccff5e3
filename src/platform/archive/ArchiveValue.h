// ArchiveValue - one value of a keyed archive: a scalar, a string, data, a URI, an array, a set,
// a dictionary, an archivable object or a boxed record.
//
// Arrays, sets and dictionaries may hold any of these, so that mixed containers (a set of
// dictionaries holding records, an array of objects) archive as they are. A set keeps no
// duplicates once archived: equal elements (equal archived form) are written once.
// Numbers: a float is kept as the double it widens to; the archive writes it in 4 bytes.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/archive/Archivable.h"
#include "platform/archive/BoxedRecord.h"
#include "platform/core/Url.h"
#include "platform/core/Value.h"

namespace tessivane {

class ArchiveValue;

// The elements of a set, in no particular order.
struct ArchiveSet {
  std::vector<ArchiveValue> elements;
  friend bool operator==(const ArchiveSet&, const ArchiveSet&) = default;
};

class ArchiveValue {
public:
  using Array = std::vector<ArchiveValue>;
  using Dictionary = std::map<std::string, ArchiveValue, std::less<>>;
  using Object = std::shared_ptr<Archivable>;

  enum class Kind { null, boolean, integer, real, string, data, url, array, set, dictionary, object, record };

  ArchiveValue() = default;
  ArchiveValue(std::nullptr_t) {}
  ArchiveValue(bool value) : storage_(value) {}
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
  ArchiveValue(Integer value) : storage_(static_cast<std::int64_t>(value)) {}
  ArchiveValue(double value) : storage_(value) {}
  ArchiveValue(float value) : storage_(static_cast<double>(value)) {}
  ArchiveValue(std::string value) : storage_(std::move(value)) {}
  ArchiveValue(std::string_view value) : storage_(std::string(value)) {}
  ArchiveValue(const char* value) : storage_(std::string(value)) {}
  ArchiveValue(Data value) : storage_(std::move(value)) {}
  ArchiveValue(Url value) : storage_(std::move(value)) {}
  ArchiveValue(Array value) : storage_(std::move(value)) {}
  ArchiveValue(ArchiveSet value) : storage_(std::move(value)) {}
  ArchiveValue(Dictionary value) : storage_(std::move(value)) {}
  template <std::derived_from<Archivable> T>
  ArchiveValue(std::shared_ptr<T> value) : storage_(Object(std::move(value))) {}
  ArchiveValue(BoxedRecord value) : storage_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  static std::string_view kindName(Kind kind);
  bool isNull() const { return kind() == Kind::null; }

  // Typed reads: nullopt or nullptr when the value is of another kind. An integer reads as a
  // double; floatValue() narrows the double.
  std::optional<bool> boolValue() const;
  std::optional<std::int64_t> integerValue() const;
  std::optional<double> doubleValue() const;
  std::optional<float> floatValue() const;
  const std::string* stringValue() const { return std::get_if<std::string>(&storage_); }
  const Data* dataValue() const { return std::get_if<Data>(&storage_); }
  const Url* urlValue() const { return std::get_if<Url>(&storage_); }
  const Array* arrayValue() const { return std::get_if<Array>(&storage_); }
  const ArchiveSet* setValue() const { return std::get_if<ArchiveSet>(&storage_); }
  const Dictionary* dictionaryValue() const { return std::get_if<Dictionary>(&storage_); }
  const BoxedRecord* recordValue() const { return std::get_if<BoxedRecord>(&storage_); }
  Object objectValue() const;

  // The object when it is of type T (or derived from it), else nullptr.
  template <typename T>
  std::shared_ptr<T> objectAs() const {
    return std::dynamic_pointer_cast<T>(objectValue());
  }

  // Objects compare by identity, everything else by value.
  friend bool operator==(const ArchiveValue&, const ArchiveValue&) = default;

private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Url, Array, ArchiveSet, Dictionary,
               Object, BoxedRecord>
      storage_;
};

}  // namespace tessivane
