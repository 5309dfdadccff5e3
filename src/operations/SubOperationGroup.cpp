// SubOperationGroup - the sub-operations of a processing operation.
#include "operations/SubOperationGroup.h"

#include <algorithm>

#include "platform/core/ResultIntent.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane {

Expected<void> SubOperationGroup::add(const std::shared_ptr<Operation>& operation) {
  if (queue_ == nullptr)
    return std::unexpected(Error::internal("Sub-operations need a queue: their operation sets its services' queue."));
  // Held from the test of cancelled_ until the operation is listed. A concurrent cancelAll
  // therefore either finds it in the list or has set the flag before the test, and no operation
  // slips between the two.
  std::lock_guard lock(mutex_);
  if (cancelled_) operation->cancel();
  if (Expected<void> added = queue_->addOperation(operation); !added) return added;
  operations_.push_back(operation);
  return {};
}

void SubOperationGroup::cancelAll() {
  std::vector<std::shared_ptr<Operation>> listed;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    listed = operations_;
  }
  // Cancelled from a copy with the mutex released, so that a cancel which leads back into the
  // group doesn't lock the mutex a second time.
  for (const std::shared_ptr<Operation>& operation : listed) operation->cancel();
}

void SubOperationGroup::removeFinished() {
  std::lock_guard lock(mutex_);
  std::erase_if(operations_, [](const std::shared_ptr<Operation>& operation) { return operation->isFinished(); });
}

std::vector<std::shared_ptr<Operation>> SubOperationGroup::operations() const {
  std::lock_guard lock(mutex_);
  return operations_;
}

std::chrono::steady_clock::time_point SubOperationGroup::now() const {
  return timing_.clock ? timing_.clock() : std::chrono::steady_clock::now();
}

std::vector<std::shared_ptr<Operation>> SubOperationGroup::waitFor(
    const std::vector<std::shared_ptr<Operation>>& operations) const {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (timing_.deadline) deadline = now() + *timing_.deadline;
  // At least one millisecond, so that a period of zero doesn't turn the wait into a busy loop.
  const std::chrono::milliseconds period = std::max(timing_.pollPeriod, std::chrono::milliseconds(1));
  std::size_t next = 0;
  // Waiting in turn costs no extra time, since the others go on running meanwhile. On leaving the
  // loop, next is the first operation not finished, or the end.
  for (; next < operations.size(); ++next) {
    const std::shared_ptr<Operation>& operation = operations[next];
    while (!operation->isFinished()) {
      // Looked at before each wait, so a deadline is noticed up to about one poll period late.
      if (deadline && now() >= *deadline) break;
      Expected<void> waited = operation->waitUntilFinished(period);
      // Only a timed-out wait is worth repeating; any other failure means it can never end.
      if (!waited && waited.error().code() != static_cast<std::int64_t>(Error::Code::timedOut)) break;
    }
    if (!operation->isFinished()) break;
  }
  std::vector<std::shared_ptr<Operation>> cancelled;
  // Operations further on may have finished while an earlier one held up the loop, so each is
  // asked again and those are neither cancelled nor answered.
  for (; next < operations.size(); ++next)
    if (!operations[next]->isFinished()) cancelled.push_back(operations[next]);
  // All are cancelled before the first is waited for, so that they wind down side by side.
  for (const std::shared_ptr<Operation>& operation : cancelled) operation->cancel();
  for (const std::shared_ptr<Operation>& operation : cancelled)
    ignoreResult(operation->waitUntilFinished(),
                 "an operation whose wait can never end is answered among the unfinished");
  return cancelled;
}

void closeProgressWindowAndCancelSubOperations(ProgressManager* progressManager, SubOperationGroup& subOperations) {
  if (progressManager != nullptr) progressManager->closeWindow();
  subOperations.cancelAll();
}

}  // namespace tessivane
