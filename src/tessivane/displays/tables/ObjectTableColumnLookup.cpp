// ObjectTableColumnLookup - the stored object behind an object table column.
#include "tessivane/displays/tables/ObjectTableColumnLookup.h"

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/PropertyValue.h"
#include "tessivane/displays/tables/rules/ObjectTableColumnOrder.h"

namespace tessivane {

// Each step that fails ends the search with nullopt, so a caller can use the optional itself as
// the test for an object table column.
std::optional<std::string> objectNameOfTableColumn(ManagedObjectContext& context, std::string_view identifier) {
  const std::optional<std::string_view> uri = objectURIOfColumnIdentifier(identifier);
  PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  if (!uri || coordinator == nullptr) return std::nullopt;
  const std::optional<ManagedObjectID> objectID = coordinator->managedObjectIDForURIRepresentation(*uri);
  if (!objectID) return std::nullopt;
  Expected<ManagedObject*> object = context.existingObjectWithID(*objectID);
  // Three outcomes count as no object: a failed fetch, a null pointer and an object marked as
  // deleted.
  if (!object || *object == nullptr || (*object)->isDeleted()) return std::nullopt;
  Expected<PropertyValue> name = (*object)->valueForKey("name");
  if (!name) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&*name)) return *text;
  // The attribute exists but holds no string. The empty string keeps the column an object table
  // column, which nullopt would deny.
  return std::string();
}

}  // namespace tessivane
