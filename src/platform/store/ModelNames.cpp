// Names of attribute types, delete rules and value kinds, for messages.
#include "platform/store/AttributeType.h"
#include "platform/store/DeleteRule.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

// Gives fixed display text for enum values and for the kind of value a PropertyValue holds. The
// two enum functions switch over the enumerators, while the last one indexes a table by the
// variant's active alternative. The returned views point at string literals, so they stay valid
// for the whole run.
std::string_view attributeTypeName(AttributeType type) {
  switch (type) {
    case AttributeType::integer16: return "integer16";
    case AttributeType::integer32: return "integer32";
    case AttributeType::integer64: return "integer64";
    case AttributeType::doubleNumber: return "double";
    case AttributeType::floatNumber: return "float";
    case AttributeType::string: return "string";
    case AttributeType::boolean: return "boolean";
    case AttributeType::date: return "date";
    case AttributeType::binaryData: return "binary";
    case AttributeType::uuid: return "UUID";
    case AttributeType::uri: return "URI";
    case AttributeType::transformable: return "transformable";
  }
  // Reached only by a value outside the cases, such as one cast from an integer.
  return "unknown";
}

std::string_view deleteRuleName(DeleteRule rule) {
  switch (rule) {
    case DeleteRule::nullify: return "nullify";
    case DeleteRule::cascade: return "cascade";
    case DeleteRule::deny: return "deny";
    case DeleteRule::noAction: return "no action";
  }
  return "unknown";
}

std::string_view propertyValueKindName(const PropertyValue& value) {
  // Must keep the order of PropertyValue's alternatives: index 0 gives "nil", index 1 "bool".
  static constexpr std::string_view names[] = {"nil",  "bool", "int16", "int32", "int64",      "double", "float",
                                               "string", "data", "date",  "UUID",  "URL", "transformable value",
                                               "object", "object set"};
  // Catches an added or removed alternative at compile time, but not two swapped ones.
  static_assert(std::size(names) == std::variant_size_v<PropertyValue>);
  return names[value.index()];
}

}  // namespace tessivane
