// PropertyDescriptor - one displayed property of a represented object.
#include "foundations/PropertyDescriptor.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/core/Value.h"
#include "platform/settings/StringValues.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"

namespace tessivane {
namespace {

// Holds what one row of a property display needs and writes an edited value back to the stored
// object. An edit enters through setAttributeContent, which looks up the attribute by key,
// converts the value by the attribute's type with the helpers here, and hands the result to the
// object's setter. Reading goes another way: the content comes from the installed generators, not
// from the key. The setters for keys and generators keep the attribute side and the relationship
// side from both being filled.
bool contentBoolValue(const Value& value) {
  if (const std::string* text = value.stringValue()) return stringBoolValue(*text);
  if (std::optional<bool> flag = value.boolValue()) return *flag;
  std::optional<double> number = value.doubleValue();
  return number && *number != 0.0;
}

// Tries text first, then a flag, then null, then a plain number. An empty result means the value
// is none of these, which setAttributeContent turns into an error.
std::optional<double> contentDoubleValue(const Value& value) {
  if (const std::string* text = value.stringValue()) return stringDoubleValue(*text);
  if (std::optional<bool> flag = value.boolValue()) return *flag ? 1.0 : 0.0;
  if (value.isNull()) return 0.0;  // an emptied number field reads as 0
  return value.doubleValue();
}

// Gives messages of the form entity.key: reason, so an entity Sample with key count yields
// "Sample.count: a number is required".
Error unfitValue(const ManagedObject& object, std::string_view key, std::string_view why) {
  return Error::invalidArgument(fmt::format("{}.{}: {}", object.entity().name(), key, why));
}

// The number as the attribute keeps it; integers are truncated like the platform's conversion.
Expected<PropertyValue> numberForAttribute(const ManagedObject& object, const AttributeDescription& attribute,
                                           double number) {
  auto integer = [&]<typename T>(T) -> Expected<PropertyValue> {
    // Truncation comes before the range test, so for a 16-bit attribute 32767.9 is kept as 32767
    // and -32768.9 as -32768, while 32768 is refused. NaN and infinities are refused too, since
    // casting them to an integer is undefined.
    double truncated = std::trunc(number);
    if (!std::isfinite(truncated) || truncated < static_cast<double>(std::numeric_limits<T>::min()) ||
        truncated >= -static_cast<double>(std::numeric_limits<T>::min()))
      return unexpected(unfitValue(object, attribute.name(), fmt::format("{} does not fit the attribute", number)));
    return PropertyValue(static_cast<T>(truncated));
  };
  switch (attribute.attributeType()) {
    case AttributeType::integer16: return integer(std::int16_t{});
    case AttributeType::integer32: return integer(std::int32_t{});
    case AttributeType::integer64: return integer(std::int64_t{});
    case AttributeType::floatNumber: return PropertyValue(static_cast<float>(number));
    // Reached for doubleNumber only, because setAttributeContent lets no type past
    // isNumberAttribute that is not listed there. A number type added to that list needs its own
    // case here unless it is kept as a double.
    default: return PropertyValue(number);
  }
}

}  // namespace

// Boolean is left out on purpose of the callers here: setAttributeContent handles it before asking
// this.
bool isNumberAttribute(AttributeType type) {
  switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::doubleNumber:
    case AttributeType::floatNumber:
      return true;
    default:
      return false;
  }
}

PropertyDescriptor::PropertyDescriptor(std::any representedObject) : representedObject_(std::move(representedObject)) {}

void PropertyDescriptor::setAttributeKey(std::string key) {
  if (!key.empty()) relationshipKey_.clear();
  attributeKey_ = std::move(key);
}

void PropertyDescriptor::setRelationshipKey(std::string key) {
  if (!key.empty()) attributeKey_.clear();
  relationshipKey_ = std::move(key);
}

void PropertyDescriptor::setAttributeContentGenerator(ContentGenerator generator) {
  if (generator) relationshipContentGenerator_ = nullptr;
  attributeContentGenerator_ = std::move(generator);
}

void PropertyDescriptor::setRelationshipContentGenerator(ContentGenerator generator) {
  if (generator) attributeContentGenerator_ = nullptr;
  relationshipContentGenerator_ = std::move(generator);
}

std::any PropertyDescriptor::attributeContent() const {
  // The generator runs anew on every call; nothing is cached, so the content follows the object's
  // current state as far as the generator reads it.
  return attributeContentGenerator_ ? attributeContentGenerator_() : std::any();
}

std::any PropertyDescriptor::relationshipContent() const {
  return relationshipContentGenerator_ ? relationshipContentGenerator_() : std::any();
}

Expected<void> PropertyDescriptor::setAttributeContent(const Value& value) const {
  // any_cast matches the exact type, so an object stored as a pointer to a derived class is not
  // found and the edit is silently dropped.
  ManagedObject* const* stored = std::any_cast<ManagedObject*>(&representedObject_);
  if (attributeKey_.empty() || stored == nullptr || *stored == nullptr) return {};
  ManagedObject& object = **stored;
  const AttributeDescription* attribute = object.entity().attribute(attributeKey_);
  if (attribute == nullptr) return {};
  AttributeType type = attribute->attributeType();
  if (type == AttributeType::string) {
    // Null clears the attribute, whereas an empty text is stored as an empty text.
    if (value.isNull()) return object.setValueForKey(attributeKey_, PropertyValue());
    const std::string* text = value.stringValue();
    if (text == nullptr) return unexpected(unfitValue(object, attributeKey_, "a text is required"));
    return object.setValueForKey(attributeKey_, *text);
  }
  if (type == AttributeType::boolean) return object.setValueForKey(attributeKey_, contentBoolValue(value));
  if (!isNumberAttribute(type)) return {};
  std::optional<double> number = contentDoubleValue(value);
  if (!number) return unexpected(unfitValue(object, attributeKey_, "a number is required"));
  Expected<PropertyValue> converted = numberForAttribute(object, *attribute, *number);
  if (!converted) return unexpected(converted.error());
  return object.setValueForKey(attributeKey_, std::move(*converted));
}

}  // namespace tessivane
