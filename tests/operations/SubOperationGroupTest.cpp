// The sub-operations of a processing operation: cancelled together with it, waited for on their
// completion, and cancelled at a deadline reached on an injected clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "operations/SubOperationGroup.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/operations/ManualSubOperationClock.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Checks how a group keeps the operations it puts on a queue, waits for them and cancels them. An
// operation enters through add, which needs a queue set before. waitFor blocks until the given
// operations have finished and returns those it had to cancel at the deadline, so an empty answer
// means that none was late. Finished operations stay in the group until removeFinished. Where the
// order of events matters, a promise holds a running operation in place and a manual clock moves
// the deadline.
TEST(SubOperationGroupTest, AWaitEndsWhenAllHaveFinished) {
  OperationQueue queue;
  SubOperationGroup group(SubOperationTiming{1ms, 120s, {}});
  group.setQueue(&queue);
  std::atomic<int> ran = 0;
  std::vector<std::shared_ptr<Operation>> operations;
  for (int i = 0; i < 4; ++i) {
    operations.push_back(std::make_shared<BlockOperation>([&] { ++ran; }));
    ASSERT_TRUE(group.add(operations.back()).has_value());
  }
  EXPECT_TRUE(group.waitFor(operations).empty());
  EXPECT_EQ(ran, 4);
  EXPECT_EQ(group.operations().size(), 4u);
  group.removeFinished();
  EXPECT_TRUE(group.operations().empty());
}

TEST(SubOperationGroupTest, AtTheDeadlineTheUnfinishedAreCancelledAndWaitedFor) {
  OperationQueue queue;
  ASSERT_TRUE(queue.setMaxConcurrentOperationCount(1).has_value());
  testing::ManualSubOperationClock manual;
  SubOperationGroup group(SubOperationTiming{1ms, 120s, manual.clock()});
  group.setQueue(&queue);

  std::atomic<bool> finishedFirst = false;
  auto first = std::make_shared<BlockOperation>([&] { finishedFirst = true; });
  ASSERT_TRUE(group.add(first).has_value());
  // Finished before the wait begins, so the deadline has to leave it alone and late is the one
  // operation returned.
  ASSERT_TRUE(first->waitUntilFinished(120s).has_value());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto blocker = std::make_shared<BlockOperation>([released] { released.wait(); });
  ASSERT_TRUE(queue.addOperation(blocker).has_value());  // holds the queue's only place
  std::atomic<bool> ranLate = false;
  auto late = std::make_shared<BlockOperation>([&] { ranLate = true; });
  ASSERT_TRUE(group.add(late).has_value());

  // waitFor blocks, so it runs on another thread while this one moves the clock.
  std::future<std::vector<std::shared_ptr<Operation>>> waited = std::async(std::launch::async, [&] {
    return group.waitFor({first, late});
  });
  while (manual.reads == 0) std::this_thread::yield();
  EXPECT_EQ(waited.wait_for(20ms), std::future_status::timeout) << "before the deadline the wait goes on";
  // Moved only once the wait has read the clock, so that its start lies before the jump and 121 s
  // exceeds the limit of 120 s.
  manual.offset = std::chrono::steady_clock::duration(121s);
  while (!late->isCancelled()) std::this_thread::yield();
  // Comes after late is cancelled: freed sooner, the queue's one place could let it run.
  release.set_value();
  const std::vector<std::shared_ptr<Operation>> cancelled = waited.get();
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled.front(), late);
  EXPECT_TRUE(late->isFinished());
  EXPECT_FALSE(ranLate) << "cancelled before it started";
  EXPECT_TRUE(finishedFirst);
}

// Records whether the progress window was still shown when it was cancelled.
class WindowWatchingOperation final : public Operation {
public:
  WindowWatchingOperation(const ProgressManager& progress, std::shared_future<void> released)
      : progress_(progress), released_(std::move(released)) {}
  void cancel() override {
    // Read before the base class cancels, so that it holds the state at the moment the cancel
    // arrives.
    windowShownAtCancel = progress_.state().visible;
    Operation::cancel();
  }
  // Starts as true, so that the test's check for false also fails when cancel was never called.
  std::atomic<bool> windowShownAtCancel = true;

protected:
  // Takes no notice of a cancel, so a started operation keeps running until the promise is
  // fulfilled.
  void main() override { released_.wait(); }

private:
  const ProgressManager& progress_;
  std::shared_future<void> released_;
};

TEST(SubOperationGroupTest, CancellingClosesTheProgressWindowFirstAndCancelsLaterSubOperationsToo) {
  OperationQueue queue;
  SubOperationGroup group;
  group.setQueue(&queue);
  RecordingProgressManager progress;
  progress.showWindow();
  std::promise<void> release;
  auto running = std::make_shared<WindowWatchingOperation>(progress, release.get_future().share());
  ASSERT_TRUE(group.add(running).has_value());

  closeProgressWindowAndCancelSubOperations(&progress, group);
  EXPECT_FALSE(progress.state().visible);
  EXPECT_TRUE(running->isCancelled());
  EXPECT_FALSE(running->windowShownAtCancel) << "the window closes before the sub-operations are cancelled";

  std::atomic<bool> ranLater = false;
  auto later = std::make_shared<BlockOperation>([&] { ranLater = true; });
  // add still succeeds after a cancel; the operation is taken in and is already cancelled when the
  // call returns.
  ASSERT_TRUE(group.add(later).has_value());
  EXPECT_TRUE(later->isCancelled()) << "added after the cancel";
  // Has to come before waitFor, since a started running cannot end until then.
  release.set_value();
  // Both were cancelled, but not by the wait's deadline, so the answer is empty.
  EXPECT_TRUE(group.waitFor({running, later}).empty());
  EXPECT_FALSE(ranLater);
  closeProgressWindowAndCancelSubOperations(nullptr, group);  // without a window
}

// The queue comes from the operation's services: a group given none queues nothing, not even on the
// queue of a delegate the process has installed.
TEST(SubOperationGroupTest, AGroupWithoutAQueueRefusesToQueue) {
  testing::TestProcessDelegate delegate;
  SubOperationGroup group;
  std::atomic<bool> ran = false;
  auto operation = std::make_shared<BlockOperation>([&] { ran = true; });
  const Expected<void> added = group.add(operation);
  ASSERT_FALSE(added.has_value());
  EXPECT_TRUE(added.error().is(Error::Code::internal)) << added.error().description();
  // A refused operation is not kept in the group, so a later wait or cancel of the group does not
  // meet it.
  EXPECT_TRUE(group.operations().empty());
  EXPECT_FALSE(operation->isExecuting() || operation->isFinished());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tessivane
