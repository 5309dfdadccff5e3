// ServiceDelegate - the process delegate of an import service.
#include "service/ServiceDelegate.h"

#include <algorithm>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane {

// Keeps the store, context and queue that import operations share. The mutex guards the container,
// the library and the thread count; the context and the queue exist from construction on and are
// handed out without it. adoptStore() sets the coordinator, container and library under one lock,
// so no accessor sees the container without its library.
ServiceDelegate::ServiceDelegate()
    : context_(std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue)),
      defaultOperationQueue_(std::make_unique<OperationQueue>()) {
  context_->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
}

// The queue first: its operations may still use the context and the store.
ServiceDelegate::~ServiceDelegate() { defaultOperationQueue_.reset(); }

ManagedObjectContext& ServiceDelegate::managedObjectContext() { return *context_; }

// The lock covers only the read: the raw pointer does not keep the container alive once container_
// is replaced.
ApplicationDataContainer* ServiceDelegate::persistentDataContainer() {
  std::lock_guard lock(mutex_);
  return container_.get();
}

void ServiceDelegate::setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) {
  std::lock_guard lock(mutex_);
  if (container) lendServicesToStoreOf(*container);
  container_ = std::move(container);
}

DataLibrary* ServiceDelegate::dataLibrary() {
  std::lock_guard lock(mutex_);
  return dataLibrary_.get();
}

void ServiceDelegate::setDataLibrary(std::shared_ptr<DataLibrary> library) {
  std::lock_guard lock(mutex_);
  dataLibrary_ = std::move(library);
}

OperationQueue& ServiceDelegate::defaultOperationQueue() { return *defaultOperationQueue_; }

// A set count is raised to at least 1, so 0 and -3 both give 1.
std::int64_t ServiceDelegate::maximumNumberOfThreads() const {
  std::lock_guard lock(mutex_);
  if (maximumNumberOfThreads_) return std::max<std::int64_t>(1, *maximumNumberOfThreads_);
  return ProcessDelegateProtocol::maximumNumberOfThreads();
}

void ServiceDelegate::setMaximumNumberOfThreads(std::optional<std::int64_t> count) {
  std::lock_guard lock(mutex_);
  maximumNumberOfThreads_ = count;
}

// The container must not be null, and its coordinator has to be read before the move below empties
// the pointer.
void ServiceDelegate::adoptStore(std::shared_ptr<ApplicationDataContainer> container,
                                  std::shared_ptr<DataLibrary> library) {
  std::lock_guard lock(mutex_);
  lendServicesToStoreOf(*container);
  context_->setPersistentStoreCoordinator(container->persistentStoreCoordinator());
  container_ = std::move(container);
  dataLibrary_ = std::move(library);
}

}  // namespace tessivane
