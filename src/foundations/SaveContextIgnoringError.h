// SaveContextIgnoringError - the save a starter runs on a context's queue before work that reads
// what the context holds from the store, where a failed save is no reason to stop: the starter's
// own later checks decide whether the work can begin.
#pragma once

#include <functional>

namespace tessivane {

class ManagedObjectContext;

// A block that saves context and drops the error of a failed save (the unsaved changes stay in the
// context); run it on the context's queue, e.g. with performAndWait. The context must outlive it.
std::function<void()> saveContextIgnoringError(ManagedObjectContext& context);

}  // namespace tessivane
