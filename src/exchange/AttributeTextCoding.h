// AttributeTextCoding - the value of a stored attribute as a text of the exchange formats, and back.
//
// The texts by attribute type: integers as signed decimal integers; doubles, floats (widened to
// doubles) and dates (seconds since 1970-01-01 00:00:00 UTC) as exchange numbers
// (ExchangeNumbers.h); strings as they are; booleans "true" or "false"; binary data as Base64
// (standard alphabet, "=" padding, no line breaks); UUIDs in their upper-case 36-character form;
// URIs as their absolute text; transformables as the Base64 of the bytes their attribute's named
// value transformer makes of the value.
//
// Stateless; call on the thread of the objects whose values are coded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/store/AttributeDescription.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

// True for the types written as text content (string, binary data, transformable), false for
// those written as a short token.
bool isTextContentType(AttributeType type);

// The text of value; nullopt for nil, for a value of another kind than the attribute's type, and
// for a transformable whose transformer is not registered or cannot make bytes of the value.
std::optional<std::string> attributeText(const AttributeDescription& attribute, const PropertyValue& value);

// The value that text restores, in the form the attribute holds; nil for a transformable whose
// Base64 decodes but whose bytes its transformer does not accept (or whose transformer is not
// registered). nullopt when the text does not convert and the attribute is to stay as it is:
// an integer other than an optional sign and digits within the attribute's width (" 5", "1.5",
// ""), a boolean other than exactly "true" or "false", a number the exchange texts do not allow,
// a float beyond single precision, invalid Base64, a malformed UUID or URI.
std::optional<PropertyValue> attributeValueFromText(const AttributeDescription& attribute, std::string_view text);

}  // namespace tessivane
