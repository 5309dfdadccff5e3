// OperationContext - the private contexts that the processing operations read and write in: the
// operation's own, a child of the process's main context, and one for each of its slices, a child
// of the operation's. None has an undo manager; each merges by property with the in-memory object
// winning.
#pragma once

#include <memory>

namespace tessivane {

class ManagedObjectContext;

// A private-queue child of parent. Requires: parent outlives it.
std::unique_ptr<ManagedObjectContext> newOperationContext(ManagedObjectContext& parent);
// A private-queue child of the process delegate's main context; null without a process delegate.
std::unique_ptr<ManagedObjectContext> newMainChildOperationContext();

}  // namespace tessivane
