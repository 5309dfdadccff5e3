// OperationContext - private contexts of the processing operations.
#include "operations/OperationContext.h"

#include <vector>

#include "platform/core/ResultIntent.h"
#include "platform/ops/CompletionSignal.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

// Saving this context hands its changes to parent only; they reach the store once the parents are
// saved too, which is what saveContextChain does.
std::unique_ptr<ManagedObjectContext> newOperationContext(ManagedObjectContext& parent) {
  auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context->setParentContext(&parent);
  context->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  return context;
}

// Shares the coordinator instead of taking context as its parent, so a save here bypasses context
// and its ancestors. They learn of it only through mergeIntoContextChain.
std::unique_ptr<ManagedObjectContext> newStoreOperationContext(const ManagedObjectContext& context) {
  if (!context.sharedPersistentStoreCoordinator()) return nullptr;
  auto made = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  made->setPersistentStoreCoordinator(context.sharedPersistentStoreCoordinator());
  made->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  return made;
}

Expected<void> saveContextChain(ManagedObjectContext& context) {
  for (ManagedObjectContext* level = &context; level != nullptr; level = level->parentContext()) {
    Expected<void> saved;
    // Two results are kept apart: ran tells whether the block could run on the level's queue,
    // saved what the save itself answered. Either failure ends the climb.
    if (Expected<void> ran = level->performAndWait([&] { saved = level->save(); }); !ran) return ran;
    if (!saved) return saved;
  }
  return {};
}

// Sorts each object into the one list that matches what the store will see. An object inserted and
// then deleted before the save is left out of all three, as the store never held it; one updated
// and then deleted counts only as deleted.
ObjectIDChanges changesToSave(const ManagedObjectContext& context) {
  ObjectIDChanges changes;
  for (const ManagedObject* object : context.insertedObjects())
    if (!object->isDeleted()) changes.inserted.push_back(object->objectID());
  for (const ManagedObject* object : context.updatedObjects())
    if (!object->isDeleted()) changes.updated.push_back(object->objectID());
  for (const ManagedObject* object : context.deletedObjects())
    if (!object->isInserted()) changes.deleted.push_back(object->objectID());
  return changes;
}

void mergeIntoContextChain(ManagedObjectContext& context, const ObjectIDChanges& changes) {
  std::vector<ManagedObjectContext*> chain;
  for (ManagedObjectContext* level = &context; level != nullptr; level = level->parentContext()) chain.push_back(level);
  // A child refreshes an object from its parent, which must hold the stored values by then.
  for (auto level = chain.rbegin(); level != chain.rend(); ++level)
    performAndWaitUncancelled(**level, [&context = **level, &changes] { context.mergeChanges(changes); });
}

Expected<void> saveStraightToStore(ManagedObjectContext& storeContext, ManagedObjectContext& told) {
  Expected<void> saved;
  ObjectIDChanges changes;
  // The changes are collected in the same block as the save and before it, because after a save
  // nothing is pending any more and the lists would come out empty.
  performAndWaitUncancelled(storeContext, [&] {
    saved = storeContext.processPendingChanges();
    if (!saved) return;
    changes = changesToSave(storeContext);
    saved = storeContext.save();
  });
  // Merging starts after the store context's block has ended, so no queue is held while waiting
  // for another.
  if (saved) mergeIntoContextChain(told, changes);
  return saved;
}

// Uses perform with a signal instead of performAndWait. The lambda refers to done and block on
// this stack frame, so the function must not return before the block has run; hence the wait
// without a deadline.
void performAndWaitUncancelled(ManagedObjectContext& context, std::function<void()> block) {
  CompletionSignal done;
  context.perform([&done, &block] {
    // Signals when the scope is left, after block() has returned.
    CompletionSignal::MarkDone markDone(done);
    block();
  });
  ignoreResult(done.wait(), "no deadline: answers only once the block has run");
}

}  // namespace tessivane
