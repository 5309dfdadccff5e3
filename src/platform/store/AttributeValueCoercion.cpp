// Turning a generic PropertyValue into the exact in-memory form an attribute holds.
#include "platform/store/AttributeValueCoercion.h"

#include <fmt/format.h>

#include <limits>
#include <optional>

namespace tessivane {
namespace {

// Brings a PropertyValue into the exact variant alternative that an attribute's type calls for, or
// explains why it cannot. coerceAttributeValue() returns a value already in that form as it is;
// otherwise coerced() tries the few numeric conversions allowed, between integer widths and
// between float and double. What remains is refused with an error that tells a number too large
// for its attribute from a value of the wrong kind.
std::optional<std::int64_t> integerOf(const PropertyValue& value) {
  if (auto* v = std::get_if<std::int16_t>(&value)) return *v;
  if (auto* v = std::get_if<std::int32_t>(&value)) return *v;
  if (auto* v = std::get_if<std::int64_t>(&value)) return *v;
  return std::nullopt;
}

template <typename Integer>
std::optional<PropertyValue> narrowed(std::int64_t value) {
  // Checked at 64 bits before the cast, which would otherwise change the number silently. For 16
  // bits the range is -32768 to 32767, so 300 passes and 40000 yields nothing.
  if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max())
    return std::nullopt;
  return PropertyValue(static_cast<Integer>(value));
}

std::optional<PropertyValue> coerced(AttributeType type, const PropertyValue& value) {
  switch (type) {
    case AttributeType::integer16:
      if (auto integer = integerOf(value)) return narrowed<std::int16_t>(*integer);
      return std::nullopt;
    case AttributeType::integer32:
      if (auto integer = integerOf(value)) return narrowed<std::int32_t>(*integer);
      return std::nullopt;
    case AttributeType::integer64:
      // Widening cannot fail, so no range check is needed here.
      if (auto integer = integerOf(value)) return PropertyValue(*integer);
      return std::nullopt;
    case AttributeType::doubleNumber:
      // Exact, since every float has an equal double. Integers are not accepted: an integer 3
      // offered to a double attribute is refused.
      if (auto* single = std::get_if<float>(&value)) return PropertyValue(static_cast<double>(*single));
      return std::nullopt;
    case AttributeType::floatNumber:
      // May round to the nearest float: 16777217.0 becomes 16777216.
      if (auto* number = std::get_if<double>(&value)) return PropertyValue(static_cast<float>(*number));
      return std::nullopt;
    // The other types take only their own form, so text is not parsed and an integer does not
    // become a boolean.
    default:
      return std::nullopt;
  }
}

}  // namespace

// Nil counts as the right form for every type. Whether the attribute is optional is not looked at
// here, so a caller that must refuse nil has to check that itself.
bool holdsAttributeForm(AttributeType type, const PropertyValue& value) {
  switch (type) {
    case AttributeType::integer16: return std::holds_alternative<std::int16_t>(value) || isNil(value);
    case AttributeType::integer32: return std::holds_alternative<std::int32_t>(value) || isNil(value);
    case AttributeType::integer64: return std::holds_alternative<std::int64_t>(value) || isNil(value);
    case AttributeType::doubleNumber: return std::holds_alternative<double>(value) || isNil(value);
    case AttributeType::floatNumber: return std::holds_alternative<float>(value) || isNil(value);
    case AttributeType::string: return std::holds_alternative<std::string>(value) || isNil(value);
    case AttributeType::boolean: return std::holds_alternative<bool>(value) || isNil(value);
    case AttributeType::date: return std::holds_alternative<Date>(value) || isNil(value);
    case AttributeType::binaryData: return std::holds_alternative<Data>(value) || isNil(value);
    case AttributeType::uuid: return std::holds_alternative<Uuid>(value) || isNil(value);
    case AttributeType::uri: return std::holds_alternative<Url>(value) || isNil(value);
    case AttributeType::transformable: return std::holds_alternative<std::any>(value) || isNil(value);
  }
  // Reached only by a number cast to the enum that matches none of its names. A type added to the
  // enum needs its own case above, or even nil is refused for it.
  return false;
}

Expected<PropertyValue> coerceAttributeValue(const AttributeDescription& attribute, std::string_view entityName,
                                             PropertyValue value) {
  if (holdsAttributeForm(attribute.attributeType(), value)) return value;
  if (std::optional<PropertyValue> converted = coerced(attribute.attributeType(), value)) return *converted;
  // integer64 is left out because every integer fits it. An integer 40000 for an integer16
  // attribute is reported as out of range; the same number for a string attribute gets the message
  // about kinds below.
  bool outOfRange = integerOf(value).has_value() && (attribute.attributeType() == AttributeType::integer16 ||
                                                     attribute.attributeType() == AttributeType::integer32);
  if (outOfRange)
    return unexpected(Error::invalidArgument(fmt::format("{}.{}: {} is out of range for an {} attribute", entityName,
                                                         attribute.name(), *integerOf(value),
                                                         attributeTypeName(attribute.attributeType()))));
  return unexpected(Error::invalidArgument(fmt::format("{}.{}: a value of kind {} cannot be stored in a {} attribute",
                                                       entityName, attribute.name(), propertyValueKindName(value),
                                                       attributeTypeName(attribute.attributeType()))));
}

}  // namespace tessivane
