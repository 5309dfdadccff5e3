// StoredSearchResultRemoval - takes a search result out of the store: its identifications first,
// by batch deletion, then the result itself.
#pragma once

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;
class ManagedObjectID;

// Call on the context's queue, with the context reset, so that the result is read from the store.
// False for a result that is not stored (never saved, or gone); an error when the deletion fails,
// which leaves the store as it was.
[[nodiscard]] Expected<bool> removeStoredSearchResult(ManagedObjectContext& context, const ManagedObjectID& resultID);

}  // namespace tessivane
