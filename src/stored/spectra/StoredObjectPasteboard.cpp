// StoredObjectPasteboard - stored objects on the drag pasteboard as archived object ID URIs.
#include "stored/spectra/StoredObjectPasteboard.h"

#include "platform/archive/AllowedTypes.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {

// Turns a stored object into bytes for a drag and back. Writing archives only the URI of the
// object ID; reading decodes the archive, has the coordinator of the context's store turn the URI
// into an ID, and then asks the context for the object. objectIDForArchivedReference stops at the
// ID, while the two object lookups go the whole way.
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
  // Drops the reason for a failure; callers that report it use existingObjectForArchivedReference.
  Expected<ManagedObject*> object = existingObjectForArchivedReference(data, context);
  return object ? *object : nullptr;
}

std::optional<ManagedObjectID> StoredObjectPasteboard::objectIDForArchivedReference(const Data& data,
                                                                                  ManagedObjectContext& context) {
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(data, AllowedTypes{});
  PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  // The order matters: root must hold a value before its URL is read. The object itself is not
  // looked up, so an ID alone does not show that the object still exists.
  if (!root || root->urlValue() == nullptr || coordinator == nullptr) return std::nullopt;
  return coordinator->managedObjectIDForURIRepresentation(root->urlValue()->absoluteString);
}

Expected<ManagedObject*> StoredObjectPasteboard::existingObjectForArchivedReference(const Data& data,
                                                                                  ManagedObjectContext& context) {
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(data, AllowedTypes{});
  if (!root) return unexpected(root.error());
  // An archive can decode well and still hold a value other than a URL.
  if (root->urlValue() == nullptr) return unexpected(Error::invalidArgument("the archive holds no URL"));
  PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (coordinator == nullptr) return unexpected(Error::invalidArgument("the context has no store"));
  std::optional<ManagedObjectID> id =
      coordinator->managedObjectIDForURIRepresentation(root->urlValue()->absoluteString);
  if (!id) return unexpected(Error::invalidArgument(root->urlValue()->absoluteString + " names no object of this store"));
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  // An object marked deleted in this context counts as gone too. A failed lookup skips this test
  // and is returned below with its own error.
  if (object && (*object)->isDeleted()) return unexpected(Error::notFound(root->urlValue()->absoluteString + " is deleted"));
  return object;
}

}  // namespace tessivane
