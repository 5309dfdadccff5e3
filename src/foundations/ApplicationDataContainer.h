// ApplicationDataContainer - the store stack every program opens on the one shared store, with the
// store directory beside it and a pool of read-only coordinators for long-running readers.
//
// Made on the main thread. activateReadOnlyStoreCoordinator and
// deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator are called from any thread; the
// pool is touched only under storeCoordinatorAccessLock(), waited for at most lockWait().
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/PersistentContainer.h"

namespace tessivane {

class ApplicationDataContainer : public PersistentContainer {
public:
  static constexpr std::string_view libraryFolderName = "Tessivane Data Library";
  static constexpr std::string_view storeFileName = "TessivaneStore.tessivane";
  static constexpr std::string_view temporaryFolderName = "temporaryFiles";
  static constexpr std::chrono::milliseconds defaultLockWait{10'000};

  // The store directory inside the application data folder; not created here.
  static std::filesystem::path storeDirectory();
  // The store directory, created with its parents. On failure the process's report sink is told
  // (a critical report that asks the user to create the folder by hand) and the error is answered.
  [[nodiscard]] static Expected<std::filesystem::path> defaultDirectoryURL();
  // The store file in the store directory.
  static std::filesystem::path defaultStoreURL();

  // Readies the place of the store file: a missing file is created empty, an existing file is left
  // alone, and a directory in its place is renamed aside ("<name>.moved", "<name>.moved-0", ...),
  // never removed, before the empty file is made. Errors name the path.
  [[nodiscard]] static Expected<void> prepareStoreFile(const std::filesystem::path& url);

  // Takes the model. The description names the store file of the store directory; a program
  // prepares that file (prepareStoreFile) and then loads the store.
  ApplicationDataContainer(std::string name, std::shared_ptr<const ManagedObjectModel> model,
                           std::chrono::milliseconds lockWait = defaultLockWait);
  ~ApplicationDataContainer();

  // "temporaryFiles" in the store directory; not created by the container.
  const std::filesystem::path& temporaryFolderURL() const { return temporaryFolderURL_; }
  // The store file of the container's description.
  const std::filesystem::path& URLForStore() const { return persistentStoreDescription().url; }
  // The coordinator's store; nullptr before the store is loaded.
  PersistentStore* persistentStore() const;

  // A coordinator whose store is open read-only: the one given back last, else a new one. The
  // caller owns it until it gives it back. An error when the lock cannot be had within lockWait()
  // (the pool is left as it was) or when the store cannot be opened (nothing is pooled).
  [[nodiscard]] Expected<std::shared_ptr<PersistentStoreCoordinator>> activateReadOnlyStoreCoordinator();
  // Gives a coordinator back to the pool; an error when the lock cannot be had within lockWait()
  // (the coordinator is then dropped, the pool left as it was).
  [[nodiscard]] Expected<void> deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(
      std::shared_ptr<PersistentStoreCoordinator> coordinator);

  std::chrono::milliseconds lockWait() const { return lockWait_; }
  std::timed_mutex& storeCoordinatorAccessLock() { return storeCoordinatorAccessLock_; }
  // The number of idle coordinators in the pool (takes the lock without a time limit).
  std::size_t numberOfIdleReadOnlyStoreCoordinators();

private:
  [[nodiscard]] Expected<std::unique_lock<std::timed_mutex>> lockPool(std::string_view purpose);
  [[nodiscard]] Expected<std::shared_ptr<PersistentStoreCoordinator>> makeReadOnlyStoreCoordinator() const;

  std::filesystem::path temporaryFolderURL_;
  std::chrono::milliseconds lockWait_;
  std::timed_mutex storeCoordinatorAccessLock_;
  std::vector<std::shared_ptr<PersistentStoreCoordinator>> readOnlyPersistentStoreCoordinators_unused_;
};

}  // namespace tessivane
