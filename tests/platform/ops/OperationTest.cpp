// Operations: main and completion, dependencies across queues, cancellation, waits and bad input.
#include "platform/ops/Operation.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/ops/WorkCancellation.h"
#include "Gate.h"
#include "Trace.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Gate;
using testing::patience;
using testing::Trace;

// Operations that write their names to a trace are run through one or more queues, and the order
// of the entries shows what waited for what. Gates hold chosen operations so that a test can
// cancel, add a dependency or time out at a known moment. The blocks refer to the test's trace and
// gates, so a test waits for its operations before those go out of scope. Names are copied into
// the blocks, which run after the helpers have returned.
std::shared_ptr<BlockOperation> recording(Trace& trace, std::string name) {
  return std::make_shared<BlockOperation>([&trace, name] { trace.add(name); });
}

// Records its name only after the gate lets it through. A failed assertion leaves just the block,
// so the operation still finishes but its name is missing from the trace.
std::shared_ptr<BlockOperation> gated(Gate& gate, Trace& trace, std::string name) {
  return std::make_shared<BlockOperation>([&gate, &trace, name] {
    ASSERT_TRUE(gate.pass());
    trace.add(name);
  });
}

// Reports two errors without throwing: the first does not stop main(), and both are kept in the
// order they were added.
class SlicedOperation : public Operation {
protected:
  void main() override {
    addError(Error::io("first slice failed"));
    addError(Error::notFound("second slice found nothing"));
  }
};

TEST(Operation, RunsMainThenCompletionAfterItCountsAsFinished) {
  OperationQueue queue;
  auto operation = std::make_shared<SlicedOperation>();
  std::atomic<bool> finishedSeenByCompletion{false};
  // A raw pointer is used because the operation owns this block; holding a shared_ptr in it would
  // form an ownership cycle.
  operation->setCompletionBlock([&, raw = operation.get()] { finishedSeenByCompletion = raw->isFinished(); });
  ASSERT_TRUE(queue.addOperation(operation));
  // Waits on the queue instead of the operation, which already counts as finished while its
  // completion block may still be running.
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(patience));

  EXPECT_TRUE(operation->isFinished());
  EXPECT_FALSE(operation->isExecuting());
  EXPECT_FALSE(operation->isCancelled());
  EXPECT_TRUE(finishedSeenByCompletion);
  std::vector<Error> errors = operation->errors();
  // Asserted, not just expected, because the lines below index into the vector.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[0].is(Error::Code::io));
  EXPECT_TRUE(errors[1].is(Error::Code::notFound));
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(Operation, DependenciesAcrossQueuesRunInOrder) {
  OperationQueue first;
  OperationQueue second;
  Gate gate;
  Trace trace;
  auto start = gated(gate, trace, "start");
  auto middle = recording(trace, "middle");
  auto end = recording(trace, "end");
  ASSERT_TRUE(middle->addDependency(start));
  ASSERT_TRUE(end->addDependency(middle));
  // The operations are added in the reverse of the expected order and over two queues, so neither
  // queue's own order could produce start, middle, end.
  ASSERT_TRUE(first.addOperation(end));
  ASSERT_TRUE(second.addOperation(middle));
  ASSERT_TRUE(first.addOperation(start));
  gate.open();
  ASSERT_TRUE(end->waitUntilFinished(patience));
  EXPECT_THAT(trace.events(), ElementsAre("start", "middle", "end"));
  // Only direct dependencies are listed; "start" is reached through "middle" and does not appear.
  EXPECT_THAT(end->dependencies(), ElementsAre(middle));
}

// A dependency added after the operation was handed to its queue, but before it started, still
// holds it back.
TEST(Operation, DependencyAddedWhileQueuedStillHoldsItBack) {
  OperationQueue serial;
  ASSERT_TRUE(serial.setMaxConcurrentOperationCount(1));
  OperationQueue other;
  Gate blockerGate;
  Gate lateGate;
  Trace trace;
  auto blocker = gated(blockerGate, trace, "blocker");
  auto queued = recording(trace, "queued");
  auto late = gated(lateGate, trace, "late");
  ASSERT_TRUE(serial.addOperation(blocker));
  ASSERT_TRUE(serial.addOperation(queued));  // ready, behind the blocker
  // The blocker occupies the only place, so this operation cannot have started and still accepts a
  // dependency.
  ASSERT_TRUE(queued->addDependency(late));
  ASSERT_TRUE(other.addOperation(late));
  blockerGate.open();
  // Once the blocker is done the place is free, and an ignored dependency would let "queued" run
  // now. The late gate opens only after this point, to give such a mistake time to show.
  ASSERT_TRUE(blocker->waitUntilFinished(patience));
  lateGate.open();
  ASSERT_TRUE(queued->waitUntilFinished(patience));
  EXPECT_THAT(trace.events(), ElementsAre("blocker", "late", "queued"));
}

// A cancelled operation skips main() and no longer waits for its own dependencies; its
// dependants and its completion block still run and see the cancellation.
TEST(Operation, CancelledOperationFinishesWithoutMainAndDependantsSeeIt) {
  struct Case {
    const char* what;
    bool cancelBeforeAdding;
  };
  for (const Case& c : {Case{"cancelled while waiting for a dependency", false},
                        Case{"cancelled before it was added", true}}) {
    SCOPED_TRACE(c.what);
    OperationQueue queue;
    Gate gate;
    Trace trace;
    auto blocker = gated(gate, trace, "blocker");
    auto cancelled = recording(trace, "cancelled main");
    auto dependant = std::make_shared<BlockOperation>(
        [&, raw = cancelled.get()] { trace.add(raw->isCancelled() ? "saw cancellation" : "saw no cancellation"); });
    cancelled->setCompletionBlock([&] { trace.add("completion"); });
    ASSERT_TRUE(cancelled->addDependency(blocker));
    ASSERT_TRUE(dependant->addDependency(cancelled));
    ASSERT_TRUE(queue.addOperation(blocker));
    ASSERT_TRUE(queue.addOperation(dependant));
    // In this case the operation enters the queue already cancelled; in the other it is queued
    // first and cancelled while the shut blocker holds it back.
    if (c.cancelBeforeAdding) cancelled->cancel();
    ASSERT_TRUE(queue.addOperation(cancelled));
    if (!c.cancelBeforeAdding) cancelled->cancel();

    ASSERT_TRUE(dependant->waitUntilFinished(patience));  // the blocker is still shut
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_FALSE(blocker->isFinished());
    gate.open();
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(patience));
    std::vector<std::string> events = trace.events();
    // The completion block and the dependant may run in either order, so the match ignores order.
    // The absence of "cancelled main" shows that main() was skipped.
    EXPECT_THAT(events, ::testing::UnorderedElementsAre("completion", "saw cancellation", "blocker"));
    // The dependant finished before the gate was opened, so its entry has to come before the
    // blocker's.
    EXPECT_LT(std::ranges::find(events, "saw cancellation"), std::ranges::find(events, "blocker"));
  }
}

// The work of a cancelled operation answers to its cancel, also where it is lent to; inside a
// suspension, where the operation cleans up after the cancel, to none, and again afterwards.
TEST(Operation, WorkCancellationFollowsTheOperationUnlessSuspended) {
  OperationQueue queue;
  Trace trace;
  // Adds two entries per call: what the calling thread sees, then what a helper thread sees when
  // the caller's cancellation is lent to it.
  auto note = [&trace](std::string_view where) {
    trace.add(std::string(where) + (WorkCancellation::isCallingThreadCancelled() ? " cancelled" : " going on"));
    // The helper holds this by reference, which works because it is joined before the lambda
    // returns.
    const WorkCancellation handedOn = WorkCancellation::ofCallingThread();
    std::thread([&trace, &handedOn, where] {
      // The loan lasts as long as this object and applies to the helper thread, which has no
      // operation of its own.
      WorkCancellation::Scope lent(handedOn);
      trace.add(std::string(where) +
                (WorkCancellation::isCallingThreadCancelled() ? " lent cancelled" : " lent going on"));
    }).join();
  };
  // Declared before it is assigned so that the block can capture the variable by reference; the
  // operation then does not own itself.
  std::shared_ptr<BlockOperation> operation;
  operation = std::make_shared<BlockOperation>([&] {
    note("before");
    // Cancelling from inside does not interrupt the block. It goes on and sees the change only by
    // asking.
    operation->cancel();
    note("after");
    {
      // Lasts until the closing brace. A handle taken meanwhile carries the suspension along, so
      // the helper reports "going on" too, and afterwards both threads see the cancel again.
      WorkCancellation::Suspension cleanUp;
      note("suspended");
    }
    note("again");
  });
  ASSERT_TRUE(queue.addOperation(operation));
  ASSERT_TRUE(operation->waitUntilFinished(patience));
  EXPECT_THAT(trace.events(),
              ElementsAre("before going on", "before lent going on", "after cancelled", "after lent cancelled",
                          "suspended going on", "suspended lent going on", "again cancelled", "again lent cancelled"));
}

TEST(Operation, WaitWithTimeoutReturnsWhenTimeoutPasses) {
  OperationQueue queue;
  Gate gate;
  Trace trace;
  auto operation = gated(gate, trace, "done");
  ASSERT_TRUE(queue.addOperation(operation));

  // The gate is still shut, so only the timeout can end this wait; the operation itself is not
  // affected and finishes later.
  Expected<void> wait = operation->waitUntilFinished(std::chrono::milliseconds(20));
  ASSERT_FALSE(wait);
  EXPECT_TRUE(wait.error().is(Error::Code::timedOut));
  EXPECT_FALSE(operation->isFinished());

  gate.open();
  // A wait without a timeout is fine here, because the operation is queued and its gate is open.
  EXPECT_TRUE(operation->waitUntilFinished());
  EXPECT_THAT(trace.events(), ElementsAre("done"));
}

TEST(Operation, ExceptionInMainBecomesAnErrorAndDependantsRun) {
  OperationQueue queue;
  Trace trace;
  // The exception must not escape the worker thread. It is turned into an internal error that
  // keeps the text, and the operation still finishes, which releases its dependant.
  auto throwing = std::make_shared<BlockOperation>([] { throw std::runtime_error("index out of range"); });
  auto dependant = recording(trace, "dependant");
  ASSERT_TRUE(dependant->addDependency(throwing));
  ASSERT_TRUE(queue.addOperation(throwing));
  ASSERT_TRUE(queue.addOperation(dependant));
  // The dependant runs only after the throwing operation has finished, so that operation's errors
  // can be read once this returns.
  ASSERT_TRUE(dependant->waitUntilFinished(patience));
  ASSERT_EQ(throwing->errors().size(), 1u);
  EXPECT_TRUE(throwing->errors()[0].is(Error::Code::internal));
  EXPECT_THAT(throwing->errors()[0].message(), HasSubstr("index out of range"));
  EXPECT_THAT(trace.events(), ElementsAre("dependant"));
}

// Checks the error code and a part of the message. The first assertion leaves this helper when the
// result is a success, so error() is not called on a result that has none; the calling test goes
// on.
void expectInvalidArgument(const Expected<void>& result, std::string_view fragment) {
  ASSERT_FALSE(result) << "expected an error mentioning \"" << fragment << '"';
  EXPECT_TRUE(result.error().is(Error::Code::invalidArgument)) << result.error().description();
  EXPECT_THAT(result.error().message(), HasSubstr(std::string(fragment)));
}

TEST(Operation, AddedTwiceIsRejectedAndRunsOnce) {
  OperationQueue queue;
  OperationQueue other;
  std::atomic<int> runs{0};
  auto operation = std::make_shared<BlockOperation>([&] { ++runs; });
  ASSERT_TRUE(queue.addOperation(operation));
  // The first operation may be pending, running or finished by now; a second add is refused in
  // each of these states, by its own queue and by another.
  expectInvalidArgument(queue.addOperation(operation), "already been added");
  expectInvalidArgument(other.addOperation(operation), "already been added");
  expectInvalidArgument(queue.addOperation(nullptr), "null");
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(patience));
  EXPECT_TRUE(other.waitUntilAllOperationsAreFinished(patience));
  EXPECT_EQ(runs.load(), 1);
  // A refused operation is not counted by the queue that refused it.
  EXPECT_EQ(other.operationCount(), 0u);
}

TEST(Operation, BadDependenciesAreRejectedAndTheRestStillRuns) {
  OperationQueue queue;
  Trace trace;
  auto a = recording(trace, "a");
  auto b = recording(trace, "b");
  auto c = recording(trace, "c");
  ASSERT_TRUE(b->addDependency(a));
  ASSERT_TRUE(c->addDependency(b));
  ASSERT_TRUE(c->addDependency(b));  // again: no effect
  // With c depending on b and b on a, this would close a loop of three, so the check has to follow
  // the chain beyond direct dependencies.
  expectInvalidArgument(a->addDependency(c), "cycle");
  expectInvalidArgument(a->addDependency(a), "itself");
  expectInvalidArgument(a->addDependency(nullptr), "nothing");
  // An operation that no shared_ptr owns cannot take dependencies.
  BlockOperation onStack;
  expectInvalidArgument(onStack.addDependency(a), "shared_ptr");

  // Added last to first, so the order a, b, c can come only from the dependencies that were
  // accepted.
  for (const auto& operation : {c, b, a}) ASSERT_TRUE(queue.addOperation(operation));
  ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(patience));
  EXPECT_THAT(trace.events(), ElementsAre("a", "b", "c"));
  // Adding b twice left a single entry.
  EXPECT_THAT(c->dependencies(), ElementsAre(b));
  // The operation has already run, so a new dependency could no longer hold it back.
  expectInvalidArgument(a->addDependency(std::make_shared<BlockOperation>()), "has started");
}

TEST(Operation, WaitsThatCouldNeverEndFailAtOnce) {
  Trace trace;
  auto neverQueued = recording(trace, "never");
  // No timeout is given: with no queue to run the operation, the call must fail at once or it
  // would hang the test.
  expectInvalidArgument(neverQueued->waitUntilFinished(), "never added to a queue");

  OperationQueue queue;
  auto self = std::make_shared<BlockOperation>();
  Expected<void> selfWait;
  // The operation waits for itself from its own block, which would never end. The result is stored
  // and checked after the operation has finished.
  ASSERT_TRUE(self->addExecutionBlock([&, raw = self.get()] { selfWait = raw->waitUntilFinished(); }));
  ASSERT_TRUE(queue.addOperation(self));
  ASSERT_TRUE(self->waitUntilFinished(patience));
  expectInvalidArgument(selfWait, "itself");
  // Blocks can be added only before the start; here the operation has already finished.
  expectInvalidArgument(self->addExecutionBlock([] {}), "started");
}

}  // namespace
}  // namespace tessivane
