// StoredObjectPasteboard - stored objects on the drag pasteboard: they travel by reference, as a
// keyed archive of the URI of their object ID, under the library data objects type.
//
// Data read from a pasteboard is outside input: it is decoded with the archive's limits and the
// object is looked up in the caller's context only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;

class StoredObjectPasteboard {
public:
  static constexpr std::string_view dragPasteboardName = "drag";
  static constexpr std::string_view libraryDataObjectsType = "application/x-tessivane.LibraryDataObjects";
  static constexpr std::string_view objectStoreObjectsType = "application/x-tessivane.ObjectStoreObjects";
  // The type of an entity's own objects: "application/x-tessivane.<entity name>".
  static std::string entityType(std::string_view entityName);

  // The library data objects type for the drag pasteboard; no type for any other pasteboard.
  static std::vector<std::string> typesForPasteboard(std::string_view pasteboardName);
  // The archived URI of object's ID.
  static Data archivedObjectReference(const ManagedObject& object);
  // The existing object of context whose URI data holds; nullptr for damaged data, a URI of
  // another store or an object that is gone.
  static ManagedObject* objectForArchivedReference(const Data& data, ManagedObjectContext& context);
  // The ID of the object of context's store whose URI data holds; none for damaged data or a URI
  // of another store.
  static std::optional<ManagedObjectID> objectIDForArchivedReference(const Data& data, ManagedObjectContext& context);
  // The same, with the reason when there is no object.
  [[nodiscard]] static Expected<ManagedObject*> existingObjectForArchivedReference(const Data& data,
                                                                                 ManagedObjectContext& context);
};

}  // namespace tessivane
