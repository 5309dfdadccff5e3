// SearchResultImportContexts - the contexts a search result import works in.
#include "idforge/SearchResultImportContexts.h"

#include "foundations/FetchSupport.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/MergePolicy.h"

namespace tessivane {
namespace {

// The flag is set on the context's own queue. Constructor and destructor cannot return an error,
// so the result goes to mustSucceed.
void markContextImporting(ManagedObjectContext& context, bool importing) {
  mustSucceed(context.performAndWait([&] { setIsImporting(context, importing); }));
}

Expected<void> saveContextOnItsQueue(ManagedObjectContext& context) {
  // Starts as an error, so that a block that never ran cannot pass for a successful save.
  Expected<void> saved = unexpected(Error::internal("the save did not run"));
  Expected<void> performed = context.performAndWait([&] { saved = context.save(); });
  return performed ? saved : performed;
}

}  // namespace

SearchResultImportContexts::SearchResultImportContexts(const ServiceStore::Open& store)
    : service(ManagedObjectContext::ConcurrencyType::privateQueue),
      import(ManagedObjectContext::ConcurrencyType::privateQueue),
      marks(store.dataLibrary) {
  // The child reaches the store only through service, so service alone gets the coordinator.
  service.setPersistentStoreCoordinator(store.coordinator);
  service.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  import.setParentContext(&service);
  import.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  markContextImporting(import, true);
  markContextImporting(service, true);
}

// The members still live while this body runs, so both contexts can be reached on their queues.
SearchResultImportContexts::~SearchResultImportContexts() {
  markContextImporting(import, false);
  markContextImporting(service, false);
}

// The order matters: the child's changes must be in service before service writes them to the
// store. When the first save fails, the second is not tried.
Expected<void> SearchResultImportContexts::saveBoth() {
  if (Expected<void> saved = saveContextOnItsQueue(import); !saved) return saved;
  return saveContextOnItsQueue(service);
}

}  // namespace tessivane
