// AttributeType - the kinds of stored attributes, numbered with the type codes of the exchange formats.
#pragma once

#include <string_view>

namespace tessivane {

enum class AttributeType : int {
  integer16 = 100,
  integer32 = 200,
  integer64 = 300,
  doubleNumber = 500,
  floatNumber = 600,
  string = 700,
  boolean = 800,
  date = 900,
  binaryData = 1000,
  uuid = 1100,
  uri = 1200,
  transformable = 1800,
};

// The numeric type code (100 for integer16 ... 1800 for transformable).
constexpr int attributeTypeCode(AttributeType type) { return static_cast<int>(type); }

// "integer16", "double", "string", ... for messages.
std::string_view attributeTypeName(AttributeType type);

}  // namespace tessivane
