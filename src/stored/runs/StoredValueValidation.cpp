// StoredValueValidation - the check of a value for a stored object's property before it is set.
#include "stored/runs/StoredValueValidation.h"

#include <fmt/format.h>

#include "platform/store/AttributeValueCoercion.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {
namespace {

// Checks whether a value may be set for a named property of a stored object, without setting it.
// The key is looked up first as an attribute, then as a relationship; attributes are tested by
// form or trial coercion, relationships by the entity of each object. A refusal comes back as an
// error naming entity and property.
bool isObjectOfEntity(const ManagedObject* object, const EntityDescription& entity) {
  return object != nullptr && object->entity().isKindOfEntity(entity);
}

Expected<void> validateRelationshipValue(const EntityDescription& entity, const RelationshipDescription& relationship,
                                         const PropertyValue& value) {
  auto refuse = [&](std::string_view why) {
    return unexpected(Error::invalidArgument(fmt::format("{}.{}: {}", entity.name(), relationship.name(), why)));
  };
  if (isNil(value)) {
    // Nil is accepted for a to-many relationship even when it is not optional; a required to-one
    // is refused.
    if (!relationship.isOptional() && !relationship.isToMany()) return refuse("needs an object");
    return {};
  }
  const EntityDescription& destination = relationship.destinationEntity();
  if (relationship.isToMany()) {
    const ObjectList* objects = std::get_if<ObjectList>(&value);
    if (objects == nullptr) return refuse(fmt::format("takes a set of objects, not a {}", propertyValueKindName(value)));
    // One null or wrong object refuses the whole set, while an empty set passes.
    for (const ManagedObject* object : *objects)
      if (!isObjectOfEntity(object, destination)) return refuse(fmt::format("takes {} objects only", destination.name()));
    return {};
  }
  ManagedObject* const* object = std::get_if<ManagedObject*>(&value);
  // The first test covers a value of another kind, the second a null object or one of an unrelated
  // entity. The order matters, as the second dereferences the pointer.
  if (object == nullptr || !isObjectOfEntity(*object, destination))
    return refuse(fmt::format("takes a {} object, not a {}", destination.name(), propertyValueKindName(value)));
  return {};
}

}  // namespace

Expected<void> validateStoredValue(const ManagedObject& object, std::string_view key, const PropertyValue& value) {
  const ManagedObjectContext* context = object.managedObjectContext();
  // During an import nothing is checked, not even whether the key exists. An object without a
  // context is checked in full.
  if (context != nullptr && context->isImporting()) return {};
  const EntityDescription& entity = object.entity();
  if (const AttributeDescription* attribute = entity.attribute(key)) {
    // Transient attributes may be nil even when they are not optional.
    if (isNil(value) && !attribute->isOptional() && !attribute->isTransient())
      return unexpected(Error::invalidArgument(fmt::format("{}.{}: needs a value", entity.name(), key)));
    if (holdsAttributeForm(attribute->attributeType(), value)) return {};  // no copy of large values
    // The coerced value is dropped; what counts is whether the conversion succeeds. The caller's
    // value stays as it was, so setting it still needs its own coercion.
    Expected<PropertyValue> coerced = coerceAttributeValue(*attribute, entity.name(), value);
    if (!coerced) return unexpected(coerced.error());
    return {};
  }
  if (const RelationshipDescription* relationship = entity.relationship(key))
    return validateRelationshipValue(entity, *relationship, value);
  return unexpected(Error::notFound(fmt::format("entity {} has no property \"{}\"", entity.name(), key)));
}

}  // namespace tessivane
