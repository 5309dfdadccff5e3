// PersistentContainer - a named store stack: model, coordinator, one store and the main context.
#include "platform/store/PersistentContainer.h"

#include <fmt/format.h>

#include "platform/core/ApplicationPaths.h"

namespace tessivane {

// Construction joins the context to a coordinator that has no store yet; loadPersistentStores()
// later hands it whatever description is held at that moment.
PersistentContainer::PersistentContainer(std::string name, std::shared_ptr<const ManagedObjectModel> model)
    : name_(std::move(name)),
      model_(std::move(model)),
      coordinator_(std::make_shared<PersistentStoreCoordinator>(model_)),
      viewContext_(std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::mainQueue)) {
  // The suffix is appended to the string, so a dot in the name survives: "a.b" gives "a.b.sqlite".
  description_.url = applicationDataFolder() / (name_ + ".sqlite");
  viewContext_->setPersistentStoreCoordinator(coordinator_);
}

PersistentContainer::~PersistentContainer() {
  viewContext_.reset();  // objects go before the store they came from
}

Expected<void> PersistentContainer::loadPersistentStores() {
  // A bare file name such as "x.sqlite" has no parent path, and a read-only store gets no folder
  // made for it.
  if (!description_.readOnly && description_.url.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(description_.url.parent_path(), error);
    // The error code is tested, not the returned bool, which is also false when the folder already
    // exists.
    if (error)
      return unexpected(Error::io(fmt::format("{}: cannot create the store's folder: {}",
                                              description_.url.parent_path().string(), error.message())));
  }
  Expected<PersistentStore*> store = coordinator_->addPersistentStore(description_);
  if (!store) return unexpected(store.error());
  return {};
}

}  // namespace tessivane
