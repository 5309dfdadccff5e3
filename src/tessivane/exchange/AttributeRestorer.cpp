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

// The setters by entity; an entity's table is replaced whole on each registration, so a restore
// looks it up once and reads it without a lock.
class AttributeTextSetters {
public:
  using ByAttribute = std::map<std::string, AttributeTextSetter, std::less<>>;

  static AttributeTextSetters& shared() {
    static AttributeTextSetters setters;
    return setters;
  }

  void add(std::string entityName, std::string attributeName, AttributeTextSetter setter) {
    std::unique_lock lock(mutex_);
    std::shared_ptr<const ByAttribute>& held = setters_[std::move(entityName)];
    auto replaced = held ? std::make_shared<ByAttribute>(*held) : std::make_shared<ByAttribute>();
    replaced->insert_or_assign(std::move(attributeName), std::move(setter));
    held = std::move(replaced);
  }

  std::shared_ptr<const ByAttribute> ofEntity(std::string_view entityName) const {
    std::shared_lock lock(mutex_);
    auto found = setters_.find(entityName);
    return found != setters_.end() ? found->second : nullptr;
  }

private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<const ByAttribute>, std::less<>> setters_;
};

}  // namespace

void registerAttributeTextSetter(std::string entityName, std::string attributeName, AttributeTextSetter setter) {
  AttributeTextSetters::shared().add(std::move(entityName), std::move(attributeName), std::move(setter));
}

void restoreAttributes(ManagedObject& object, std::span<const AttributeText> texts) {
  const EntityDescription& entity = object.entity();
  const std::shared_ptr<const AttributeTextSetters::ByAttribute> setters = AttributeTextSetters::shared().ofEntity(entity.name());
  for (const AttributeText& entry : texts) {
    const AttributeDescription* attribute = entity.attribute(entry.name);
    if (attribute == nullptr || isStoreLocalAttribute(entry.name)) continue;
    if (setters != nullptr) {
      if (auto setter = setters->find(entry.name); setter != setters->end()) {
        setter->second(object, entry.text);
        continue;
      }
    }
    std::optional<PropertyValue> value = attributeValueFromText(*attribute, entry.text);
    if (!value) continue;
    // The value has the attribute's own form, so only a fault that cannot be fired refuses it;
    // the attribute then stays as it is, like any other text that cannot be used.
    (void)object.setValueForKey(attribute->name(), std::move(*value));
  }
}

}  // namespace tessivane
