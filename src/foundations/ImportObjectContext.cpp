// ImportObjectContext - the private-queue child context of imports and background operations.
#include "foundations/ImportObjectContext.h"

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

std::unique_ptr<ManagedObjectContext> makeObjectContext(ManagedObjectContext& mainContext) {
  auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  context->setParentContext(&mainContext);
  return context;
}

Expected<std::unique_ptr<ManagedObjectContext>> makeObjectContext() {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  if (delegate == nullptr)
    return unexpected(Error::notFound("No process delegate is installed, so there is no main context to work under"));
  return makeObjectContext(delegate->managedObjectContext());
}

}  // namespace tessivane
