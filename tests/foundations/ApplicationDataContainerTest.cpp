// ApplicationDataContainer: the store in the store directory, the place of the store file, and the
// pool of read-only coordinators (last in, first out; a lock wait that fails cleanly).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <thread>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "foundations/StoreStartup.h"
#include "platform/core/ApplicationPaths.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/store/TestModel.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TestProcessDelegate;

// Reads the file in binary mode, so line endings are not translated and the text can be compared
// byte for byte with what was written. A file that cannot be opened reads as an empty string,
// which then fails any comparison with non-empty text.
std::string fileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The stream is a temporary: it replaces old content and is closed at the end of the statement, so
// the text can be read on the next line. It does not make missing folders, so the parent folder
// must exist before the call.
void writeText(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Follows the idle count from 0 to 2 and back to 1: two coordinators are made, both are given
// back, and one is taken again.
TEST(ApplicationDataContainer, PoolHandsOutTheCoordinatorGivenBackLast) {
  TestProcessDelegate delegate;
  delegate.openStore(testing::testModel());
  ApplicationDataContainer& container = *delegate.persistentDataContainer();

  // Both are taken before either is given back. With a return in between, the second call would
  // find an idle coordinator and the two could be the same.
  auto first = container.activateReadOnlyStoreCoordinator();
  auto second = container.activateReadOnlyStoreCoordinator();
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_NE(*first, *second) << "an empty pool makes a new coordinator for each reader";
  ASSERT_NE((*first)->persistentStore(), nullptr);
  EXPECT_TRUE((*first)->persistentStore()->isReadOnly());

  // The order of these two returns decides the outcome: the second coordinator goes in last, so it
  // is the one that must come out first.
  ASSERT_TRUE(container.deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(*first).has_value());
  ASSERT_TRUE(container.deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(*second).has_value());
  EXPECT_EQ(container.numberOfIdleReadOnlyStoreCoordinators(), 2u);

  auto next = container.activateReadOnlyStoreCoordinator();
  ASSERT_TRUE(next.has_value());
  // Pointer identity is compared, so a newly made coordinator for the same store would not pass.
  EXPECT_EQ(*next, *second);
  EXPECT_EQ(container.numberOfIdleReadOnlyStoreCoordinators(), 1u);
}

TEST(ApplicationDataContainer, CoordinatorWithoutAStoreIsAnErrorAndNotPooled) {
  ApplicationDataContainer container("Tessivane", testing::testModel());
  // Nothing in this test creates the file named here, and a read-only store needs one that already
  // exists.
  container.setPersistentStoreDescription({.url = ApplicationDataContainer::storeDirectory() / "missing.tessivane"});
  Expected<std::shared_ptr<PersistentStoreCoordinator>> coordinator = container.activateReadOnlyStoreCoordinator();
  ASSERT_FALSE(coordinator.has_value());
  EXPECT_THAT(coordinator.error().message(), HasSubstr("An error occurred when adding a read only store"));
  // A coordinator whose store could not be added must not stay in the pool, or a later reader
  // would be handed one that has nothing to read.
  EXPECT_EQ(container.numberOfIdleReadOnlyStoreCoordinators(), 0u);
}

// Holds the container's lock on another thread until released.
class LockHolder {
public:
  // The constructor returns only when the other thread really holds the lock, so a caller can rely
  // on the lock being taken from the next statement on.
  explicit LockHolder(std::timed_mutex& lock)
      : thread_([this, &lock] {
          // This guard lives as long as the thread function. The wait below gives up only the
          // inner mutex, so the container's lock stays held until the release.
          std::lock_guard held(lock);
          std::unique_lock state(mutex_);
          holding_ = true;
          changed_.notify_all();
          // The predicate makes the thread go back to sleep after a spurious wake-up, which would
          // otherwise free the lock too early.
          changed_.wait(state, [this] { return released_; });
        }) {
    std::unique_lock state(mutex_);
    // If the thread has set the flag before this line is reached, the predicate is already true
    // and the wait returns at once, so no notification can be missed.
    changed_.wait(state, [this] { return holding_; });
  }
  ~LockHolder() {
    {
      // The flag changes under the mutex that the waiting thread uses to check it. The inner block
      // ends before the notification, so the woken thread does not have to wait for this guard.
      std::lock_guard state(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    // After the join the container's lock is free again, and the thread no longer uses the members
    // that are about to be destroyed. Destroying a thread that is still joinable would end the
    // program.
    thread_.join();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool released_ = false;
  // Must stay the last member: members are initialised in the order of their declaration, and the
  // thread uses the mutex, the condition variable and both flags as soon as it starts.
  std::thread thread_;
};

TEST(ApplicationDataContainer, LockTimeoutAnswersAnErrorAndLeavesThePoolAlone) {
  TestProcessDelegate delegate;
  // The short time of 20 ms keeps the two calls that have to wait in vain from slowing the test
  // down.
  delegate.openStore(testing::testModel(), std::chrono::milliseconds(20));
  ApplicationDataContainer& container = *delegate.persistentDataContainer();
  auto pooled = container.activateReadOnlyStoreCoordinator();
  ASSERT_TRUE(pooled.has_value());
  ASSERT_TRUE(container.deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(*pooled).has_value());
  // Takes out the coordinator that was just given back. The pool is empty again, and the test has
  // one in hand that it can try to return while the lock is held.
  auto taken = container.activateReadOnlyStoreCoordinator();
  ASSERT_TRUE(taken.has_value());
  {
    // The lock has to be held by another thread, since trying to lock a std::timed_mutex that the
    // calling thread already owns is undefined behaviour.
    LockHolder holder(container.storeCoordinatorAccessLock());
    Expected<std::shared_ptr<PersistentStoreCoordinator>> waited = container.activateReadOnlyStoreCoordinator();
    ASSERT_FALSE(waited.has_value());
    // The code tells a wait that ran out from a store that could not be added, which is an error
    // of the same call.
    EXPECT_EQ(waited.error().code(), static_cast<std::int64_t>(Error::Code::timedOut));
    Expected<void> givenBack = container.deactivateReadOnlyStoreCoordinatorWithReadOnlyStoreCoordinator(*taken);
    ASSERT_FALSE(givenBack.has_value());
    EXPECT_EQ(givenBack.error().code(), static_cast<std::int64_t>(Error::Code::timedOut));
  }
  // Checked once the holder has gone. If the failed return had put the coordinator into the pool,
  // the count would be 1.
  EXPECT_EQ(container.numberOfIdleReadOnlyStoreCoordinators(), 0u);
}

// Takes the three states of the store's place in turn: nothing there, a file, and a folder.
TEST(ApplicationDataContainer, PreparesTheStoreFileWithoutLosingAnything) {
  testing::TemporaryFolder folder;
  fs::path store = folder.path() / "TessivaneStore.tessivane";

  ASSERT_TRUE(ApplicationDataContainer::prepareStoreFile(store).has_value());
  EXPECT_TRUE(fs::is_regular_file(store)) << "a missing file is created";
  EXPECT_EQ(fs::file_size(store), 0u);

  writeText(store, "rows");
  ASSERT_TRUE(ApplicationDataContainer::prepareStoreFile(store).has_value());
  EXPECT_EQ(fileText(store), "rows") << "an existing file is left alone";

  // A folder in the store file's place is moved aside with its content, twice.
  for (std::string_view aside : {"TessivaneStore.tessivane.moved-0", "TessivaneStore.tessivane.moved-1"}) {
    // Removes the regular file left by the step before, as a folder cannot be created where a file
    // stands. The folder moved aside in the first pass stays, so the second pass has to find the
    // next free number.
    fs::remove(store);
    fs::create_directory(store);
    // Each pass writes a different text, so the check below proves that this pass's folder is the
    // one found under the expected name.
    writeText(store / "keep.txt", aside);
    ASSERT_TRUE(ApplicationDataContainer::prepareStoreFile(store).has_value());
    EXPECT_TRUE(fs::is_regular_file(store));
    EXPECT_EQ(fileText(folder.path() / aside / "keep.txt"), aside);
  }
}

TEST(StoreStartup, ReadiesTheStackAndLoadsTheStoreOnce) {
  TestProcessDelegate delegate;  // receives the reports
  Expected<StoreStack> stack = makeStoreStack(testing::testModel());
  ASSERT_TRUE(stack.has_value()) << stack.error().message();
  ApplicationDataContainer& container = *stack->container;
  EXPECT_EQ(container.name(), "Tessivane");
  EXPECT_EQ(container.URLForStore(), ApplicationDataContainer::defaultStoreURL());
  EXPECT_TRUE(fs::is_regular_file(container.URLForStore())) << "the store file is readied";
  ASSERT_NE(stack->dataLibrary, nullptr);
  EXPECT_EQ(container.persistentStore(), nullptr) << "loaded only after the program checked the store";

  ASSERT_TRUE(loadStoreUnlessLoaded(container).has_value());
  // The address is kept to show that the second call leaves the same store in place and does not
  // load another one.
  PersistentStore* store = container.persistentStore();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(loadStoreUnlessLoaded(container).has_value());
  EXPECT_EQ(container.persistentStore(), store) << "a loaded store is kept";
  // Reports are meant for failures, so a start that goes well must leave none.
  EXPECT_TRUE(delegate.recordingSink().reports().empty());
}

TEST(StoreStartup, StoreThatCannotBeOpenedIsReportedAndAnswered) {
  TestProcessDelegate delegate;
  // Called for its effect: it makes the store folder, without which the next line could not write
  // its file.
  ASSERT_TRUE(ApplicationDataContainer::defaultDirectoryURL().has_value());
  writeText(ApplicationDataContainer::defaultStoreURL(), std::string(4096, 'x'));  // not a database
  Expected<StoreStack> stack = makeStoreStack(testing::testModel());
  // Building the stack still succeeds, because an existing file is left as it is. The bad content
  // shows only when the store is loaded.
  ASSERT_TRUE(stack.has_value()) << stack.error().message();
  EXPECT_FALSE(loadStoreUnlessLoaded(*stack->container).has_value());
  std::vector<Report> reports = delegate.recordingSink().reports();
  // One failure gives one report. The size is asserted because the lines below index into the
  // list.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].style, ReportStyle::critical);
  EXPECT_EQ(reports[0].messageText, "Fatal error when starting the application. The store could not be opened.");
  EXPECT_THAT(reports[0].informativeText, ::testing::StartsWith("Reason: "));
  EXPECT_EQ(fileText(ApplicationDataContainer::defaultStoreURL()), std::string(4096, 'x')) << "nothing overwritten";
}

TEST(ApplicationDataContainer, UnmakeableStoreDirectoryIsReportedAndAnswered) {
  TestProcessDelegate delegate;
  fs::path home = applicationDataFolder();
  // The parent folder must exist, and whatever stands in the store folder's place must go, before
  // a plain file can be written there. That file then blocks the creation of the folder.
  fs::create_directories(home);
  fs::remove_all(ApplicationDataContainer::storeDirectory());
  writeText(ApplicationDataContainer::storeDirectory(), "a file where the folder belongs");

  Expected<fs::path> directory = ApplicationDataContainer::defaultDirectoryURL();
  ASSERT_FALSE(directory.has_value());
  EXPECT_THAT(directory.error().message(), HasSubstr("Tessivane Data Library"));
  std::vector<Report> reports = delegate.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].style, ReportStyle::critical);
  EXPECT_EQ(reports[0].messageText, "Fatal Error when trying to create the folder to store the application data.");
  EXPECT_EQ(reports[0].informativeText, "Try to create a folder named \"Tessivane Data Library\" at the location \"" +
                                            home.string() + "\" manually.");
  EXPECT_EQ(fileText(ApplicationDataContainer::storeDirectory()), "a file where the folder belongs");
  // Frees the place again, so that later code using the same application folder can create its
  // store folder.
  fs::remove(ApplicationDataContainer::storeDirectory());
}

}  // namespace
}  // namespace tessivane
