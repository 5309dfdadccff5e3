// SavedSearchResultRemoval - a search result not imported after all, taken out of the store.
#include "idforge/SavedSearchResultRemoval.h"

#include <fmt/format.h>

#include "idforge/IdforgeErrors.h"
#include "idforge/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/store/BatchDeleteRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"

namespace tessivane {

void removeSavedSearchResult(ManagedObjectContext& context, const ManagedObjectID& resultID) {
  Expected<ManagedObject*> object = context.existingObjectWithID(resultID);
  auto* result = object ? dynamic_cast<DatabaseSearchResult*>(*object) : nullptr;
  if (result == nullptr) return;  // never saved: nothing to remove
  BatchDeletionResult dependants = result->willBeDeleted(nullptr);
  Expected<std::vector<ManagedObjectID>> deleted =
      dependants.succeeded() ? context.executeBatchDeleteRequest(BatchDeleteRequest{{resultID}})
                             : Expected<std::vector<ManagedObjectID>>(unexpected(*dependants.error));
  if (!deleted)
    logError(idforgeLogCategory, fmt::format("{}: a search result not imported stays in the store: {}",
                                             resultID.uriRepresentation(), deleted.error().description()));
}

}  // namespace tessivane
