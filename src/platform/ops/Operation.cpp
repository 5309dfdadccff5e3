// Operation - a unit of work with dependencies, cancellation, a completion block and errors.
#include "platform/ops/Operation.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

#include <fmt/core.h>

#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/ops/CompletionSignal.h"
#include "platform/ops/OperationScheduler.h"

namespace tessivane {
namespace {

// One lock for the whole dependency graph: dependencies cross queues, and a cycle check must see
// every operation's edges at once.
std::mutex& graphMutex() {
  static std::mutex mutex;
  return mutex;
}

std::uint64_t nextSequence = 0;  // guarded by the graph lock

thread_local const Operation* currentOperation = nullptr;

// Makes `operation` the current one on this thread for the scope, restoring the previous one
// (a main-queue operation may run the main queue's loop, which runs further operations).
class CurrentOperationScope {
public:
  explicit CurrentOperationScope(const Operation* operation) : previous_(currentOperation) {
    currentOperation = operation;
  }
  ~CurrentOperationScope() { currentOperation = previous_; }
  CurrentOperationScope(const CurrentOperationScope&) = delete;
  CurrentOperationScope& operator=(const CurrentOperationScope&) = delete;

private:
  const Operation* previous_;
};

std::string exceptionText(std::exception_ptr exception) {
  try {
    // Rethrowing gives access to the exception's type: a std::exception yields its what(), while
    // something like a thrown int yields the fixed text.
    std::rethrow_exception(std::move(exception));
  } catch (const std::exception& caught) {
    return caught.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

}  // namespace

Operation::Operation() = default;

Operation::~Operation() = default;

const Operation* Operation::current() { return currentOperation; }

OperationScheduler* Operation::scheduler() const {
  std::lock_guard lock(graphMutex());
  return scheduler_;
}

// Cancelling a waiting operation makes it ready despite unfinished dependencies, so it still
// passes through its scheduler and can finish and release its dependants. In the created state
// only the flag is set, and enqueueOn() then treats it as ready; once it is executing, the flag
// does not interrupt main().
void Operation::cancel() {
  std::shared_ptr<Operation> nowReady;
  {
    std::lock_guard lock(graphMutex());
    cancelled_.store(true);
    if (state_ == State::waiting) {
      state_ = State::ready;
      nowReady = shared_from_this();
    }
  }
  // Called after the unlock, since a scheduler may run other code, such as the main queue's
  // wake-up handler, that needs the graph lock. scheduler_ can be read here without it:
  // enqueueOn() sets it once, before the state can be waiting.
  if (nowReady) scheduler_->scheduleReadyOperation(std::move(nowReady));
}

bool Operation::isExecuting() const {
  std::lock_guard lock(graphMutex());
  return state_ == State::executing;
}

bool Operation::isFinished() const {
  std::lock_guard lock(graphMutex());
  return state_ == State::finished;
}

Expected<void> Operation::addDependency(const std::shared_ptr<Operation>& dependency) {
  if (!dependency) return unexpected(Error::invalidArgument("an operation cannot depend on nothing"));
  if (dependency.get() == this) {
    return unexpected(Error::invalidArgument("an operation cannot depend on itself"));
  }
  std::weak_ptr<Operation> self = weak_from_this();
  if (self.expired()) {
    return unexpected(Error::invalidArgument("an operation must be owned by a std::shared_ptr"));
  }
  std::lock_guard lock(graphMutex());
  if (state_ == State::executing || state_ == State::finished) {
    return unexpected(Error::invalidArgument("an operation that has started cannot gain dependencies"));
  }
  if (std::ranges::find(dependencies_, dependency) != dependencies_.end()) return {};
  // If A already depends on B, making B depend on A finds B among A's dependencies and is refused.
  if (dependency->mayStillWait() && dependency->dependsOn(*this)) {
    return unexpected(Error::invalidArgument("the dependency would close a cycle of operations"));
  }
  dependencies_.push_back(dependency);
  // A finished dependency is listed but not counted, because its finish() has already run and
  // would not count it down. The count and the dependants_ entry must be added together: finish()
  // subtracts one for each entry.
  if (dependency->state_ != State::finished) {
    ++unfinishedDependencyCount_;
    // Held weakly, as dependencies_ owns in the other direction; two strong links would keep both
    // operations alive.
    dependency->dependants_.push_back(std::move(self));
  }
  return {};
}

// An operation that has started never gains a dependency and finishes without waiting for any,
// so a path through it cannot make anyone wait for ever.
bool Operation::mayStillWait() const { return state_ != State::executing && state_ != State::finished; }

// Requires the graph lock. Walks the dependencies with an explicit stack; `visited` keeps an
// operation reached by two paths from being expanded twice.
bool Operation::dependsOn(const Operation& operation) const {
  std::vector<const Operation*> pending{this};
  std::unordered_set<const Operation*> visited{this};
  while (!pending.empty()) {
    const Operation* next = pending.back();
    pending.pop_back();
    for (const std::shared_ptr<Operation>& dependency : next->dependencies_) {
      if (dependency.get() == &operation) return true;
      if (dependency->mayStillWait() && visited.insert(dependency.get()).second) pending.push_back(dependency.get());
    }
  }
  return false;
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
  std::lock_guard lock(graphMutex());
  return dependencies_;
}

void Operation::setCompletionBlock(std::function<void()> block) {
  std::lock_guard lock(graphMutex());
  completionBlock_ = std::move(block);
}

Expected<void> Operation::waitUntilFinished(std::optional<std::chrono::milliseconds> timeout) {
  CompletionSignal finished;
  {
    // The state check and the registration share one lock, so finish() cannot run between them and
    // leave this waiter unmarked.
    std::lock_guard lock(graphMutex());
    if (state_ == State::finished) return {};
    if (Expected<void> possible = checkWaitCanEnd(); !possible) return possible;
    finishWaiters_.push_back(&finished);
  }
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timeout) deadline = std::chrono::steady_clock::now() + *timeout;
  bool done = finished.wait(deadline);
  // Needed even when the wait succeeded: finish() marks its waiters under this lock, so holding it
  // means markDone() has returned before the signal on this stack is destroyed. After a timeout,
  // the erase removes the pointer that finish() would otherwise follow.
  std::lock_guard lock(graphMutex());
  std::erase(finishWaiters_, &finished);
  // The operation may finish between the timeout and the lock, which counts as success. Without a
  // timeout the wait ends only when done, so the dereference below has a value.
  if (done || state_ == State::finished) return {};
  return unexpected(Error::timedOut(
      fmt::format("the operation did not finish within {} ms", timeout->count())));
}

Expected<void> Operation::checkWaitCanEnd() const {
  // Comes first because scheduler_, used below, is set only by enqueueOn().
  if (state_ == State::created) {
    return unexpected(Error::invalidArgument("waiting for an operation that was never added to a queue"));
  }
  if (currentOperation == this) {
    return unexpected(Error::invalidArgument("an operation cannot wait for itself to finish"));
  }
  if (scheduler_->runsOnCurrentThread()) {
    return unexpected(Error::invalidArgument(
        "waiting on the thread that runs the operation's queue would never end"));
  }
  return {};
}

void Operation::addError(Error error) {
  std::lock_guard lock(errorsMutex_);
  errors_.push_back(std::move(error));
}

std::vector<Error> Operation::errors() const {
  std::lock_guard lock(errorsMutex_);
  return errors_;
}

Expected<bool> Operation::enqueueOn(OperationScheduler& scheduler) {
  std::lock_guard lock(graphMutex());
  if (state_ != State::created) {
    return unexpected(Error::invalidArgument("the operation has already been added to a queue"));
  }
  scheduler_ = &scheduler;
  sequence_ = nextSequence++;
  // True means the operation can go to its scheduler now. On false, cancel() or the finish() of
  // its last dependency hands it over later.
  bool ready = isCancelled() || unfinishedDependencyCount_ == 0;
  state_ = ready ? State::ready : State::waiting;
  return ready;
}

bool Operation::beginExecution() {
  std::lock_guard lock(graphMutex());
  if (state_ != State::ready) fatalError("an operation was run that was not ready");
  // addDependency() still accepts a ready operation, so one scheduled with a count of 0 can arrive
  // here with 1. It returns to waiting and is scheduled again when that dependency finishes. A
  // cancelled one goes on regardless.
  if (!isCancelled() && unfinishedDependencyCount_ > 0) {
    state_ = State::waiting;
    return false;
  }
  state_ = State::executing;
  return true;
}

void Operation::execute() {
  CurrentOperationScope scope(this);
  if (!isCancelled()) runMainCatchingExceptions();
}

// An exception must not end a worker thread (and the process with it): it becomes the
// operation's error, and the operation finishes so that its dependants and waiters go on.
void Operation::runMainCatchingExceptions() {
  try {
    main();
  } catch (...) {
    std::string text = exceptionText(std::current_exception());
    logError("ops", fmt::format("an operation ended with an exception: {}", text));
    addError(Error::internal(fmt::format("the operation ended with an exception: {}", text)));
  }
}

void Operation::finish() {
  std::vector<std::shared_ptr<Operation>> nowReady;
  std::function<void()> completion;
  {
    std::lock_guard lock(graphMutex());
    state_ = State::finished;
    // Taken out so that it runs once and without the lock, and so that a block capturing its own
    // operation does not keep it alive afterwards.
    completion = std::exchange(completionBlock_, nullptr);
    for (const std::weak_ptr<Operation>& weakDependant : dependants_) {
      std::shared_ptr<Operation> dependant = weakDependant.lock();
      // With two dependencies, the first to finish takes the count from 2 to 1 and moves on; the
      // second reaches 0.
      if (!dependant || --dependant->unfinishedDependencyCount_ > 0) continue;
      // A dependant not yet queued, or already ready through cancel(), just has its count lowered;
      // scheduling it here would be too early or a second time.
      if (dependant->state_ != State::waiting) continue;
      dependant->state_ = State::ready;
      nowReady.push_back(std::move(dependant));
    }
    dependants_.clear();
    // This takes each signal's mutex, and possibly a served queue's, while the graph lock is held,
    // so no code may take the graph lock while holding one of those.
    for (CompletionSignal* waiter : std::exchange(finishWaiters_, {})) waiter->markDone();
  }
  // dependants_ follows the order of addDependency() calls; sorting restores the order of
  // queueing, so sequence 4 is scheduled before 7.
  std::ranges::sort(nowReady, {}, [](const auto& operation) { return operation->sequence_; });
  for (std::shared_ptr<Operation>& dependant : nowReady) {
    dependant->scheduler_->scheduleReadyOperation(std::move(dependant));
  }
  // Waiters and dependants have been released by now, so they may go on before the completion
  // block has run.
  if (!completion) return;
  try {
    completion();
  } catch (...) {
    // Logged but not added to errors(), which dependants may already have read.
    logError("ops", fmt::format("a completion block ended with an exception: {}",
                                exceptionText(std::current_exception())));
  }
}

}  // namespace tessivane
