// RuvXMLElementBuilder - the generic ruvXML element of a stored object.
#include "exchange/RuvXMLElementBuilder.h"

#include <algorithm>

#include "platform/store/ManagedObject.h"
#include "exchange/AttributeTextCoding.h"

namespace tessivane {

// Gathers an object's attributes into one XMLElement held in memory, which the element writer then
// streams. The attribute's declared type, not its value, decides between child element and XML
// attribute.
std::string_view exchangeEntityName(const EntityDescription& entity) {
  return entity.name().empty() ? std::string_view("NSManagedObject") : std::string_view(entity.name());
}

XMLElement ruvXMLElement(ManagedObject& object, std::span<const std::string_view> leftOut) {
  const EntityDescription& entity = object.entity();
  XMLElement element{std::string(exchangeEntityName(entity))};
  for (const AttributeDescription* attribute : entity.attributes()) {
    // Tested before valueForKey, since that read is the cost being spared.
    if (std::find(leftOut.begin(), leftOut.end(), attribute->name()) != leftOut.end()) continue;
    Expected<PropertyValue> value = object.valueForKey(attribute->name());
    // A value that cannot be read is left out without a log line, just like one without text; the
    // other attributes are still written.
    if (!value) continue;
    std::optional<std::string> text = attributeText(*attribute, *value);
    if (!text) continue;
    if (isTextContentType(attribute->attributeType())) {
      element.addChild(XMLElement(attribute->name(), std::move(*text)));
    } else {
      element.setAttribute(attribute->name(), std::move(*text));
    }
  }
  return element;
}

}  // namespace tessivane
