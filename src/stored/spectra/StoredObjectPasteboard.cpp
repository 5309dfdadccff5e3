// StoredObjectPasteboard - stored objects on the drag pasteboard as archived object ID URIs.
#include "stored/spectra/StoredObjectPasteboard.h"

#include "platform/archive/AllowedTypes.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {

std::vector<std::string> StoredObjectPasteboard::typesForPasteboard(std::string_view pasteboardName) {
  if (pasteboardName != dragPasteboardName) return {};
  return {std::string(libraryDataObjectsType)};
}

std::string StoredObjectPasteboard::entityType(std::string_view entityName) {
  return "application/x-tessivane." + std::string(entityName);
}

Data StoredObjectPasteboard::archivedObjectReference(const ManagedObject& object) {
  return KeyedArchiver::archivedData(ArchiveValue(Url{object.objectID().uriRepresentation()}));
}

ManagedObject* StoredObjectPasteboard::objectForArchivedReference(const Data& data, ManagedObjectContext& context) {
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(data, AllowedTypes{});
  if (!root || root->urlValue() == nullptr) return nullptr;
  PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (coordinator == nullptr) return nullptr;
  std::optional<ManagedObjectID> id =
      coordinator->managedObjectIDForURIRepresentation(root->urlValue()->absoluteString);
  if (!id) return nullptr;
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  return object ? *object : nullptr;
}

}  // namespace tessivane
