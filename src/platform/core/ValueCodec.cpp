// ValueCodec - Value as CBOR bytes and as JSON text, with bounded decoding.
#include "platform/core/ValueCodec.h"

#include <bit>
#include <cstring>

#include <fmt/core.h>

#include "platform/core/Base64.h"
#include "platform/core/CborBounds.h"
#include "platform/core/JsonConversion.h"

namespace tessivane {
namespace {

using Json = nlohmann::json;

// Converts a Value to and from two encodings by way of a Json tree. The CBOR path uses toJson and
// fromJson, which carry data and dates as binary nodes; the text path uses toJsonText and
// fromJsonText, which use marker objects for these and leave plain scalars to the first pair. Both
// decoders check the raw input against the limits before parsing, and turn the library's
// exceptions into errors in the Expected. The conversions call themselves for nested containers,
// and one element that fails ends the whole decoding.
constexpr std::string_view dataKey = "$data";
constexpr std::string_view dateKey = "$date";

Json::binary_t dateBytes(Date date) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(date.secondsSince1970);
  std::vector<std::uint8_t> bytes(8);
  // Filling from the last byte back puts the most significant byte first, whatever the machine's
  // byte order: 1.0 has the bits 0x3FF0000000000000 and gives 3F F0 and six zero bytes.
  for (int i = 7; i >= 0; --i, bits >>= 8) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits);
  return Json::binary_t(std::move(bytes), dateBinarySubtype);
}

// Undoes dateBytes. It expects exactly eight bytes, which fromJson checks before the call; with
// more, the first ones would be shifted out of bits.
Date dateFromBytes(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t bits = 0;
  for (std::uint8_t byte : bytes) bits = (bits << 8) | byte;
  return Date{std::bit_cast<double>(bits)};
}

// JSON text has no binary type: data and dates become one-key marker objects.
Json toJsonText(const Value& value) {
  switch (value.type()) {
    case Value::Type::data:
      return Json::object({{dataKey, encodeBase64(*value.dataValue())}});
    case Value::Type::date:
      return Json::object({{dateKey, value.dateValue()->secondsSince1970}});
    case Value::Type::array: {
      Json array = Json::array();
      // The elements go through toJsonText again, not toJson, because data or a date deeper down
      // would otherwise become a binary node, which JSON text cannot express.
      for (const Value& element : *value.arrayValue()) array.push_back(toJsonText(element));
      return array;
    }
    case Value::Type::dictionary: {
      Json object = Json::object();
      for (const auto& [key, element] : *value.dictionaryValue()) object[key] = toJsonText(element);
      return object;
    }
    default:
      // Null, booleans, numbers and strings look the same in both encodings.
      return toJson(value);
  }
}

Expected<Value> fromJsonText(const Json& json);

// Expects an object with exactly one key that is dataKey or dateKey; whatever is not dataKey is
// treated as a date.
Expected<Value> markerFromJsonText(const Json& json) {
  const std::string& key = json.begin().key();
  const Json& content = json.begin().value();
  if (key == dataKey) {
    if (!content.is_string()) return unexpected(Error::malformedInput("\"$data\" is not a Base64 string"));
    Expected<Data> bytes = decodeBase64(content.get_ref<const std::string&>());
    if (!bytes) return unexpected(bytes.error().withContext("\"$data\""));
    return Value(std::move(*bytes));
  }
  if (!content.is_number()) return unexpected(Error::malformedInput("\"$date\" is not a number"));
  return Value(Date{content.get<double>()});
}

Expected<Value> fromJsonText(const Json& json) {
  // Only an object with a single key can be a marker: {"$data": "AA==", "x": 1} stays a dictionary
  // of two entries.
  if (json.is_object() && json.size() == 1) {
    const std::string& key = json.begin().key();
    if (key == dataKey || key == dateKey) return markerFromJsonText(json);
  }
  if (json.is_array()) {
    Value::Array array;
    array.reserve(json.size());
    for (const Json& element : json) {
      Expected<Value> converted = fromJsonText(element);
      if (!converted) return converted;
      array.push_back(std::move(*converted));
    }
    return Value(std::move(array));
  }
  if (json.is_object()) {
    Value::Dictionary dictionary;
    for (const auto& [key, element] : json.items()) {
      Expected<Value> converted = fromJsonText(element);
      // Each level adds its key as the error travels outwards, so a failure deep inside carries
      // the keys that lead to it. Arrays pass the error on unchanged.
      if (!converted) return unexpected(converted.error().withContext(fmt::format("key \"{}\"", key)));
      dictionary.emplace(key, std::move(*converted));
    }
    return Value(std::move(dictionary));
  }
  // Arrays and objects have returned above, so fromJson's own recursion, which knows no markers,
  // is not entered from here.
  return fromJson(json);
}

}  // namespace

// The case is chosen by type(), so the read in each branch finds its alternative and can be
// dereferenced without a check.
Json toJson(const Value& value) {
  switch (value.type()) {
    case Value::Type::null: return nullptr;
    case Value::Type::boolean: return *value.boolValue();
    case Value::Type::integer: return *value.integerValue();
    case Value::Type::real: return *value.doubleValue();
    case Value::Type::string: return *value.stringValue();
    case Value::Type::data: return Json::binary(*value.dataValue());
    // The subtype is what tells a date from plain data, which is written without one.
    case Value::Type::date: return Json::binary_t(dateBytes(*value.dateValue()));
    case Value::Type::array: {
      Json array = Json::array();
      for (const Value& element : *value.arrayValue()) array.push_back(toJson(element));
      return array;
    }
    case Value::Type::dictionary: {
      Json object = Json::object();
      for (const auto& [key, element] : *value.dictionaryValue()) object[key] = toJson(element);
      return object;
    }
  }
  return nullptr;
}

Expected<Value> fromJson(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null: return Value();
    case Json::value_t::boolean: return Value(json.get<bool>());
    case Json::value_t::number_integer: return Value(json.get<std::int64_t>());
    // The library's parsers give non-negative integers this type. Value holds a signed 64-bit
    // integer, so 9223372036854775807 passes, and 9223372036854775808 is refused rather than
    // wrapped to a negative number.
    case Json::value_t::number_unsigned: {
      std::uint64_t number = json.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(INT64_MAX)) {
        return unexpected(Error::malformedInput(fmt::format("integer {} is out of range", number)));
      }
      return Value(static_cast<std::int64_t>(number));
    }
    case Json::value_t::number_float: return Value(json.get<double>());
    case Json::value_t::string: return Value(json.get<std::string>());
    case Json::value_t::binary: {
      const Json::binary_t& binary = json.get_binary();
      if (!binary.has_subtype()) return Value(Data(binary.begin(), binary.end()));
      // The size is part of the test because dateFromBytes relies on it; a date of another length
      // falls through to the error.
      if (binary.subtype() == dateBinarySubtype && binary.size() == 8) return Value(dateFromBytes(binary));
      return unexpected(Error::malformedInput(fmt::format("unknown binary value of subtype {}", binary.subtype())));
    }
    case Json::value_t::array: {
      Value::Array array;
      array.reserve(json.size());
      for (const Json& element : json) {
        Expected<Value> converted = fromJson(element);
        if (!converted) return converted;
        array.push_back(std::move(*converted));
      }
      return Value(std::move(array));
    }
    case Json::value_t::object: {
      Value::Dictionary dictionary;
      for (const auto& [key, element] : json.items()) {
        Expected<Value> converted = fromJson(element);
        if (!converted) return unexpected(converted.error().withContext(fmt::format("key \"{}\"", key)));
        dictionary.emplace(key, std::move(*converted));
      }
      return Value(std::move(dictionary));
    }
    case Json::value_t::discarded:
      break;
  }
  return unexpected(Error::malformedInput("unsupported JSON value"));
}

Data encodeCbor(const Value& value) { return Json::to_cbor(toJson(value)); }

Expected<Value> decodeCbor(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  // This runs on the raw bytes, so input beyond the limits is refused before a tree is built for
  // it.
  if (Expected<void> bounded = checkCborBounds(bytes, limits); !bounded) return unexpected(bounded.error());
  try {
    // The first true refuses bytes left over after the value, and the second makes errors throw,
    // for the catch below. The library writes a binary's subtype as a CBOR tag; the store handler
    // reads it back, and without it dates could not be recognized.
    Json json = Json::from_cbor(bytes.begin(), bytes.end(), true, true, Json::cbor_tag_handler_t::store);
    return fromJson(json);
  } catch (const Json::exception& exception) {
    return unexpected(Error::malformedInput(fmt::format("malformed CBOR: {}", exception.what())));
  }
}

std::string encodeJsonText(const Value& value, int indent) { return toJsonText(value).dump(indent, ' ', false, Json::error_handler_t::replace);
}

Expected<Value> decodeJsonText(std::string_view text, const DecodeLimits& limits) {
  if (Expected<void> bounded = checkJsonTextBounds(text, limits); !bounded) return unexpected(bounded.error());
  try {
    // Parsing and conversion share the try block, so a library exception from either becomes an
    // error.
    return fromJsonText(Json::parse(text));
  } catch (const Json::exception& exception) {
    return unexpected(Error::malformedInput(fmt::format("malformed JSON: {}", exception.what())));
  }
}

}  // namespace tessivane
