// Operation queues: nested waits on one queue, concurrency limits, cancelling, waiting for all,
// thread reuse.
#include "platform/ops/OperationQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Gate.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/ThreadDictionary.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::Gate;
using testing::patience;

// Each level queues its children on the same queue and blocks until they have finished.
std::shared_ptr<Operation> nestedOperation(OperationQueue& queue, int levelsBelow, std::atomic<int>& leaves) {
  // The queue and the counter are captured by reference and must outlive the operation; the level
  // is copied, as this call returns before the block runs.
  return std::make_shared<BlockOperation>([&queue, levelsBelow, &leaves] {
    if (levelsBelow == 0) {
      ++leaves;
      return;
    }
    // Only the top level branches. A top operation at level 3 has two children, each followed by a
    // chain of one, so it stands for 1 + 2 + 2 + 2 = 7 operations and 2 leaves.
    int childCount = levelsBelow == 3 ? 2 : 1;
    std::vector<std::shared_ptr<Operation>> children;
    for (int child = 0; child < childCount; ++child) {
      // The recursion only builds the child; grandchildren are built when the child itself runs.
      children.push_back(nestedOperation(queue, levelsBelow - 1, leaves));
      EXPECT_TRUE(queue.addOperation(children.back()));
    }
    // The parent blocks on its worker thread here. If blocked parents kept their places under the
    // concurrency limit, waiting operations could fill the queue and leave no room for the
    // children.
    for (const auto& child : children) EXPECT_TRUE(child->waitUntilFinished(patience));
  });
}

TEST(OperationQueue, SixtyFourOperationsWaitingFourLevelsDeepOnTheDefaultQueueFinish) {
  OperationQueue& queue = OperationQueue::defaultQueue();
  EXPECT_EQ(&queue, &OperationQueue::defaultQueue());
  EXPECT_EQ(queue.maxConcurrentOperationCount(), OperationQueue::defaultMaxConcurrentOperationCount);
  std::atomic<int> leaves{0};
  std::vector<std::shared_ptr<Operation>> tops;
  for (int top = 0; top < 64; ++top) {
    tops.push_back(nestedOperation(queue, 3, leaves));
    ASSERT_TRUE(queue.addOperation(tops.back()));
  }
  // Children are added while the queue is already being waited on, but a top operation finishes
  // only after its waits, so the queue cannot run empty before the leaves are counted.
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(patience));
  EXPECT_EQ(leaves.load(), 64 * 2);
  EXPECT_TRUE(std::ranges::all_of(tops, [](const auto& top) { return top->isFinished(); }));
}

// Counts the operations that are inside their work at once.
class ConcurrencyProbe {
public:
  void enter() {
    std::lock_guard lock(mutex_);
    // The increment comes first, so the peak includes the operation that is just entering.
    highest_ = std::max(highest_, ++running_);
    changed_.notify_all();
  }
  void leave() {
    std::lock_guard lock(mutex_);
    // Leaving notifies nobody, so waitForRunning suits a count that is reached by operations
    // entering.
    --running_;
  }
  bool waitForRunning(int count) {
    std::unique_lock lock(mutex_);
    // Waits for exactly this count, not at least this count, and returns false when the time runs
    // out.
    return changed_.wait_for(lock, patience, [&] { return running_ == count; });
  }
  int highest() const {
    std::lock_guard lock(mutex_);
    return highest_;
  }

private:
  // Mutable so that the const reader highest() can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int running_ = 0;
  int highest_ = 0;
};

TEST(OperationQueue, RunsNoMoreOperationsAtOnceThanItsMaximum) {
  OperationQueue queue;
  ASSERT_TRUE(queue.setMaxConcurrentOperationCount(3));
  ConcurrencyProbe probe;
  Gate gate;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(queue.addOperation(std::make_shared<BlockOperation>([&] {
      probe.enter();
      EXPECT_TRUE(gate.pass());
      probe.leave();
    })));
  }
  // Three operations must be seen inside together before the gate opens; otherwise they could slip
  // through one by one and the peak would prove nothing.
  ASSERT_TRUE(probe.waitForRunning(3));
  // Pending operations count as well: 3 running plus 7 waiting.
  EXPECT_EQ(queue.operationCount(), 10u);
  gate.open();
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(patience));
  // Equality checks both sides: the limit was reached and never exceeded.
  EXPECT_EQ(probe.highest(), 3);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, AWaitingOperationGivesItsPlaceToTheOneItWaitsFor) {
  OperationQueue serial;
  ASSERT_TRUE(serial.setMaxConcurrentOperationCount(1));
  bool childRan = false;
  auto parent = std::make_shared<BlockOperation>([&] {
    auto child = std::make_shared<BlockOperation>([&] { childRan = true; });
    EXPECT_TRUE(serial.addOperation(child));
    // The parent holds the only place, so the child can run only if this wait gives that place up.
    EXPECT_TRUE(child->waitUntilFinished(patience));
  });
  ASSERT_TRUE(serial.addOperation(parent));
  ASSERT_TRUE(parent->waitUntilFinished(patience));
  EXPECT_TRUE(childRan);
}

TEST(OperationQueue, MaximumConcurrentCountMustBePositiveOrTheDefault) {
  struct Case {
    int count;
    bool accepted;
  };
  OperationQueue queue;
  // The accepted counts come before the rejected ones, so the last check can show that 0 and -2
  // left the earlier 1000 in place.
  for (Case c : {Case{-1, true}, Case{1, true}, Case{1000, true}, Case{0, false}, Case{-2, false}}) {
    Expected<void> result = queue.setMaxConcurrentOperationCount(c.count);
    EXPECT_EQ(result.has_value(), c.accepted) << "count " << c.count;
    if (c.accepted) {
      EXPECT_EQ(queue.maxConcurrentOperationCount(), c.count);
    } else {
      EXPECT_TRUE(result.error().is(Error::Code::invalidArgument));
    }
  }
  EXPECT_EQ(queue.maxConcurrentOperationCount(), 1000);
}

TEST(OperationQueue, CancelAllStopsPendingOperationsAndTellsTheRunningOne) {
  OperationQueue serial;
  ASSERT_TRUE(serial.setMaxConcurrentOperationCount(1));
  Gate started;
  Gate gate;
  std::atomic<bool> runningSawCancel{false};
  std::atomic<int> pendingRuns{0};
  auto running = std::make_shared<BlockOperation>();
  // The block is added after construction because it needs the operation's address, and it takes a
  // raw pointer because a shared_ptr stored in the operation's own block would keep it alive
  // forever.
  ASSERT_TRUE(running->addExecutionBlock([&, raw = running.get()] {
    started.open();
    EXPECT_TRUE(gate.pass());
    runningSawCancel = raw->isCancelled();
  }));
  ASSERT_TRUE(serial.addOperation(running));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(serial.addOperation(std::make_shared<BlockOperation>([&] { ++pendingRuns; })));
  // Makes sure the first operation is inside its block before the cancel; cancelled while pending,
  // it would skip the block and never record what it saw.
  ASSERT_TRUE(started.pass());

  serial.cancelAllOperations();
  // Opened only after the cancel, so the running operation checks its flag when it is already set.
  gate.open();
  ASSERT_TRUE(serial.waitUntilAllOperationsAreFinished(patience));
  EXPECT_TRUE(runningSawCancel);
  EXPECT_EQ(pendingRuns.load(), 0);
  EXPECT_EQ(serial.operationCount(), 0u);
}

TEST(OperationQueue, WaitingForAllOperationsTimesOutOrFailsFromItsOwnOperation) {
  OperationQueue queue;
  Gate gate;
  auto held = std::make_shared<BlockOperation>([&] { EXPECT_TRUE(gate.pass()); });
  ASSERT_TRUE(queue.addOperation(held));
  Expected<void> timedOut = queue.waitUntilAllOperationsAreFinished(std::chrono::milliseconds(20));
  ASSERT_FALSE(timedOut);
  EXPECT_TRUE(timedOut.error().is(Error::Code::timedOut));
  // Timing out gives up the wait only; the held operation stays in the queue.
  EXPECT_EQ(queue.operationCount(), 1u);

  Expected<void> fromInside;
  // The calling operation is itself one of those waited for. No timeout is passed, so without an
  // immediate error this would block for good.
  auto inside = std::make_shared<BlockOperation>([&] { fromInside = queue.waitUntilAllOperationsAreFinished(); });
  ASSERT_TRUE(queue.addOperation(inside));
  ASSERT_TRUE(inside->waitUntilFinished(patience));
  ASSERT_FALSE(fromInside);
  EXPECT_THAT(fromInside.error().message(), HasSubstr("cannot wait for all"));

  gate.open();
  EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(patience));
}

TEST(OperationQueue, ReusesIdleThreads) {
  OperationQueue queue;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(queue.addOperation(std::make_shared<BlockOperation>([] {})));
    // Waiting in every round keeps at most one operation in the queue, so a single idle thread
    // could serve them all.
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(patience));
  }
  // A thread may still be on its way back to idle when the next operation arrives, so a few
  // threads may be made; one per operation would mean that none is reused.
  EXPECT_LT(queue.threadCount(), 10u);
}

TEST(OperationQueue, WorkerThreadDictionaryIsEmptiedBetweenOperations) {
  OperationQueue serial;
  ASSERT_TRUE(serial.setMaxConcurrentOperationCount(1));
  Gate gate;
  std::thread::id firstThread;
  std::thread::id secondThread;
  bool leftoverSeen = true;
  ASSERT_TRUE(serial.addOperation(std::make_shared<BlockOperation>([&] {
    // Keeps the first operation running until the second is queued, so that its worker finds the
    // next one waiting.
    EXPECT_TRUE(gate.pass());
    firstThread = std::this_thread::get_id();
    ThreadDictionary::setValue("managedObjectContext", 42);
  })));
  ASSERT_TRUE(serial.addOperation(std::make_shared<BlockOperation>([&] {
    secondThread = std::this_thread::get_id();
    // Looks up the same type that was stored, so null means the entry is gone and not that the
    // type differs.
    leftoverSeen = ThreadDictionary::value<int>("managedObjectContext") != nullptr;
  })));
  gate.open();
  ASSERT_TRUE(serial.waitUntilAllOperationsAreFinished(patience));
  EXPECT_EQ(firstThread, secondThread) << "the second operation ran on the worker the first one left";
  EXPECT_FALSE(leftoverSeen);
}

}  // namespace
}  // namespace tessivane
