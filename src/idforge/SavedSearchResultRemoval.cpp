// SavedSearchResultRemoval - a search result not imported after all, taken out of the store.
#include "idforge/SavedSearchResultRemoval.h"

#include "idforge/LogCategory.h"
#include "platform/core/Log.h"
#include "stored/deletion/StoredSearchResultRemoval.h"

namespace tessivane {

bool removeSavedSearchResult(ManagedObjectContext& context, const ManagedObjectID& resultID) {
  Expected<bool> removed = removeStoredSearchResult(context, resultID);
  if (!removed) logError(idforgeLogCategory, removed.error().description());
  return removed.has_value();
}

}  // namespace tessivane
