// ReadOnlyStoreReader - a private context on a pooled read-only coordinator.
#include "foundations/ReadOnlyStoreReader.h"

#include <fmt/format.h>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/LogCategory.h"
#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {

ReadOnlyStoreReader::ReadOnlyStoreReader() {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  ApplicationDataContainer* container = delegate != nullptr ? delegate->persistentDataContainer() : nullptr;
  if (container == nullptr) {
    error_ = Error::internal("No read-only store can be opened: the program has no store container.");
    return;
  }
  const auto began = std::chrono::steady_clock::now();
  Expected<std::shared_ptr<PersistentStoreCoordinator>> coordinator = container->activateReadOnlyStoreCoordinator();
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
  context_.reset();
  if (!coordinator_) return;
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  ApplicationDataContainer* container = delegate != nullptr ? delegate->persistentDataContainer() : nullptr;
  if (container == nullptr) return;
  if (Expected<void> givenBack =
          container->deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(std::move(coordinator_));
      !givenBack)
    logWarning(foundationsLogCategory,
               fmt::format("A read-only store coordinator could not be given back: {}", givenBack.error().message()));
}

}  // namespace tessivane
