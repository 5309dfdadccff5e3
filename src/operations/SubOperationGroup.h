// SubOperationGroup - the sub-operations (slices, batches) that a processing operation started and
// has not yet removed: where they are queued, how long the operation waits for them, and their
// cancellation together with the operation.
//
// The operation waits on its sub-operations' completion, not by sleeping: the poll period is only
// the longest delay before a passed deadline is noticed. At a deadline the unfinished ones are
// cancelled and then still waited for (each ends its current step), so that none outlives the
// context or the operation it works for. Clock and queue can be injected, so that tests reach a
// deadline without waiting for it.
//
// Thread-safe: cancelAll() may come from any thread while the operation adds or removes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class Operation;
class OperationQueue;
class ProgressManager;

struct SubOperationTiming {
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  std::chrono::milliseconds pollPeriod{1000};
  // How long after a wait begins the unfinished sub-operations are cancelled; none: no limit.
  std::optional<std::chrono::milliseconds> deadline;
  Clock clock;  // std::chrono::steady_clock::now when empty
};

class SubOperationGroup {
public:
  explicit SubOperationGroup(SubOperationTiming timing = {}) : timing_(std::move(timing)) {}

  // Where the sub-operations run: the default queue of the services their operation was made with.
  // Requires: set before the first add; queue outlives the group. Without one, add answers an error.
  void setQueue(OperationQueue* queue) { queue_ = queue; }
  void setTiming(SubOperationTiming timing) { timing_ = std::move(timing); }
  const SubOperationTiming& timing() const { return timing_; }

  // Lists and queues the operation; once cancelAll() has been called it is cancelled before it is
  // queued. An error, and nothing listed, when it cannot be queued.
  [[nodiscard]] Expected<void> add(const std::shared_ptr<Operation>& operation);
  // Cancels every listed sub-operation and every one added later.
  void cancelAll();
  void removeFinished();
  std::vector<std::shared_ptr<Operation>> operations() const;

  // Waits until each of operations (queued by add) has finished, or the deadline, counted from
  // this call, has passed: then cancels the unfinished ones, waits for them to end and answers
  // them. Empty when all finished in time.
  std::vector<std::shared_ptr<Operation>> waitFor(const std::vector<std::shared_ptr<Operation>>& operations) const;

private:
  std::chrono::steady_clock::time_point now() const;

  SubOperationTiming timing_;
  OperationQueue* queue_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Operation>> operations_;
  bool cancelled_ = false;
};

// What a processing operation's cancel() does before Operation::cancel(): closes its progress
// window (may be null) first, so that the user sees the cancel at once, then cancels its
// sub-operations.
void closeProgressWindowAndCancelSubOperations(ProgressManager* progressManager, SubOperationGroup& subOperations);

}  // namespace tessivane
