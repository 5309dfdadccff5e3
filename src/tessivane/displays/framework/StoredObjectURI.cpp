/*
 * Converts a stored object to the URI string of its ID and back, the way back going through the
 * context's store coordinator.
 */
#include "tessivane/displays/framework/StoredObjectURI.h"

#include <optional>

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {

std::string uriOfObject(const ManagedObject& object) { return object.objectID().uriRepresentation(); }

ManagedObject* objectOfURI(ManagedObjectContext* context, std::string_view uri) {
  if (context == nullptr || context->persistentStoreCoordinator() == nullptr) return nullptr;
  std::optional<ManagedObjectID> id = context->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri);
  if (!id) return nullptr;
  // A URI can parse to an ID whose object is gone; the failed lookup then becomes nullptr, its
  // error dropped.
  Expected<ManagedObject*> object = context->existingObjectWithID(*id);
  return object ? *object : nullptr;
}

}  // namespace tessivane
