// Tests of the main queue run by Qt's event loop: order, yielding to other events, idle tasks,
// waits from workers, and a driver that goes away.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

#include "platform/ops/MainQueue.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/ui/MainQueueDriver.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

class MainQueueDriverTest : public ::testing::Test {
protected:
  // Binding happens before a test's body starts, so the thread that runs the test is the one that
  // later spins the event loop and runs the tasks.
  MainQueueDriverTest() { queue.bindToCurrentThread(); }

  // Each driver is a local of a test's body and the queue a member of the fixture, so the driver
  // is gone before the queue it was given.
  MainQueue queue;
  // It has no lock: tasks append to it on the GUI thread, and the test body reads it on that same
  // thread.
  std::vector<std::string> ran;
};

TEST_F(MainQueueDriverTest, TasksFromWorkersRunOnTheGuiThreadInOrder) {
  MainQueueDriver driver(queue);
  std::atomic<int> wrongThread{0};
  const std::thread::id guiThread = std::this_thread::get_id();
  std::thread worker([&] {
    for (int index = 0; index < 100; ++index) {
      // index is captured by value because the loop has moved on, or ended, by the time the task
      // runs.
      queue.post([&, index] {
        if (std::this_thread::get_id() != guiThread) ++wrongThread;
        ran.push_back(std::to_string(index));
      });
    }
  });
  // After the join all 100 posts are in the queue, so the wait below covers only their running.
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 100; }, testing::guiWaitLimitMs));
  EXPECT_EQ(wrongThread.load(), 0);
  for (int index = 0; index < 100; ++index) EXPECT_EQ(ran[index], std::to_string(index));
}

TEST_F(MainQueueDriverTest, ARunPastItsBudgetLetsWaitingEventsThrough) {
  // A budget of zero is used up by the first task, so the run stops after "a" and goes on in a
  // later turn of the event loop.
  MainQueueDriver driver(queue, std::chrono::nanoseconds(0));
  for (const char* name : {"a", "b", "c"}) queue.post([this, name] { ran.push_back(name); });
  // This event is queued after the run that the first post asked for and before the run that
  // continues it, hence its place between "a" and "b".
  QMetaObject::invokeMethod(&driver, [this] { ran.push_back("event"); }, Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }, testing::guiWaitLimitMs));
  EXPECT_THAT(ran, ElementsAre("a", "event", "b", "c"));
}

TEST_F(MainQueueDriverTest, IdleTasksWaitForOrdinaryTasks) {
  MainQueueDriver driver(queue);
  queue.postWhenIdle([this] { ran.push_back("idle"); });
  // The nested post reaches the queue while the idle task is already waiting, and must still go
  // ahead of it.
  queue.post([this] {
    ran.push_back("first");
    queue.post([this] { ran.push_back("posted by first"); });
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, testing::guiWaitLimitMs));
  EXPECT_THAT(ran, ElementsAre("first", "posted by first", "idle"));
}

TEST_F(MainQueueDriverTest, IdleTasksRunWhenNothingElseArrives) {
  MainQueueDriver driver(queue);
  std::thread worker([&] { queue.postWhenIdle([this] { ran.push_back("idle"); }); });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.empty(); }, testing::guiWaitLimitMs));
  EXPECT_THAT(ran, ElementsAre("idle"));
}

TEST_F(MainQueueDriverTest, AWorkerWaitingForTheGuiThreadIsServed) {
  MainQueueDriver driver(queue);
  std::atomic<bool> answered{false};
  std::thread worker([&] {
    Expected<void> waited = queue.performAndWait([this] { ran.push_back("on the gui thread"); });
    answered = waited.has_value();
  });
  // The join has to follow this wait: the worker is blocked until the GUI thread runs its task,
  // and joining first would keep this thread out of the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, testing::guiWaitLimitMs));
  worker.join();
  EXPECT_THAT(ran, ElementsAre("on the gui thread"));
}

TEST_F(MainQueueDriverTest, TasksPostedBeforeTheDriverRunOnceItExists) {
  queue.post([this] { ran.push_back("early"); });
  MainQueueDriver driver(queue);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.empty(); }, testing::guiWaitLimitMs));
  EXPECT_THAT(ran, ElementsAre("early"));
}

TEST_F(MainQueueDriverTest, TasksLeftByAGoneDriverStayInTheQueue) {
  {
    MainQueueDriver driver(queue);
    queue.post([this] { ran.push_back("left"); });
  }
  QCoreApplication::processEvents();  // the gone driver's queued run must not arrive
  EXPECT_TRUE(ran.empty());
  queue.post([this] { ran.push_back("after"); });  // no handler: nothing is woken
  // Run by hand, the queue reports both tasks, the one left behind and the one posted since.
  EXPECT_EQ(queue.runPendingTasks(), 2u);
  EXPECT_THAT(ran, ElementsAre("left", "after"));
}

}  // namespace
}  // namespace tessivane
