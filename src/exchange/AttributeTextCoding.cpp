// AttributeTextCoding - attribute values as exchange texts and back.
#include "exchange/AttributeTextCoding.h"

#include <cmath>
#include <limits>
#include <span>

#include "platform/archive/ValueTransformerRegistry.h"
#include "platform/core/Base64.h"
#include "platform/core/UriReference.h"
#include "platform/store/AttributeValueCoercion.h"
#include "platform/store/EntityDescription.h"
#include "platform/text/NumberParsing.h"
#include "exchange/ExchangeNumbers.h"

namespace tessivane {
namespace {

// Answers null when the value holds another type, nil included. The coding functions below turn
// that null into nullopt instead of throwing.
template <typename T> const T* valueAs(const PropertyValue& value) { return std::get_if<T>(&value); }

// T has to be the exact width the value holds. A 64-bit integer in a value for a 16-bit attribute
// gives nullopt, not a converted number.
template <typename T> std::optional<std::string> integerText(const PropertyValue& value) {
  const T* integer = valueAs<T>(value);
  if (integer == nullptr) return std::nullopt;
  return std::to_string(*integer);
}

// Works in two steps, value to bytes by the named transformer and bytes to Base64. An empty
// std::any counts as nil, so it has no text.
std::optional<std::string> transformableText(const AttributeDescription& attribute, const PropertyValue& value) {
  const std::any* object = valueAs<std::any>(value);
  if (object == nullptr || !object->has_value()) return std::nullopt;
  const ValueTransformer* transformer = ValueTransformerRegistry::shared().transformer(attribute.valueTransformerName());
  if (transformer == nullptr) return std::nullopt;
  Expected<Data> bytes = transformer->transformedValue(*object);
  if (!bytes) return std::nullopt;
  return encodeBase64(*bytes);
}

std::optional<PropertyValue> integerValue(const AttributeDescription& attribute, std::string_view text) {
  // Parsed at 64 bits first, whatever the attribute's width. For a 16-bit attribute "40000" parses
  // but is above 32767, so the narrowing below refuses it; a 32-bit attribute takes it.
  Expected<std::int64_t> integer = parseInteger(text);
  if (!integer) return std::nullopt;
  // Narrowed to the attribute's width, or refused when the number does not fit it.
  Expected<PropertyValue> narrowed = coerceAttributeValue(attribute, attribute.entity().name(), PropertyValue(*integer));
  if (!narrowed) return std::nullopt;
  return *narrowed;
}

std::optional<PropertyValue> floatValue(std::string_view text) {
  std::optional<double> number = parseExchangeNumber(text);
  if (!number) return std::nullopt;
  // Must come before the cast, because converting a finite double beyond the range of float is
  // undefined. 1e39 is refused, since the largest float is about 3.4e38. An infinity or NaN,
  // should the parser yield one, passes this test and stays what it is in the cast.
  if (std::isfinite(*number) && std::fabs(*number) > std::numeric_limits<float>::max()) return std::nullopt;
  return PropertyValue(static_cast<float>(*number));
}

// Has two different empty answers: nullopt tells the restorer to leave the attribute alone, while
// PropertyValue() is a present value that sets it to nil. Swapping them would either erase a
// stored value or keep an outdated one.
std::optional<PropertyValue> transformableValue(const AttributeDescription& attribute, std::string_view text) {
  // Characters outside the Base64 alphabet are skipped, so text broken into lines still decodes.
  Expected<Data> bytes = decodeBase64(text, Base64Decoding::ignoreUnknownCharacters);
  if (!bytes) return std::nullopt;
  // From here on the attribute is set: to the decoded value, or to nil when the bytes are not what
  // the attribute's transformer accepts.
  const ValueTransformer* transformer = ValueTransformerRegistry::shared().transformer(attribute.valueTransformerName());
  if (transformer == nullptr) return PropertyValue();
  Expected<std::any> decoded = transformer->reverseTransformedValue(*bytes);
  if (!decoded) return PropertyValue();
  return PropertyValue(std::move(*decoded));
}

}  // namespace

bool isTextContentType(AttributeType type) {
  return type == AttributeType::string || type == AttributeType::binaryData || type == AttributeType::transformable;
}

// The attribute's type picks the form of the text, and the value must hold the matching C++ type.
// Nothing is converted between kinds: an integer in a double attribute has no text.
std::optional<std::string> attributeText(const AttributeDescription& attribute, const PropertyValue& value) {
  switch (attribute.attributeType()) {
    case AttributeType::integer16: return integerText<std::int16_t>(value);
    case AttributeType::integer32: return integerText<std::int32_t>(value);
    case AttributeType::integer64: return integerText<std::int64_t>(value);
    case AttributeType::doubleNumber:
      if (const double* number = valueAs<double>(value)) return exchangeNumberText(*number);
      return std::nullopt;
    case AttributeType::floatNumber:
      // Widening a float to a double is exact, so floatValue gets the same float back when the
      // text keeps the double's value.
      if (const float* number = valueAs<float>(value)) return exchangeNumberText(static_cast<double>(*number));
      return std::nullopt;
    case AttributeType::string:
      if (const std::string* text = valueAs<std::string>(value)) return *text;
      return std::nullopt;
    case AttributeType::boolean:
      if (const bool* flag = valueAs<bool>(value)) return std::string(*flag ? "true" : "false");
      return std::nullopt;
    case AttributeType::date:
      if (const Date* date = valueAs<Date>(value)) return exchangeNumberText(date->secondsSince1970);
      return std::nullopt;
    case AttributeType::binaryData:
      if (const Data* bytes = valueAs<Data>(value)) return encodeBase64(*bytes);
      return std::nullopt;
    case AttributeType::uuid:
      if (const Uuid* uuid = valueAs<Uuid>(value)) return uuid->string();
      return std::nullopt;
    case AttributeType::uri:
      if (const Url* url = valueAs<Url>(value)) return url->absoluteString;
      return std::nullopt;
    case AttributeType::transformable: return transformableText(attribute, value);
  }
  // Reached when the type is none of the listed ones. With no default case above, a compiler can
  // warn when a new type is added without its text.
  return std::nullopt;
}

// The reverse of attributeText, which must change together with it: each type has to read the form
// that the other function writes.
std::optional<PropertyValue> attributeValueFromText(const AttributeDescription& attribute, std::string_view text) {
  switch (attribute.attributeType()) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64: return integerValue(attribute, text);
    case AttributeType::doubleNumber:
      if (std::optional<double> number = parseExchangeNumber(text)) return PropertyValue(*number);
      return std::nullopt;
    case AttributeType::floatNumber: return floatValue(text);
    // Any text is a valid string. An empty text restores an empty string, not nil.
    case AttributeType::string: return PropertyValue(std::string(text));
    case AttributeType::boolean:
      // The whole text is compared, case included, so "True", "1" and "true " leave the attribute
      // as it is.
      if (text == "true") return PropertyValue(true);
      if (text == "false") return PropertyValue(false);
      return std::nullopt;
    case AttributeType::date:
      if (std::optional<double> seconds = parseExchangeNumber(text)) return PropertyValue(Date{*seconds});
      return std::nullopt;
    case AttributeType::binaryData:
      if (Expected<Data> bytes = decodeBase64(text, Base64Decoding::ignoreUnknownCharacters)) return PropertyValue(std::move(*bytes));
      return std::nullopt;
    case AttributeType::uuid:
      if (std::optional<Uuid> uuid = Uuid::fromString(text)) return PropertyValue(*uuid);
      return std::nullopt;
    case AttributeType::uri:
      // The text is tested but stored as written, without being normalised.
      if (isUriReference(text)) return PropertyValue(Url{std::string(text)});
      return std::nullopt;
    case AttributeType::transformable: return transformableValue(attribute, text);
  }
  return std::nullopt;
}

}  // namespace tessivane
