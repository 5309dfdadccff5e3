// ApplicationDataContainer - the store stack of every program and its pool of read-only coordinators.
#include "foundations/ApplicationDataContainer.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>

#include "foundations/LogCategory.h"
#include "foundations/ProcessReportSink.h"
#include "platform/core/ApplicationPaths.h"
#include "platform/core/Log.h"

namespace tessivane {
namespace {

// Works out where the shared store lives, readies its folder and file, and lends out read-only
// coordinators on it. The path functions and prepareStoreFile are static and need no container, so
// a program can ready the disk before it loads the store. Readers take a coordinator with
// activateReadOnlyStoreCoordinator, which reuses an idle one or opens a new one from the
// container's description, and hand it back afterwards. The vector of idle coordinators is the
// state these readers share, and lockPool guards both taking and returning.
Error folderCreationError(const std::filesystem::path& folder, const std::error_code& cause) {
  return Error::io(fmt::format(
      "Fatal Error when trying to create the folder to store the application data. "
      "Try to create a folder named \"{}\" at the location \"{}\" manually. ({}: {})",
      ApplicationDataContainer::libraryFolderName, folder.parent_path().string(), folder.string(), cause.message()));
}

void reportFolderCreationFailure(const std::filesystem::path& folder) {
  Report report;
  report.style = ReportStyle::critical;
  report.messageText = "Fatal Error when trying to create the folder to store the application data.";
  report.informativeText = fmt::format("Try to create a folder named \"{}\" at the location \"{}\" manually.",
                                       ApplicationDataContainer::libraryFolderName, folder.parent_path().string());
  processReportSink().report(report);
}

// The first of "<path>.moved-0", "<path>.moved-1", ... that names nothing.
std::filesystem::path freeAsideName(const std::filesystem::path& path) {
  for (long counter = 0;; ++counter) {
    std::filesystem::path candidate = path;
    candidate += fmt::format(".moved-{}", counter);
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link also counts as a taken name and the
    // rename cannot replace it. With .moved-0 and .moved-1 present, the answer is .moved-2.
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored))) return candidate;
  }
}

Expected<void> moveDirectoryAside(const std::filesystem::path& url) {
  std::filesystem::path aside = freeAsideName(url);
  std::error_code error;
  std::filesystem::rename(url, aside, error);
  if (error)
    return unexpected(
        Error::io(fmt::format("{}: a folder stands where the store file belongs and cannot be moved "
                              "aside to {}: {}",
                              url.string(), aside.string(), error.message())));
  logWarning(foundationsLogCategory,
             fmt::format("A folder stood where the store file belongs; moved it to {}", aside.string()));
  return {};
}

Expected<void> createEmptyFile(const std::filesystem::path& url) {
  // Append mode creates a missing file but does not truncate one, so content that another process
  // wrote since the check in prepareStoreFile survives.
  std::ofstream file(url, std::ios::binary | std::ios::app);
  if (!file) return unexpected(Error::io(fmt::format("{}: cannot create the store file", url.string())));
  return {};
}

}  // namespace

std::filesystem::path ApplicationDataContainer::storeDirectory() {
  return applicationDataFolder() / libraryFolderName;
}

Expected<std::filesystem::path> ApplicationDataContainer::defaultDirectoryURL() {
  std::filesystem::path folder = storeDirectory();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A clear error code alone does not prove that a folder stands there, so the path is checked
  // again. Whatever is_directory reported, a negative answer ends as not_a_directory, which gives
  // the message below a cause.
  if (!error && !std::filesystem::is_directory(folder, error)) error = std::make_error_code(std::errc::not_a_directory);
  if (!error) return folder;
  reportFolderCreationFailure(folder);
  return unexpected(folderCreationError(folder, error));
}

std::filesystem::path ApplicationDataContainer::defaultStoreURL() {
  return storeDirectory() / storeFileName;
}

Expected<void> ApplicationDataContainer::prepareStoreFile(const std::filesystem::path& url) {
  std::error_code error;
  // The link itself is examined, not its target: a link in the store file's place, even one to a
  // directory, counts as existing and is left alone. Only a real directory is moved.
  std::filesystem::file_status status = std::filesystem::symlink_status(url, error);
  if (std::filesystem::is_directory(status)) {
    Expected<void> moved = moveDirectoryAside(url);
    if (!moved) return moved;
  } else if (std::filesystem::exists(status)) {
    return {};
  }
  return createEmptyFile(url);
}

ApplicationDataContainer::ApplicationDataContainer(std::string name, std::shared_ptr<const ManagedObjectModel> model,
                                                   std::chrono::milliseconds lockWait)
    : PersistentContainer(std::move(name), std::move(model)),
      temporaryFolderURL_(storeDirectory() / temporaryFolderName),
      lockWait_(lockWait) {
  // This only records which file to open; the constructor touches nothing on disk.
  setPersistentStoreDescription({.url = defaultStoreURL()});
}

ApplicationDataContainer::~ApplicationDataContainer() = default;

PersistentStore* ApplicationDataContainer::persistentStore() const {
  return persistentStoreCoordinator()->persistentStore();
}

// The lock travels to the caller inside the Expected and is held until that object is destroyed,
// so its scope decides how long the pool is blocked. The mutex is not recursive: a thread that
// already holds storeCoordinatorAccessLock() must not call this.
Expected<std::unique_lock<std::timed_mutex>> ApplicationDataContainer::lockPool(std::string_view purpose) {
  std::unique_lock lock(storeCoordinatorAccessLock_, lockWait_);
  if (!lock.owns_lock())
    return unexpected(
        Error::timedOut(fmt::format("The pool of read-only store coordinators was not free within {} ms "
                                    "({})",
                                    lockWait_.count(), purpose)));
  return lock;
}

Expected<std::shared_ptr<PersistentStoreCoordinator>> ApplicationDataContainer::makeReadOnlyStoreCoordinator() const {
  auto coordinator = std::make_shared<PersistentStoreCoordinator>(persistentStoreCoordinator()->sharedModel());
  // The objects read through it work with what the program lent the container's store.
  coordinator->setLentServices(persistentStoreCoordinator()->lentServices());
  // A copy is changed here, so the container's own description keeps its access mode.
  PersistentStoreDescription description = persistentStoreDescription();
  description.readOnly = true;
  Expected<PersistentStore*> store = coordinator->addPersistentStore(description);
  if (!store) {
    logError(foundationsLogCategory,
             fmt::format("An error occurred when adding a read only store. Reason: {}", store.error().message()));
    return unexpected(store.error().withContext("An error occurred when adding a read only store"));
  }
  return coordinator;
}

// The most recently returned coordinator goes out first: after A and then B come back, the next
// caller gets B. It is moved out of the vector, so the pool keeps no reference while a reader uses
// it. The inner block ends the lock before a new store is opened.
Expected<std::shared_ptr<PersistentStoreCoordinator>> ApplicationDataContainer::activateReadOnlyStoreCoordinator() {
  {
    Expected<std::unique_lock<std::timed_mutex>> lock = lockPool("taking a coordinator");
    if (!lock) return unexpected(lock.error());
    if (!readOnlyPersistentStoreCoordinators_unused_.empty()) {
      std::shared_ptr<PersistentStoreCoordinator> coordinator =
          std::move(readOnlyPersistentStoreCoordinators_unused_.back());
      readOnlyPersistentStoreCoordinators_unused_.pop_back();
      return coordinator;
    }
  }
  // Opening a store takes a while; readers starting together open theirs side by side rather than
  // queueing on the pool's lock (and timing out on it).
  return makeReadOnlyStoreCoordinator();
}

// The caller must stop using its own copies once this succeeds, because the next activation may
// hand the same coordinator to another thread. The pool has no size limit: three readers that
// started together on an empty pool leave three idle coordinators behind.
Expected<void> ApplicationDataContainer::deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(
    std::shared_ptr<PersistentStoreCoordinator> coordinator) {
  // Null is accepted as nothing to return, which also keeps null out of the pool, where activation
  // would hand it on as a success.
  if (!coordinator) return {};
  Expected<std::unique_lock<std::timed_mutex>> lock = lockPool("giving a coordinator back");
  if (!lock) return unexpected(lock.error());
  readOnlyPersistentStoreCoordinators_unused_.push_back(std::move(coordinator));
  return {};
}

// The count may be outdated as soon as the lock is released, so it cannot promise that the next
// activation finds an idle coordinator.
std::size_t ApplicationDataContainer::numberOfIdleReadOnlyStoreCoordinators() {
  std::lock_guard lock(storeCoordinatorAccessLock_);
  return readOnlyPersistentStoreCoordinators_unused_.size();
}

}  // namespace tessivane
