// AttributeRestorer - sets the attributes of a stored object from exchange texts.
#include "tessivane/exchange/AttributeRestorer.h"

#include "platform/store/ManagedObject.h"
#include "tessivane/exchange/AttributeTextCoding.h"
#include "tessivane/exchange/StoreLocalAttributes.h"

namespace tessivane {

void restoreAttributes(ManagedObject& object, std::span<const AttributeText> texts) {
  const EntityDescription& entity = object.entity();
  for (const AttributeText& entry : texts) {
    const AttributeDescription* attribute = entity.attribute(entry.name);
    if (attribute == nullptr || isStoreLocalAttribute(entry.name)) continue;
    std::optional<PropertyValue> value = attributeValueFromText(*attribute, entry.text);
    if (!value) continue;
    // The value has the attribute's own form, so only a fault that cannot be fired refuses it;
    // the attribute then stays as it is, like any other text that cannot be used.
    (void)object.setValueForKey(attribute->name(), std::move(*value));
  }
}

}  // namespace tessivane
