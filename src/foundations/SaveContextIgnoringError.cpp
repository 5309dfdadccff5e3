// SaveContextIgnoringError - a save whose failure the starter of the work does not ask about.
#include "foundations/SaveContextIgnoringError.h"

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

std::function<void()> saveContextIgnoringError(ManagedObjectContext& context) {
  return [&context] { ignoreResult(context.save(), "the starter checks what it needs by itself"); };
}

}  // namespace tessivane
