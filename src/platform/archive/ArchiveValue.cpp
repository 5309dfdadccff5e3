// ArchiveValue - one value of a keyed archive.
#include "platform/archive/ArchiveValue.h"

namespace tessivane {

// Names the kinds and reads the stored alternative without throwing: each read asks the variant
// for its type and answers empty on a mismatch. Only the numeric reads convert.
std::string_view ArchiveValue::kindName(Kind kind) {
  switch (kind) {
    case Kind::null: return "null";
    case Kind::boolean: return "boolean";
    case Kind::integer: return "integer";
    case Kind::real: return "number";
    case Kind::string: return "string";
    case Kind::data: return "data";
    case Kind::url: return "URL";
    case Kind::array: return "array";
    case Kind::set: return "set";
    case Kind::dictionary: return "dictionary";
    case Kind::object: return "object";
    case Kind::record: return "record";
  }
  return "unknown";
}

std::optional<bool> ArchiveValue::boolValue() const {
  if (const bool* value = std::get_if<bool>(&storage_)) return *value;
  return std::nullopt;
}

std::optional<std::int64_t> ArchiveValue::integerValue() const {
  if (const std::int64_t* value = std::get_if<std::int64_t>(&storage_)) return *value;
  return std::nullopt;
}

// Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
std::optional<double> ArchiveValue::doubleValue() const {
  if (const double* value = std::get_if<double>(&storage_)) return *value;
  if (const std::int64_t* value = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*value);
  return std::nullopt;
}

// Goes through doubleValue(), so an integer 3 also reads, as 3.0f.
std::optional<float> ArchiveValue::floatValue() const {
  std::optional<double> value = doubleValue();
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

// A null answer has two causes, another kind or an object value holding a null pointer; kind()
// tells them apart.
ArchiveValue::Object ArchiveValue::objectValue() const {
  if (const Object* value = std::get_if<Object>(&storage_)) return *value;
  return nullptr;
}

}  // namespace tessivane
