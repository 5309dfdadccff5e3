// ReadOnlyStoreReader - a private context on a pooled read-only coordinator.
#include "foundations/ReadOnlyStoreReader.h"

#include <fmt/format.h>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/LogCategory.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {

// Borrows a read-only coordinator from the program's container for the lifetime of the object and
// puts a private-queue context on top of it. Each failure ends construction early with error_ set
// and context_ null, so callers test the context before reading. The destructor undoes the steps
// in reverse.
ReadOnlyStoreReader::ReadOnlyStoreReader(const ProcessServices& services)
    : container_(services.delegate().persistentDataContainer()) {
  if (container_ == nullptr) {
    error_ = Error::internal("No read-only store can be opened: the program has no store container.");
    return;
  }
  const auto began = std::chrono::steady_clock::now();
  Expected<std::shared_ptr<PersistentStoreCoordinator>> coordinator = container_->activateReadOnlyStoreCoordinator();
  // Taken before the result is checked, so a failed attempt reports its waiting time too.
  poolWait_ = std::chrono::steady_clock::now() - began;
  if (!coordinator) {
    error_ = coordinator.error();
    return;
  }
  coordinator_ = std::move(*coordinator);
  context_ = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context_->setPersistentStoreCoordinator(coordinator_);
}

ReadOnlyStoreReader::~ReadOnlyStoreReader() {
  // The context must go first, so that nothing here still works on the coordinator when the pool
  // can lend it again.
  context_.reset();
  // Also covers a missing container: coordinator_ is then empty, and container_ is not
  // dereferenced.
  if (!coordinator_) return;
  if (Expected<void> givenBack =
          container_->deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(std::move(coordinator_));
      !givenBack)
    logWarning(foundationsLogCategory,
               fmt::format("A read-only store coordinator could not be given back: {}", givenBack.error().message()));
}

}  // namespace tessivane
