// What the starters of long operations share: the progress window made on the main thread from any
// thread, and the save whose failure is left to the starter's own checks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundations/ProgressWindowOnMainThread.h"
#include "foundations/SaveContextIgnoringError.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/store/TestModel.h"

namespace tessivane {
namespace {

// Checks who makes a progress window and on which thread, then what happens to a failed save. The
// fixture installs a factory in its delegate's services that counts its calls and notes whether it
// ran on the main thread; the tests ask for a manager from the main thread, from a worker, without
// a factory and through other services. The save test stands apart and opens a store of its own.
class ProgressWindowOnMainThreadTest : public ::testing::Test {
protected:
  void SetUp() override {
    setProgressWindowFactory(delegate_.services(), [this] {
      madeOnMainThread = MainQueue::shared().isMainThread();
      ++made;
      return std::make_shared<RecordingProgressManager>();
    });
  }

  testing::TestProcessDelegate delegate_;
  // Atomic because the factory would run on the worker if the hand-over to the main thread failed,
  // while the test reads these from its own thread.
  std::atomic<bool> madeOnMainThread{false};
  std::atomic<int> made{0};
};

TEST_F(ProgressWindowOnMainThreadTest, OnTheMainThreadTheWindowIsMadeAtOnce) {
  std::shared_ptr<ProgressManager> manager = makeProgressWindowManagerOnMainThread(delegate_.services());
  ASSERT_NE(manager, nullptr);
  // The type tells the factory's manager from the one that shows nothing, which is not null
  // either.
  EXPECT_NE(dynamic_cast<RecordingProgressManager*>(manager.get()), nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(madeOnMainThread);
}

TEST_F(ProgressWindowOnMainThreadTest, AWorkerWaitsUntilTheMainThreadHasMadeIt) {
  std::shared_ptr<ProgressManager> manager;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    manager = makeProgressWindowManagerOnMainThread(delegate_.services());
    returned = true;
  });
  // The main thread has to serve its queue while the worker waits for the window. Joining at once
  // would deadlock, each thread waiting for the other; the time limit turns a hang into a failure.
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return returned.load(); }, std::chrono::seconds(10)));
  worker.join();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(madeOnMainThread);
}

TEST_F(ProgressWindowOnMainThreadTest, WithoutAFactoryAManagerThatShowsNothing) {
  setProgressWindowFactory(delegate_.services(), nullptr);
  std::shared_ptr<ProgressManager> manager = makeProgressWindowManagerOnMainThread(delegate_.services());
  ASSERT_NE(manager, nullptr);
  manager->setMaximumIndicatorValue(10);
  manager->incrementProgressbarBy(3);
  // The manager that shows nothing still keeps count: 0 and 3 make 3.
  EXPECT_EQ(manager->indicatorValue(), 3);
  EXPECT_EQ(made, 0);
}

// The factory belongs to the services it was installed in: another program's (the next test's
// delegate, say) makes managers that show nothing.
TEST_F(ProgressWindowOnMainThreadTest, AFactoryIsTheServicesOwn) {
  std::shared_ptr<ProgressManager> manager;
  {
    // The manager is kept beyond the life of the delegate whose services made it.
    testing::TestProcessDelegate other;
    manager = makeProgressWindowManagerOnMainThread(other.services());
  }
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(dynamic_cast<RecordingProgressManager*>(manager.get()), nullptr);
  EXPECT_EQ(made, 0);
  // The fixture's own factory still answers after the other delegate has come and gone.
  EXPECT_NE(dynamic_cast<RecordingProgressManager*>(makeProgressWindowManagerOnMainThread(delegate_.services()).get()),
            nullptr);
}

TEST(SaveContextIgnoringError, SavesAndDropsTheErrorOfAFailedSave) {
  testing::TestProcessDelegate delegate;
  delegate.openStore(testing::testModel());
  ManagedObjectContext& context = delegate.managedObjectContext();

  // The first call only answers a callable; the second pair of parentheses runs the save.
  saveContextIgnoringError(context)();  // nothing to save
  EXPECT_FALSE(context.hasChanges());

  auto* named = *context.insertNewObject<testing::Batch>("Batch");
  named->setName("saved");
  saveContextIgnoringError(context)();
  EXPECT_FALSE(context.hasChanges());

  (void)*context.insertNewObject<testing::Batch>("Batch");  // without its required name
  // The missing name makes this save fail, yet the call returns normally, so a caller can learn of
  // the failure only from the context.
  saveContextIgnoringError(context)();
  EXPECT_TRUE(context.hasChanges()) << "the failed save keeps the change for a later one";
}

}  // namespace
}  // namespace tessivane
