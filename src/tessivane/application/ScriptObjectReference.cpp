/*
 * Resolves a reference in two steps: the coordinator turns the text under "uri" into an object ID,
 * then the context looks up the object for that ID. A step that yields nothing ends the lookup
 * with nullptr.
 */
#include "tessivane/application/ScriptObjectReference.h"

#include <optional>
#include <string>

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {

ManagedObject* referencedObject(const Value& reference, ManagedObjectContext& context) {
  const Value::Dictionary* fields = reference.dictionaryValue();
  if (fields == nullptr) return nullptr;
  auto uri = fields->find("uri");
  const std::string* text = uri != fields->end() ? uri->second.stringValue() : nullptr;
  PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (text == nullptr || coordinator == nullptr) return nullptr;
  std::optional<ManagedObjectID> id = coordinator->managedObjectIDForURIRepresentation(*text);
  if (!id) return nullptr;
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  // A failed lookup, a null object and a deleted one all give the same nullptr, so callers cannot
  // tell them apart.
  return object && *object != nullptr && !(*object)->isDeleted() ? *object : nullptr;
}

}  // namespace tessivane
