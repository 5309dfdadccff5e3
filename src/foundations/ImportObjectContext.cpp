// ImportObjectContext - the private-queue child context of imports and background operations.
#include "foundations/ImportObjectContext.h"

#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

std::unique_ptr<ManagedObjectContext> makeObjectContext(ManagedObjectContext& mainContext) {
  auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  context->setParentContext(&mainContext);
  return context;
}

}  // namespace tessivane
