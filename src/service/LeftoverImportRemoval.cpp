// LeftoverImportRemoval - the leftovers of imports removed at the start of an import.
#include "service/LeftoverImportRemoval.h"

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/deletion/AbandonedImportRemoval.h"

namespace tessivane {

// Runs the removal in a private context of its own on the store's coordinator and turns each error
// it returns into a warning, so the caller gets no failure back. Without a data library it returns
// before a context is made.
void removeLeftoverImports(const ServiceStore::Open& store, std::string_view logCategory) {
  if (!store.dataLibrary) return;
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(store.coordinator);
  AbandonedImportRemoval::Outcome removed = AbandonedImportRemoval::removeLeftovers(
      context, *store.dataLibrary, AbandonedImportRemoval::UnnamedFolders::keep);
  for (const Error& error : removed.errors) logWarning(logCategory, error.description());
}

}  // namespace tessivane
