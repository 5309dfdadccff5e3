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
struct ObjectIDChanges;

// A private-queue child of parent. Requires: parent outlives it.
std::unique_ptr<ManagedObjectContext> newOperationContext(ManagedObjectContext& parent);
// A private-queue context straight on the store under context (no parent), for writes in bulk;
// null when context reaches no store.
std::unique_ptr<ManagedObjectContext> newStoreOperationContext(const ManagedObjectContext& context);

// Saves context, then its parent, and so on up to the context on the store, each on its own queue
// (callable from any thread). Stops at the first save that fails and answers its error: the
// contexts below keep their saved state, the ones above stay unsaved.
[[nodiscard]] Expected<void> saveContextChain(ManagedObjectContext& context);

// What a save of context would insert, update and delete now, by ID. Call on context's queue, after
// processPendingChanges, so that the delete rules' changes are among them.
ObjectIDChanges changesToSave(const ManagedObjectContext& context);
// Has context and each of its ancestors merge changes that were saved to the store elsewhere
// (ManagedObjectContext::mergeChanges), the context on the store first, each on its own queue and
// whether or not the caller was cancelled. Same requirements as performAndWaitUncancelled.
void mergeIntoContextChain(ManagedObjectContext& context, const ObjectIDChanges& changes);
// Saves storeContext, a context straight on the store (newStoreOperationContext), on its own queue,
// and then has told and its ancestors merge what the save inserted, updated and deleted: for work
// that writes much, so that the write is made on the calling thread rather than in a block of the
// main context's queue, which would hold the main thread for the whole write. Neither the save nor
// the merges answer to the caller's cancellation. After a failed save nothing is merged, and its
// error is answered.
[[nodiscard]] Expected<void> saveStraightToStore(ManagedObjectContext& storeContext, ManagedObjectContext& told);

// Runs block on context's queue and waits for it, like performAndWait, but the block does not
// answer to the caller's cancellation: for work that must end whole even when the caller was
// cancelled, such as saving what a cancelled operation has made. Requires: not called from a block
// of context's queue, nor from the main thread for a main-queue context.
void performAndWaitUncancelled(ManagedObjectContext& context, std::function<void()> block);

}  // namespace tessivane
