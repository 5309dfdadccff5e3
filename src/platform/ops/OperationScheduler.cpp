// OperationScheduler - adding, counting, cancelling and awaiting the operations of a queue.
#include "platform/ops/OperationScheduler.h"

#include <utility>
#include <vector>

#include <fmt/core.h>

#include "platform/ops/CompletionSignal.h"
#include "platform/ops/Operation.h"

namespace tessivane {

// Keeps a queue's operations in a map that owns them until they finish, and lets threads wait for
// that map to become empty. An added operation goes to scheduleReadyOperation() at once if it is
// ready. A queue thread then passes it to runOperation(), whose last step, forget(), drops the
// entry and signals the waiters when none is left. One mutex guards the map and the waiter list,
// and it is released before any operation is called.
OperationScheduler::~OperationScheduler() = default;

Expected<void> OperationScheduler::addOperation(std::shared_ptr<Operation> operation) {
  if (!operation) return unexpected(Error::invalidArgument("cannot add a null operation to a queue"));
  {
    std::lock_guard lock(mutex_);
    // Registered before enqueueOn(), since a waiting operation may run and be forgotten on another
    // thread before this call returns. A duplicate returns here, so the rollback below cannot drop
    // the first entry.
    if (!operations_.emplace(operation.get(), operation).second) {
      return unexpected(Error::invalidArgument("the operation has already been added to this queue"));
    }
  }
  Expected<bool> ready = operation->enqueueOn(*this);
  if (!ready) {
    forget(*operation);
    return unexpected(ready.error());
  }
  if (*ready) scheduleReadyOperation(std::move(operation));
  return {};
}

std::size_t OperationScheduler::operationCount() const {
  std::lock_guard lock(mutex_);
  return operations_.size();
}

void OperationScheduler::cancelAllOperations() {
  std::vector<std::shared_ptr<Operation>> current;
  {
    std::lock_guard lock(mutex_);
    current.reserve(operations_.size());
    for (const auto& entry : operations_) current.push_back(entry.second);
  }
  // Works on a copy because cancel() is virtual and runs without the lock; operations added after
  // the copy are not cancelled.
  for (const std::shared_ptr<Operation>& operation : current) operation->cancel();
}

Expected<void> OperationScheduler::waitUntilAllOperationsAreFinished(
    std::optional<std::chrono::milliseconds> timeout) {
  if (runsOnCurrentThread() || isRunningOwnOperation()) {
    return unexpected(Error::invalidArgument(
        "a queue's own thread or operation cannot wait for all of the queue's operations"));
  }
  CompletionSignal allFinished;
  {
    std::lock_guard lock(mutex_);
    if (operations_.empty()) return {};
    // Added under the same lock as the empty check, so forget() cannot empty the map in between
    // and leave this waiter unsignalled.
    allFinishedWaiters_.push_back(&allFinished);
  }
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timeout) deadline = std::chrono::steady_clock::now() + *timeout;
  bool done = allFinished.wait(deadline);
  std::lock_guard lock(mutex_);
  // The signal lives on this stack, so its pointer must leave the list before returning. The last
  // operation may finish just after the timeout, hence the second look at the map.
  std::erase(allFinishedWaiters_, &allFinished);
  if (done || operations_.empty()) return {};
  return unexpected(Error::timedOut(fmt::format(
      "{} operations of the queue did not finish within {} ms", operations_.size(), timeout->count())));
}

bool OperationScheduler::isRunningOwnOperation() const {
  const Operation* running = Operation::current();
  return running && running->scheduler() == this;
}

void OperationScheduler::runOperation(const std::shared_ptr<Operation>& operation) {
  if (!operation->beginExecution()) return;
  operation->execute();
  operation->finish();
  forget(*operation);
}

void OperationScheduler::forget(const Operation& operation) {
  std::shared_ptr<Operation> last;  // released outside the lock: its destructor may be long
  std::lock_guard lock(mutex_);
  auto found = operations_.find(&operation);
  if (found == operations_.end()) return;
  last = std::move(found->second);
  operations_.erase(found);
  if (!operations_.empty()) return;
  for (CompletionSignal* waiter : std::exchange(allFinishedWaiters_, {})) waiter->markDone();
}

}  // namespace tessivane
