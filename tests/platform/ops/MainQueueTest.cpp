// The main queue: task order, operations that depend on background work, perform-and-wait, its
// own loop, the wake-up hook for another event loop, and misuse.
#include "platform/ops/MainQueue.h"

#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Gate.h"
#include "Trace.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Gate;
using testing::patience;
using testing::Trace;

// Drives main queues from the thread that runs the tests, which has to pump the loop itself, while
// other threads post tasks, perform work or wake it. Expected order is read from a trace, and
// gates hold background work until the main thread has done its part. Several tests share one
// process-wide queue, so they run what they posted before returning; those that need an unbound or
// separately bound queue make their own.
TEST(MainQueue, RunsPostedTasksInOrderAndIdleTasksWhenNothingElseIsPending) {
  MainQueue& main = MainQueue::shared();
  ASSERT_TRUE(main.isMainThread());
  Trace trace;
  main.postWhenIdle([&] { trace.add("idle 1"); });
  main.post([&] {
    trace.add("a");
    main.post([&] { trace.add("c (posted by a)"); });
  });
  main.postWhenIdle([&] {
    trace.add("idle 2");
    // Work posted by an idle task goes ahead of the idle tasks still waiting, so "d" lands between
    // "idle 2" and "idle 3".
    main.post([&] { trace.add("d (posted by idle 2)"); });
  });
  main.post([&] { trace.add("b"); });
  main.postWhenIdle([&] { trace.add("idle 3"); });
  // The tasks capture locals by reference, so the test must not return before the seventh event:
  // three idle, two posted and two posted from within tasks.
  ASSERT_TRUE(main.runUntil([&] { return trace.events().size() == 7; }, patience));
  EXPECT_THAT(trace.events(),
              ElementsAre("a", "b", "c (posted by a)", "idle 1", "idle 2", "d (posted by idle 2)", "idle 3"));
}

TEST(MainQueue, BlockOperationsThatDependOnBackgroundWorkRunAfterItInOrder) {
  MainQueue& main = MainQueue::shared();
  OperationQueue& background = OperationQueue::defaultQueue();
  Gate gate;
  Trace trace;
  auto work = std::make_shared<BlockOperation>([&] {
    // The gate is opened only by the task posted to the main queue, which fixes "posted task" as
    // the first event although the worker may start earlier.
    EXPECT_TRUE(gate.pass());
    trace.add("background");
  });
  std::vector<std::shared_ptr<Operation>> completions;
  std::atomic<bool> allOnMainThread{true};
  for (const char* name : {"completion 1", "completion 2", "completion 3"}) {
    // The name is captured by value because the loop variable is gone by the time the operation
    // runs.
    auto completion = std::make_shared<BlockOperation>([&, name] {
      if (!main.isMainThread()) allOnMainThread = false;
      trace.add(name);
    });
    ASSERT_TRUE(completion->addDependency(work));
    // The completions enter the main queue before the work they depend on has been queued at all,
    // so it is the dependency that holds them back.
    ASSERT_TRUE(main.addOperation(completion));
    completions.push_back(completion);
  }
  ASSERT_TRUE(background.addOperation(work));
  main.post([&] {
    trace.add("posted task");
    gate.open();
  });
  // Waiting for the last completion is enough, since the three are expected to run in the order
  // they were added.
  ASSERT_TRUE(main.runUntil([&] { return completions.back()->isFinished(); }, patience));
  EXPECT_THAT(trace.events(), ElementsAre("posted task", "background", "completion 1", "completion 2", "completion 3"));
  EXPECT_TRUE(allOnMainThread);
  EXPECT_EQ(main.operationCount(), 0u);
}

TEST(MainQueue, PerformAndWaitRunsInlineOnTheMainThreadAndWaitsElsewhere) {
  MainQueue& main = MainQueue::shared();
  bool ranInline = false;
  // The caller is the thread that would have to run the task, so queuing it and blocking would
  // never return; it has to run inline.
  ASSERT_TRUE(main.performAndWait([&] { ranInline = true; }));
  EXPECT_TRUE(ranInline);

  std::thread::id performedOn;
  bool resultVisibleToWorker = false;
  auto worker = std::make_shared<BlockOperation>([&] {
    int answer = 0;
    // This blocks the worker until the main thread has run the task, which happens inside the
    // runUntil below. The plain int is then read without a lock, so the return must also make the
    // write visible here.
    EXPECT_TRUE(main.performAndWait([&] {
      performedOn = std::this_thread::get_id();
      answer = 42;
    }));
    resultVisibleToWorker = answer == 42;
  });
  ASSERT_TRUE(OperationQueue::defaultQueue().addOperation(worker));
  ASSERT_TRUE(main.runUntil([&] { return worker->isFinished(); }, patience));
  EXPECT_EQ(performedOn, std::this_thread::get_id());
  EXPECT_TRUE(resultVisibleToWorker);
}

TEST(MainQueue, PerformAndWaitFailsWhenNoThreadRunsTheQueue) {
  MainQueue unbound;
  Expected<void> result;
  bool ran = false;
  // The queue was never bound to a thread, so the call has to report an error instead of waiting
  // for a loop that nobody runs. The join makes the plain result and flag readable afterwards.
  std::thread([&] { result = unbound.performAndWait([&] { ran = true; }); }).join();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is(Error::Code::invalidArgument));
  EXPECT_FALSE(ran);
}

// No task arrives and nothing polls: only wakeUp() can end the wait.
TEST(MainQueue, ServeUntilIsWokenByTheThreadThatMakesItsConditionHold) {
  MainQueue& main = MainQueue::shared();
  EXPECT_EQ(MainQueue::boundToCurrentThread(), &main);
  std::atomic<bool> done{false};
  std::thread other([&] {
    // The flag must be set before the wake-up: in the other order the loop could recheck, find it
    // still false and go back to sleep with no further wake-up coming.
    done = true;
    main.wakeUp();
  });
  EXPECT_TRUE(main.serveUntil([&] { return done.load(); }, std::nullopt));
  other.join();
  // With a deadline that has already passed and a condition that never holds, the call returns
  // false.
  EXPECT_FALSE(main.serveUntil([] { return false; }, std::chrono::steady_clock::now()));
}

TEST(MainQueue, OnlyTheThreadsThatRunAMainQueueHaveOne) {
  // Starts as a non-null pointer so that the null seen later must have been stored by the worker.
  MainQueue* seenByWorker = &MainQueue::shared();
  std::thread([&] { seenByWorker = MainQueue::boundToCurrentThread(); }).join();
  EXPECT_EQ(seenByWorker, nullptr);
  {
    // A thread can have more than one queue bound; the latest one is reported, and when it is
    // destroyed at the end of this block the shared queue is reported again.
    MainQueue local;
    local.bindToCurrentThread();
    EXPECT_EQ(MainQueue::boundToCurrentThread(), &local) << "the queue bound last";
  }
  EXPECT_EQ(MainQueue::boundToCurrentThread(), &MainQueue::shared());
}

// The operation waits for the main thread, which waits for the operation.
TEST(MainQueue, MainThreadWaitsForOperationsThatWaitForItWhileRunningItsQueue) {
  MainQueue& main = MainQueue::shared();
  OperationQueue workers;
  int ranOnMain = 0;
  auto callsMain = [&] { EXPECT_TRUE(main.performAndWait([&] { ranOnMain += main.isMainThread() ? 1 : 0; })); };
  auto single = std::make_shared<BlockOperation>(callsMain);
  ASSERT_TRUE(workers.addOperation(single));
  // No runUntil is called here: the wait itself has to run the main queue's tasks, or the worker's
  // performAndWait and this wait would block each other.
  ASSERT_TRUE(single->waitUntilFinished());
  ASSERT_TRUE(workers.addOperation(std::make_shared<BlockOperation>(callsMain)));
  // The same holds for waiting on a whole queue. Each of the two operations adds 1 only if its
  // task ran on the main thread, giving 2.
  ASSERT_TRUE(workers.waitUntilAllOperationsAreFinished());
  EXPECT_EQ(ranOnMain, 2);
}

TEST(MainQueue, RunUntilReturnsWhenTheTimeoutPasses) {
  EXPECT_FALSE(MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(20),
                                            std::chrono::milliseconds(5)));
}

// The main thread runs the main queue's operations, so waiting there for one would never end.
TEST(MainQueue, WaitingOnTheMainThreadForItsOwnOperationsFails) {
  MainQueue& main = MainQueue::shared();
  auto operation = std::make_shared<BlockOperation>([] {});
  // The operation stays pending, because nothing pumps the main queue until the end of the test.
  ASSERT_TRUE(main.addOperation(operation));
  Expected<void> single = operation->waitUntilFinished();
  ASSERT_FALSE(single);
  EXPECT_THAT(single.error().message(), HasSubstr("never end"));
  Expected<void> all = main.waitUntilAllOperationsAreFinished();
  ASSERT_FALSE(all);
  EXPECT_TRUE(all.error().is(Error::Code::invalidArgument));
  // Runs the operation after all, so that it is not left on the shared queue for later tests.
  ASSERT_TRUE(main.runUntil([&] { return operation->isFinished(); }, patience));
}

TEST(MainQueue, AnotherEventLoopIsWokenAndRunsThePendingTasks) {
  MainQueue queue;
  queue.bindToCurrentThread();
  std::atomic<int> wakeUps{0};
  queue.setWakeUpHandler([&] { ++wakeUps; });
  Trace trace;
  std::thread([&] {
    queue.post([&] {
      trace.add("soon");
      queue.post([&] { trace.add("posted while running"); });
    });
    queue.postWhenIdle([&] { trace.add("idle"); });
  }).join();
  // One wake-up for the soon post and one for the idle post; neither task has run yet.
  EXPECT_EQ(wakeUps.load(), 2);

  // This pass runs "soon", which posts another task while running. That task is left for the next
  // pass, and because it is pending the idle task is held back too, so the count is 1.
  EXPECT_EQ(queue.runPendingTasks(), 1u) << "the idle task waits while another task is pending";
  EXPECT_THAT(trace.events(), ElementsAre("soon"));
  EXPECT_EQ(queue.runPendingTasks(), 2u);
  EXPECT_THAT(trace.events(), ElementsAre("soon", "posted while running", "idle"));
  EXPECT_EQ(queue.runPendingTasks(), 0u);
  // The third wake-up came from the post made inside "soon"; an idle task becoming due adds none.
  EXPECT_EQ(wakeUps.load(), 3);
}

TEST(MainQueueDeathTest, RunningTheLoopOffItsThreadOrRebindingEndsTheProcess) {
  // This style runs the death test in a freshly started child process instead of only forking,
  // which matters when other threads may already exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MainQueue& main = MainQueue::shared();
  // The condition is true from the start, so only the thread check can end the process here.
  EXPECT_DEATH(std::thread([&] { (void)main.runUntil([] { return true; }, patience); }).join(),
               "runUntil called off the main queue's thread");
  EXPECT_DEATH(std::thread([&] { main.bindToCurrentThread(); }).join(), "already bound to another thread");
}

}  // namespace
}  // namespace tessivane
