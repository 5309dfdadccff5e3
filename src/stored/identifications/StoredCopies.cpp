// StoredCopies - what the copies of the identification entities share.
#include "stored/identifications/StoredCopies.h"

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/LogCategory.h"

namespace tessivane {

// Skips copies already deleted, as an earlier one in the list may have taken them along by a
// cascading rule. A failed deletion does not keep the remaining copies from being tried.
void discardUnsavedCopies(std::span<ManagedObject* const> copies) {
  for (ManagedObject* copy : copies) {
    if (copy == nullptr || copy->isDeleted()) continue;
    if (Expected<void> deleted = copy->managedObjectContext()->deleteObject(copy); !deleted)
      logError(storedLogCategory, "An incomplete copy could not be removed: " + deleted.error().description());
  }
}

}  // namespace tessivane
