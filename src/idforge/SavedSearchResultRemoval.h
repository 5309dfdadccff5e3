// SavedSearchResultRemoval - takes out of the store a search result whose import did not finish:
// its identifications first, by batch deletion, then the result itself.
#pragma once

namespace tessivane {

class ManagedObjectContext;
class ManagedObjectID;

// Call on the context's queue, with the context reset, so that the result is read from the store.
// True when the store holds nothing of the result any more (also for one that was never saved); a
// deletion that fails is logged and answers false.
bool removeSavedSearchResult(ManagedObjectContext& context, const ManagedObjectID& resultID);

}  // namespace tessivane
