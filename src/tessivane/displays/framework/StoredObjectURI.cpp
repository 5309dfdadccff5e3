#include "tessivane/displays/framework/StoredObjectURI.h"

#include <optional>

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

std::string uriOfObject(const ManagedObject& object) { return object.objectID().uriRepresentation(); }

ManagedObject* objectOfURI(std::string_view uri) {
  ManagedObjectContext* context = DisplayPane_DisplayManager::mainContext();
  if (context == nullptr || context->persistentStoreCoordinator() == nullptr) return nullptr;
  std::optional<ManagedObjectID> id = context->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri);
  if (!id) return nullptr;
  Expected<ManagedObject*> object = context->existingObjectWithID(*id);
  return object ? *object : nullptr;
}

}  // namespace tessivane
