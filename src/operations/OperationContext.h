// OperationContext - the private contexts that the processing operations read and write in: the
// operation's own, a child of the process's main context, and one for each of its slices, a child
// of the operation's. None has an undo manager; each merges by property with the in-memory object
// winning.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;

// A private-queue child of parent. Requires: parent outlives it.
std::unique_ptr<ManagedObjectContext> newOperationContext(ManagedObjectContext& parent);
// A private-queue context straight on the store under context (no parent), for writes in bulk;
// null when context reaches no store.
std::unique_ptr<ManagedObjectContext> newStoreOperationContext(const ManagedObjectContext& context);

// Saves context, then its parent, and so on up to the context on the store, each on its own queue
// (callable from any thread). Stops at the first save that fails and answers its error: the
// contexts below keep their saved state, the ones above stay unsaved.
[[nodiscard]] Expected<void> saveContextChain(ManagedObjectContext& context);

// Runs block on context's queue and waits for it, like performAndWait, but the block does not
// answer to the caller's cancellation: for work that must end whole even when the caller was
// cancelled, such as saving what a cancelled operation has made. Requires: not called from a block
// of context's queue, nor from the main thread for a main-queue context.
void performAndWaitUncancelled(ManagedObjectContext& context, std::function<void()> block);

}  // namespace tessivane
