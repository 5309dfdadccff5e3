// TidekeeperContainer - the store, queue and folders of the deletion program.
#include "tidekeeper/TidekeeperContainer.h"

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "foundations/ErrorSupport.h"
#include "foundations/StoreStartup.h"
#include "platform/ipc/DistributedNotificationCenter.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "tidekeeper/TidekeeperErrors.h"

namespace tessivane {
namespace {

constexpr std::string_view containerName = "Tessivane";

// Each failing step of loadPersistentStore passes its error through here, so the caller sees one
// code and message whichever step failed, with that step's error handed on as the reason.
Error storeNotAdded(const Error& reason) {
  return customErrorWithDomainCodeErrorMessage(reason, std::string(TidekeeperErrors::domain),
                                               TidekeeperErrors::storeNotAddedCode,
                                               std::string(TidekeeperErrors::storeNotAddedMessage));
}

}  // namespace

TidekeeperContainer::TidekeeperContainer(std::shared_ptr<const ManagedObjectModel> model)
    : dataContainer_(std::make_shared<ApplicationDataContainer>(std::string(containerName), std::move(model))),
      context_(std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue)),
      defaultOperationQueue_(std::make_unique<OperationQueue>()) {}

// The queue first: its operations may still use the store and the library.
TidekeeperContainer::~TidekeeperContainer() { defaultOperationQueue_.reset(); }

Expected<void> TidekeeperContainer::loadPersistentStore(std::string_view modelVersion) {
  const std::filesystem::path store = dataContainer_->URLForStore();
  // The version is checked before the stores are loaded, so a store that fails the check ends the
  // call before loadPersistentStores runs.
  if (Expected<void> made = checkStoreModelVersion(store, modelVersion); !made)
    return unexpected(storeNotAdded(made.error()));
  if (Expected<void> loaded = dataContainer_->loadPersistentStores(); !loaded)
    return unexpected(storeNotAdded(loaded.error()));
  // The library is made only after the stores have loaded, and dataLibrary_ is assigned only on
  // success: a failure here leaves the member as it was, although the stores are already loaded.
  Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
  if (!library) return unexpected(storeNotAdded(library.error()));
  dataLibrary_ = std::move(*library);
  lendServicesToStoreOf(*dataContainer_);
  // The context gets its coordinator last, so an early return above leaves it without one.
  context_->setPersistentStoreCoordinator(dataContainer_->persistentStoreCoordinator());
  return {};
}

const std::filesystem::path& TidekeeperContainer::temporaryFolderURL() const {
  return dataContainer_->temporaryFolderURL();
}

Expected<std::filesystem::path> TidekeeperContainer::notificationFolder() const {
  // A folder that was set is answered without asking the notification center, so this path cannot
  // fail, while the default may answer an error.
  if (notificationFolder_) return *notificationFolder_;
  return DistributedNotificationCenter::defaultSocketFolder();
}

ManagedObjectContext& TidekeeperContainer::managedObjectContext() { return *context_; }

void TidekeeperContainer::setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) {
  // A null container is accepted and lends nothing. The lending comes before the move, which
  // empties the parameter. The context is not touched here and keeps the coordinator that
  // loadPersistentStore gave it.
  if (container) lendServicesToStoreOf(*container);
  dataContainer_ = std::move(container);
}

}  // namespace tessivane
