// StoreStartup - how every program sets up its store stack at start: the store file readied in the
// store directory, the one container over the system's model, the data library, and the load of
// the store once the program has checked it.
//
// Called on the main thread at start, before shared code reaches the store.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>

#include "foundations/ApplicationDataContainer.h"
#include "platform/core/Error.h"

namespace tessivane {

class DataLibrary;
class ManagedObjectModel;

struct StoreStack {
  std::shared_ptr<ApplicationDataContainer> container;
  std::shared_ptr<DataLibrary> dataLibrary;
};

// Makes the store directory, readies the store file "TessivaneStore.tessivane" in it
// (ApplicationDataContainer::prepareStoreFile), makes the container "Tessivane" over model with
// that file as its one store description, and the data library. The store is not loaded yet: a
// program first checks it (and migrates it when needed). Errors name the folder or file; the
// failure to make the store directory is also reported to the user.
[[nodiscard]] Expected<StoreStack> makeStoreStack(
    std::shared_ptr<const ManagedObjectModel> model,
    std::chrono::milliseconds lockWait = ApplicationDataContainer::defaultLockWait);

// Loads the container's store unless its coordinator has one already (as after a migration). A
// failure is reported to the user as critical ("Fatal error when starting the application. The
// store could not be opened.", "Reason: ...") and answered.
[[nodiscard]] Expected<void> loadStoreUnlessLoaded(ApplicationDataContainer& container);

// Whether the store file at url was made with the object model of version modelVersion. A program
// other than the application refuses a store of another version, since the application brings the
// store up to date when it starts. Errors name the file (and both versions), also when its metadata
// cannot be read.
[[nodiscard]] Expected<void> checkStoreModelVersion(const std::filesystem::path& url, std::string_view modelVersion);

}  // namespace tessivane
