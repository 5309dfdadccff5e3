// ContextQueueWork - saving and resetting a private context from outside its queue, as the import
// operations do between their steps.
#pragma once

#include "platform/core/Error.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

// Saves the context on its queue; the error of the save, or of the queue when it cannot run.
[[nodiscard]] inline Expected<void> saveOnContextQueue(ManagedObjectContext& context) {
  Expected<void> saved;
  Expected<void> performed = context.performAndWait([&] { saved = context.save(); });
  return performed ? saved : performed;
}

inline void resetOnContextQueue(ManagedObjectContext& context) {
  mustSucceed(context.performAndWait([&] { context.reset(); }));
}

}  // namespace tessivane
