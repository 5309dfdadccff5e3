// AttributeRestorer - sets the attributes of a stored object from exchange texts.
#include "tessivane/exchange/AttributeRestorer.h"

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>

#include "platform/store/ManagedObject.h"
#include "tessivane/exchange/AttributeTextCoding.h"
#include "tessivane/exchange/StoreLocalAttributes.h"

namespace tessivane {
namespace {

class AttributeTextSetters {
public:
  static AttributeTextSetters& shared() {
    static AttributeTextSetters setters;
    return setters;
  }

  void add(std::string entityName, std::string attributeName, AttributeTextSetter setter) {
    auto held = std::make_shared<const AttributeTextSetter>(std::move(setter));
    std::unique_lock lock(mutex_);
    setters_[std::move(entityName)].insert_or_assign(std::move(attributeName), std::move(held));
  }

  std::shared_ptr<const AttributeTextSetter> find(std::string_view entityName, std::string_view attributeName) const {
    std::shared_lock lock(mutex_);
    auto entity = setters_.find(entityName);
    if (entity == setters_.end()) return nullptr;
    auto found = entity->second.find(attributeName);
    return found != entity->second.end() ? found->second : nullptr;
  }

private:
  mutable std::shared_mutex mutex_;
  using ByAttribute = std::map<std::string, std::shared_ptr<const AttributeTextSetter>, std::less<>>;
  std::map<std::string, ByAttribute, std::less<>> setters_;
};

}  // namespace

void registerAttributeTextSetter(std::string entityName, std::string attributeName, AttributeTextSetter setter) {
  AttributeTextSetters::shared().add(std::move(entityName), std::move(attributeName), std::move(setter));
}

void restoreAttributes(ManagedObject& object, std::span<const AttributeText> texts) {
  const EntityDescription& entity = object.entity();
  for (const AttributeText& entry : texts) {
    const AttributeDescription* attribute = entity.attribute(entry.name);
    if (attribute == nullptr || isStoreLocalAttribute(entry.name)) continue;
    if (std::shared_ptr<const AttributeTextSetter> setter = AttributeTextSetters::shared().find(entity.name(), entry.name)) {
      (*setter)(object, entry.text);
      continue;
    }
    std::optional<PropertyValue> value = attributeValueFromText(*attribute, entry.text);
    if (!value) continue;
    // The value has the attribute's own form, so only a fault that cannot be fired refuses it;
    // the attribute then stays as it is, like any other text that cannot be used.
    (void)object.setValueForKey(attribute->name(), std::move(*value));
  }
}

}  // namespace tessivane
