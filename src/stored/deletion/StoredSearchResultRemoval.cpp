// StoredSearchResultRemoval - a stored search result taken out of the store.
#include "stored/deletion/StoredSearchResultRemoval.h"

#include <fmt/format.h>

#include "platform/store/BatchDeleteRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"

namespace tessivane {

// Deletes a search result in two steps, first its dependants through willBeDeleted and then its
// own row, and stops at the first failure.
Expected<bool> removeStoredSearchResult(ManagedObjectContext& context, const ManagedObjectID& resultID) {
  Expected<ManagedObject*> object = context.existingObjectWithID(resultID);
  // A failed lookup and an object of another class both become null here, and so false, not an
  // error.
  auto* result = object ? dynamic_cast<DatabaseSearchResult*>(*object) : nullptr;
  if (result == nullptr) return false;
  BatchDeletionResult dependants = result->willBeDeleted(nullptr);
  if (!dependants.succeeded()) return unexpected(*dependants.error);
  // Reached once the dependants are gone; had that failed, the result's row would still be there.
  Expected<std::vector<ManagedObjectID>> deleted = context.executeBatchDeleteRequest(BatchDeleteRequest{{resultID}});
  if (!deleted)
    return unexpected(deleted.error().withContext(
        fmt::format("{}: a search result not imported stays in the store", resultID.uriRepresentation())));
  return true;
}

}  // namespace tessivane
