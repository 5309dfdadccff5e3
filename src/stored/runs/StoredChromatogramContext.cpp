// StoredChromatogramContext - the object context in which a chromatographic peak model finds its
// stored chromatogram.
#include "stored/runs/StoredChromatogramContext.h"

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/LogCategory.h"
#include "stored/runs/StoredPeakModelChromatogram.h"

namespace tessivane {

// Turns a chromatogram's URI text into an object the peak model can read, doing the whole lookup
// on the context's queue. The caller waits for the block, which is why it may write to the local
// result by reference.
std::shared_ptr<PeakModelChromatogram> StoredChromatogramContext::existingChromatogramWithID(
    const std::string& chromatogramID) {
  std::shared_ptr<PeakModelChromatogram> found;
  Expected<void> looked = context_.performAndWait([&] {
    const PersistentStoreCoordinator* coordinator = context_.persistentStoreCoordinator();
    if (coordinator == nullptr) return;
    std::optional<ManagedObjectID> id = coordinator->managedObjectIDForURIRepresentation(chromatogramID);
    if (!id) return;
    Expected<ManagedObject*> object = context_.existingObjectWithID(*id);
    if (!object) return;
    // An object can still be found while its deletion is pending, so the deletion mark is tested
    // as well as the type.
    if (auto* chromatogram = dynamic_cast<Chromatogram*>(*object); chromatogram != nullptr && !chromatogram->isDeleted())
      found = std::make_shared<StoredPeakModelChromatogram>(*chromatogram);
  });
  // Only a failure to run the block is logged; a lookup that finds nothing answers null silently.
  if (!looked) logError(storedLogCategory, looked.error().message());
  return found;
}

}  // namespace tessivane
