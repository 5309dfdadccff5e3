// FetchSupport - context utilities of long imports and loops.
#include "foundations/FetchSupport.h"

#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

Expected<bool> conditionalSave(ManagedObjectContext& context) {
  std::size_t changed = context.insertedObjects().size() + context.updatedObjects().size();
  if (changed <= conditionalSaveThreshold) return false;
  Expected<void> saved = context.save();
  if (!saved) return unexpected(saved.error().withContext("Saving the pending changes failed"));
  return true;
}

}  // namespace tessivane
