// AttributesCopyDelete - attribute copies of stored objects and their dictionary form for undo.
#include "foundations/AttributesCopyDelete.h"

#include <fmt/format.h>

#include "foundations/LogCategory.h"
#include "platform/core/Log.h"

#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/RelationshipDescription.h"

namespace tessivane {
namespace {

// Copies attribute values between objects, into new objects or into bulk rows, and converts an
// object to and from a dictionary of values and object IDs. Each path walks the entity's
// descriptions rather than fixed names, so a new model attribute is picked up without changes
// here. The dictionary refers to related objects by ID, and restoring looks those IDs up again in
// the target's context. The loops stop at the first error and keep what was already written. Nil
// attributes are left out of the dictionary, so restoring does not reset them.
Expected<void> fillAttributes(ManagedObject& object, ObjectDictionary& dictionary) {
  for (const AttributeDescription* attribute : object.entity().attributes()) {
    Expected<PropertyValue> value = object.valueForKey(attribute->name());
    if (!value) return unexpected(value.error());
    if (!isNil(*value)) dictionary.attributes.emplace(attribute->name(), std::move(*value));
  }
  return {};
}

Expected<void> fillRelationships(ManagedObject& object, ObjectDictionary& dictionary) {
  for (const RelationshipDescription* relationship : object.entity().relationships()) {
    Expected<PropertyValue> value = object.valueForKey(relationship->name());
    if (!value) return unexpected(value.error());
    if (const ObjectList* members = std::get_if<ObjectList>(&*value)) {
      // Indexing creates the entry even for an empty relationship, so the dictionary holds an
      // empty list there, whereas an unset to-one gets no entry at all.
      std::vector<ManagedObjectID>& ids = dictionary.toMany[relationship->name()];
      for (const ManagedObject* member : *members) ids.push_back(member->objectID());
    } else if (ManagedObject* const* related = std::get_if<ManagedObject*>(&*value); related && *related) {
      dictionary.toOne.emplace(relationship->name(), (*related)->objectID());
    }
  }
  return {};
}

// The object of id when it still exists in context; nullptr when it is gone.
ManagedObject* existingObject(ManagedObjectContext& context, const ManagedObjectID& id) {
  Expected<ManagedObject*> found = context.existingObjectWithID(id);
  return found ? *found : nullptr;
}

// The object must belong to a context, since the pointer is dereferenced unchecked. A relationship
// without a usable entry keeps its present value.
Expected<void> restoreRelationships(ManagedObject& object, const ObjectDictionary& dictionary) {
  ManagedObjectContext& context = *object.managedObjectContext();
  for (const RelationshipDescription* relationship : object.entity().relationships()) {
    const std::string& name = relationship->name();
    if (auto toOne = dictionary.toOne.find(name); toOne != dictionary.toOne.end()) {
      if (ManagedObject* related = existingObject(context, toOne->second)) {
        Expected<void> set = object.setModeledValueForKey(name, related);  // not through the class's setter
        if (!set) return set;
      }
    } else if (auto toMany = dictionary.toMany.find(name);
               toMany != dictionary.toMany.end() && !toMany->second.empty()) {
      // The list replaces the present members. If one of three recorded objects is gone, the other
      // two are set; if all three are gone, an empty list is set, unlike a list recorded as empty,
      // which is skipped above.
      ObjectList members;
      for (const ManagedObjectID& id : toMany->second)
        if (ManagedObject* member = existingObject(context, id)) members.push_back(member);
      Expected<void> set = object.setValueForKey(name, std::move(members));
      if (!set) return set;
    }
  }
  return {};
}

}  // namespace

// Different entities count as success, so a caller cannot tell from the result whether anything
// was copied.
Expected<void> copyAttributes(ManagedObject& object, ManagedObject& other) {
  if (object.entity().name() != other.entity().name()) return {};
  return copyInheritedAttributes(object, other);
}

Expected<void> copyInheritedAttributes(ManagedObject& object, ManagedObject& other) {
  // The direction matters: object may be of a sub-entity of other's, not the reverse. The loop
  // below reads names from other's entity, and only this check ensures that object has them all.
  if (!object.entity().isKindOfEntity(other.entity()))
    return unexpected(Error::invalidArgument(fmt::format("a {} cannot take the attributes of a {}",
                                                         object.entity().name(), other.entity().name())));
  for (const AttributeDescription* attribute : other.entity().attributes()) {
    if (attribute->isTransient()) continue;
    Expected<PropertyValue> value = other.valueForKey(attribute->name());
    if (!value) return unexpected(value.error());
    // Nil values are written too, so an attribute that is unset in other is cleared in object.
    Expected<void> set = object.setPrimitiveValueForKey(attribute->name(), std::move(*value));
    if (!set) return set;
  }
  return {};
}

Expected<ManagedObject*> attributesCopy(ManagedObject& object) {
  Expected<ManagedObject*> copy =
      object.managedObjectContext()->insertNewObjectForEntityForName(object.entity().name());
  if (!copy) return copy;
  // The copy was inserted under the same entity name, so the name check in copyAttributes passes
  // and the attributes are really copied.
  Expected<void> copied = copyAttributes(**copy, object);
  if (!copied) return unexpected(copied.error());
  return copy;
}

Expected<void> copyAttributesIntoRow(ManagedObject& object, BulkObjectValues& row) {
  // Identity of the entity description is compared here, not the name as in copyAttributes, so a
  // row built on another instance of the model is refused even when the names agree.
  if (&row.entity() != &object.entity())
    return unexpected(Error::invalidArgument(fmt::format("a row of {} cannot take the attributes of {}",
                                                         row.entity().name(), object.entity().name())));
  for (const AttributeDescription* attribute : object.entity().attributes()) {
    if (attribute->isTransient()) continue;
    Expected<PropertyValue> value = object.valueForKey(attribute->name());
    if (!value) return unexpected(value.error());
    if (Expected<void> set = row.setValueForKey(attribute->name(), std::move(*value)); !set) return set;
  }
  return {};
}

Expected<ObjectDictionary> objectAsDictionary(ManagedObject& object) {
  // IDs are permanent from the insert on, so the dictionary is complete even when this save fails.
  if (object.hasChanges())
    if (Expected<void> saved = object.managedObjectContext()->save(); !saved)
      logWarning(foundationsLogCategory,
                 fmt::format("{} was not saved before its dictionary form was made: {}",
                             object.objectID().uriRepresentation(), saved.error().description()));
  ObjectDictionary dictionary;
  dictionary.entityName = object.entity().name();
  Expected<void> filled = fillAttributes(object, dictionary);
  if (!filled) return unexpected(filled.error());
  filled = fillRelationships(object, dictionary);
  if (!filled) return unexpected(filled.error());
  return dictionary;
}

// Attributes are set before relationships, so a relationship setter of the class already sees the
// restored values. A mismatched entity name counts as success.
Expected<void> restoreObjectFromDictionary(ManagedObject& object, const ObjectDictionary& dictionary) {
  if (dictionary.entityName != object.entity().name()) return {};
  for (const auto& [name, value] : dictionary.attributes) {
    // Names the entity does not know are passed over, so one unknown attribute does not stop the
    // rest from being restored.
    if (object.entity().attribute(name) == nullptr) continue;
    Expected<void> set = object.setValueForKey(name, value);
    if (!set) return set;
  }
  return restoreRelationships(object, dictionary);
}

}  // namespace tessivane
