// StoreObjectGraphCopy - every object of an old store carried into a new store by name.
#include "foundations/StoreObjectGraphCopy.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {
namespace {

// One old object as plain values, so that it can cross from the old context's queue to the new one's.
struct CopiedObject {
  std::string entity;
  // Identifies the object throughout the copy: relationships name their members by it, and the
  // writer maps it to the new object.
  std::string uri;
  std::vector<std::pair<std::string, PropertyValue>> attributes;
  std::vector<std::pair<std::string, std::vector<std::string>>> relationships;  // member URIs
};

// Each relationship is set from one side only: to-ones (their inverses follow), and many-to-many
// ones from the side whose entity and name sort first.
bool isCopiedFromThisSide(const RelationshipDescription& relationship) {
  if (!relationship.isToMany()) return true;
  // A to-many whose inverse is to-one is left out, since the to-one on the other side carries the
  // same link.
  if (!relationship.isManyToMany()) return false;
  const RelationshipDescription& inverse = relationship.inverseRelationship();
  // The comparison includes equality for a relationship that is its own inverse: both pairs are
  // then the same, and a strict comparison would copy it from neither side.
  return std::pair(relationship.entity().name(), relationship.name()) <= std::pair(inverse.entity().name(), inverse.name());
}

// Fills copy from a live object, so it has to run on the source context's queue. The entity and
// URI are set before anything can fail, which lets the caller name the object in an error.
Expected<void> readObject(ManagedObject& object, CopiedObject& copy) {
  copy.entity = object.entity().name();
  copy.uri = object.objectID().uriRepresentation();
  for (const AttributeDescription* attribute : object.entity().attributes()) {
    if (attribute->isTransient()) continue;
    Expected<PropertyValue> value = object.valueForKey(attribute->name());
    if (!value) return unexpected(value.error());
    // Nil values are not recorded, so the writer never sets them and the new attribute keeps
    // whatever insertion gave it.
    if (!isNil(*value)) copy.attributes.emplace_back(attribute->name(), std::move(*value));
  }
  for (const RelationshipDescription* relationship : object.entity().relationships()) {
    if (!isCopiedFromThisSide(*relationship)) continue;
    Expected<PropertyValue> value = object.valueForKey(relationship->name());
    if (!value) return unexpected(value.error());
    std::vector<std::string> members;
    // A to-one value holds a single object pointer and a to-many value a list. An unset to-one or
    // an empty list leaves members empty and is not recorded.
    if (auto* single = std::get_if<ManagedObject*>(&*value); single != nullptr && *single != nullptr)
      members.push_back((*single)->objectID().uriRepresentation());
    if (auto* many = std::get_if<ObjectList>(&*value))
      for (ManagedObject* member : *many) members.push_back(member->objectID().uriRepresentation());
    if (!members.empty()) copy.relationships.emplace_back(relationship->name(), std::move(members));
  }
  return {};
}

Expected<std::vector<CopiedObject>> readAllObjects(ManagedObjectContext& source) {
  std::vector<CopiedObject> copies;
  // Two results are kept apart: ran tells whether the block could be run at all, outcome what went
  // wrong inside it. A return in the block leaves only the block, so both are checked afterwards.
  Expected<void> outcome;
  Expected<void> ran = source.performAndWait([&] {
    const ManagedObjectModel& model = source.persistentStoreCoordinator()->managedObjectModel();
    for (const EntityDescription* entity : model.entities()) {
      // Each entity is fetched without its subentities so that an object turns up only under its
      // own entity. Otherwise it would be read again with the parent entity and inserted twice.
      FetchRequest request{.entityName = entity->name(), .includesSubentities = false, .returnsObjectsAsFaults = false};
      Expected<ObjectList> objects = source.executeFetchRequest(request);
      if (!objects) {
        outcome = unexpected(objects.error());
        return;
      }
      for (ManagedObject* object : *objects) {
        CopiedObject& copy = copies.emplace_back();
        if (Expected<void> read = readObject(*object, copy); !read) {
          outcome = unexpected(read.error().withContext(copy.uri));
          return;
        }
      }
    }
  });
  if (!ran) return unexpected(ran.error());
  if (!outcome) return unexpected(outcome.error());
  return copies;
}

Error notCarriedOver(const CopiedObject& copy, const std::string& key, const Error& reason) {
  return Error::invalidArgument(fmt::format("{} \"{}\" of {} cannot be carried into the new model: {}", copy.entity, key,
                                            copy.uri, reason.message()));
}

// Works in two passes: all objects are inserted with their attributes first, then linked, because
// a relationship may point to an object that comes later in copies. It has to run on the
// destination context's queue.
Expected<void> writeAllObjects(const std::vector<CopiedObject>& copies, ManagedObjectContext& destination) {
  const ManagedObjectModel& model = destination.persistentStoreCoordinator()->managedObjectModel();
  std::unordered_map<std::string, ManagedObject*> made;
  for (const CopiedObject& copy : copies) {
    const EntityDescription* entity = model.entity(copy.entity);
    // An object skipped here never enters made, and so also drops out of the relationships of
    // others in the second pass.
    if (entity == nullptr) continue;
    Expected<ManagedObject*> object = destination.insertNewObjectForEntityForName(copy.entity);
    if (!object) return unexpected(object.error());
    for (const auto& [key, value] : copy.attributes) {
      const AttributeDescription* attribute = entity->attribute(key);
      // The old model's transient attributes were left out while reading; this also leaves out
      // those that the new model has dropped or made transient.
      if (attribute == nullptr || attribute->isTransient()) continue;
      if (Expected<void> set = (*object)->setModeledValueForKey(key, value); !set) return unexpected(notCarriedOver(copy, key, set.error()));
    }
    made.emplace(copy.uri, *object);
  }
  for (const CopiedObject& copy : copies) {
    auto object = made.find(copy.uri);
    if (object == made.end()) continue;
    for (const auto& [key, memberURIs] : copy.relationships) {
      const RelationshipDescription* relationship = object->second->entity().relationship(key);
      if (relationship == nullptr) continue;
      ObjectList members;
      // Members that were not carried over are dropped without an error; if none remain, the
      // relationship is left unset.
      for (const std::string& uri : memberURIs)
        if (auto member = made.find(uri); member != made.end()) members.push_back(member->second);
      if (members.empty()) continue;
      // The new model decides the shape of the value. An old to-one that is now to-many becomes a
      // list of one; an old to-many that is now to-one takes the first member carried over.
      PropertyValue value = relationship->isToMany() ? PropertyValue(std::move(members)) : PropertyValue(members.front());
      if (Expected<void> set = object->second->setModeledValueForKey(key, std::move(value)); !set)
        return unexpected(notCarriedOver(copy, key, set.error()));
    }
  }
  // The only save, reached when every object and link has been set; an earlier error returns with
  // nothing saved.
  return destination.save();
}

}  // namespace

// Reading finishes before the destination's block starts, so neither context's queue waits inside
// the other's. Only the plain copies pass between them.
Expected<void> copyObjectGraphByName(ManagedObjectContext& source, ManagedObjectContext& destination) {
  Expected<std::vector<CopiedObject>> copies = readAllObjects(source);
  if (!copies) return unexpected(copies.error());
  Expected<void> outcome;
  Expected<void> ran = destination.performAndWait([&] { outcome = writeAllObjects(*copies, destination); });
  if (!ran) return ran;
  return outcome;
}

}  // namespace tessivane
