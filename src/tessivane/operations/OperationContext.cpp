// OperationContext - private contexts of the processing operations.
#include "tessivane/operations/OperationContext.h"

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

// Builds private-queue contexts that save into a parent, either one given by the caller or the
// main context of the process delegate.
std::unique_ptr<ManagedObjectContext> newOperationContext(ManagedObjectContext& parent) {
  auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context->setParentContext(&parent);
  context->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  return context;
}

// Without a delegate there is no main context to save into, so callers must test the result for
// null before using it.
std::unique_ptr<ManagedObjectContext> newMainChildOperationContext() {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  if (delegate == nullptr) return nullptr;
  return newOperationContext(delegate->managedObjectContext());
}

}  // namespace tessivane
