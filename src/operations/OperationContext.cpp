// OperationContext - private contexts of the processing operations.
#include "operations/OperationContext.h"

#include "platform/core/ResultIntent.h"
#include "platform/ops/CompletionSignal.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

std::unique_ptr<ManagedObjectContext> newOperationContext(ManagedObjectContext& parent) {
  auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context->setParentContext(&parent);
  context->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  return context;
}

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
    if (Expected<void> ran = level->performAndWait([&] { saved = level->save(); }); !ran) return ran;
    if (!saved) return saved;
  }
  return {};
}

void performAndWaitUncancelled(ManagedObjectContext& context, std::function<void()> block) {
  CompletionSignal done;
  context.perform([&done, &block] {
    CompletionSignal::MarkDone markDone(done);
    block();
  });
  ignoreResult(done.wait(), "no deadline: answers only once the block has run");
}

}  // namespace tessivane
