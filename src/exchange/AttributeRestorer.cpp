// AttributeRestorer - sets the attributes of a stored object from exchange texts.
#include "exchange/AttributeRestorer.h"

#include <memory>
#include <string>

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/StringKeyedMap.h"
#include "exchange/AttributeTextCoding.h"
#include "exchange/AttributeTextSetters.h"
#include "exchange/StoreLocalAttributes.h"

namespace tessivane {
namespace {

void restoreAttribute(ManagedObject& object, const AttributeDescription& attribute, const AttributeTextSetter* setter,
                      std::string_view text) {
  if (setter != nullptr) {
    (*setter)(object, text);
    return;
  }
  std::optional<PropertyValue> value = attributeValueFromText(attribute, text);
  if (!value) return;
  ignoreResult(object.setValueForAttribute(attribute, std::move(*value)),
               "the value has the attribute's own form, so only a fault that cannot be fired refuses it; the "
               "attribute then stays as it is, like any other text that cannot be used");
}

}  // namespace

void restoreAttributes(ManagedObject& object, std::span<const AttributeText> texts) {
  const EntityDescription& entity = object.entity();
  const std::shared_ptr<const AttributeTextSetters::ByAttribute> setters = AttributeTextSetters::of(object.managedObjectContext()).ofEntity(entity.name());
  for (const AttributeText& entry : texts) {
    const AttributeDescription* attribute = entity.attribute(entry.name);
    if (attribute == nullptr || isStoreLocalAttribute(entry.name)) continue;
    const AttributeTextSetter* setter = nullptr;
    if (setters != nullptr)
      if (auto found = setters->find(entry.name); found != setters->end()) setter = &found->second;
    restoreAttribute(object, *attribute, setter, entry.text);
  }
}

// The attributes of one entity a text may restore, by name, each with its registered setter.
// The objects of a document give their names in the same order, one object after the other: each
// target remembers the one asked for after it, which is tried before the name is looked up.
class CachedAttributeRestorer::EntityTargets {
public:
  EntityTargets(const EntityDescription& entity, const AttributeTextSetters& setters)
      : entity_(entity), setters_(setters.ofEntity(entity.name())) {
    for (const AttributeDescription* attribute : entity.attributes()) {
      if (isStoreLocalAttribute(attribute->name())) continue;
      const AttributeTextSetter* setter = nullptr;
      if (setters_ != nullptr)
        if (auto found = setters_->find(attribute->name()); found != setters_->end()) setter = &found->second;
      targets_.emplace(attribute->name(), Target{attribute, setter});
    }
  }

  const EntityDescription& entity() const { return entity_; }

  void restore(ManagedObject& object, const AttributeText& entry) {
    if (const Target* target = targetNamed(entry.name))
      restoreAttribute(object, *target->attribute, target->setter, entry.text);
  }

private:
  struct Target {
    const AttributeDescription* attribute;
    const AttributeTextSetter* setter;  // null: the generic conversion
    Target* followedBy = nullptr;  // the target asked for after this one, last time
  };

  Target* targetNamed(std::string_view name) {
    if (last_ != nullptr && last_->followedBy != nullptr && last_->followedBy->attribute->name() == name)
      return last_ = last_->followedBy;
    auto found = targets_.find(name);
    if (found == targets_.end()) return nullptr;
    if (last_ != nullptr) last_->followedBy = &found->second;
    return last_ = &found->second;
  }

  const EntityDescription& entity_;
  std::shared_ptr<const AttributeTextSetters::ByAttribute> setters_;  // keeps the setters pointed at
  StringKeyedMap<Target> targets_;                                  // nodes stay where they are
  Target* last_ = nullptr;
};

CachedAttributeRestorer::CachedAttributeRestorer() = default;
CachedAttributeRestorer::~CachedAttributeRestorer() = default;

void CachedAttributeRestorer::restore(ManagedObject& object, std::span<const AttributeText> texts) {
  EntityTargets& targets = targetsOf(object);
  for (const AttributeText& entry : texts) targets.restore(object, entry);
}

CachedAttributeRestorer::EntityTargets& CachedAttributeRestorer::targetsOf(const ManagedObject& object) {
  const EntityDescription& entity = object.entity();
  for (const std::unique_ptr<EntityTargets>& known : entities_)
    if (&known->entity() == &entity) return *known;
  return *entities_.emplace_back(
      std::make_unique<EntityTargets>(entity, AttributeTextSetters::of(object.managedObjectContext())));
}

}  // namespace tessivane
