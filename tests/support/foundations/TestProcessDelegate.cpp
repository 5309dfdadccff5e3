// TestProcessDelegate - a process delegate for tests.
#include "support/foundations/TestProcessDelegate.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "foundations/ProcessAlias.h"
#include "foundations/StoreStartup.h"

namespace tessivane::testing {

TestProcessDelegate::TestProcessDelegate() : previous_(ProcessAlias::delegate()) {
  ProcessAlias::setDelegate(this);
}

TestProcessDelegate::~TestProcessDelegate() {
  ProcessAlias::setDelegate(previous_);
  container_.reset();  // contexts and objects go before the model's owner
}

namespace {

// Whether a descriptor of this process is open on store or one of its companion files.
bool hasOpenFile(const std::filesystem::path& store) {
  const std::string name = store.string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
    if (!unreadable && target.starts_with(name)) return true;  // the file, "-wal", "-shm", " (deleted)"
  }
  return false;
}

// The last connection to the previous test's store may still be closing on a worker thread that
// let go of it just after the test saw its work done. SQLite removes a store's companion files by
// name as that connection closes, so it must be closed before a new store is made at the same
// path. The wait is short: a store some test still holds on purpose is not waited for.
void waitForTheConnectionsTo(const std::filesystem::path& store) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (hasOpenFile(store) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

void TestProcessDelegate::openStore(std::shared_ptr<const ManagedObjectModel> model,
                                    std::chrono::milliseconds lockWait) {
  // A store of another model, or the store of the suite's previous test, whose last connection may
  // still be closing on another thread and removing its companion files meanwhile: a file that is
  // gone before the removal reaches it is gone as wanted.
  const std::filesystem::path directory = ApplicationDataContainer::storeDirectory();
  container_.reset();
  library_.reset();
  waitForTheConnectionsTo(directory / ApplicationDataContainer::storeFileName);
  std::error_code error;
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::filesystem::remove_all(directory, error);
    if (error != std::errc::no_such_file_or_directory) break;
  }
  ASSERT_FALSE(error) << "The store folder " << directory << " could not be removed: " << error.message();
  openStoreStack(std::move(model), lockWait);
}

void TestProcessDelegate::reopenStore(std::shared_ptr<const ManagedObjectModel> model) {
  openStoreStack(std::move(model), ApplicationDataContainer::defaultLockWait);
}

void TestProcessDelegate::openStoreStack(std::shared_ptr<const ManagedObjectModel> model,
                                         std::chrono::milliseconds lockWait) {
  Expected<StoreStack> stack = makeStoreStack(std::move(model), lockWait);
  ASSERT_TRUE(stack.has_value()) << stack.error().message();
  lendServicesToStoreOf(*stack->container);
  container_ = std::move(stack->container);
  library_ = std::move(stack->dataLibrary);
  Expected<void> loaded = loadStoreUnlessLoaded(*container_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
}

}  // namespace tessivane::testing
