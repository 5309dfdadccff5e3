// Operation - a unit of work run by an operation queue or the main queue, with dependencies,
// cancellation, a completion block and a list of the errors met while it ran.
//
// Operations are shared: make them with std::make_shared and hand them to a queue. Every member
// may be called from any thread. Subclasses override main(); an override of cancel() must call
// Operation::cancel().
//
// States (guarded by one lock shared by all operations, so that dependencies across queues and
// cycle checks see one consistent graph):
//
//   created --OperationScheduler::addOperation--> waiting   (a dependency has not finished)
//   created --OperationScheduler::addOperation--> ready     (none left, or cancelled)
//   waiting --last dependency finished [finish] / cancel--> ready
//   ready   --a dependency was added meanwhile [beginExecution]--> waiting
//   ready   --[beginExecution]--> executing --main returns [finish]--> finished
//
// A cancelled operation no longer waits for its dependencies: when its queue takes it, it finishes
// without running main(). Its dependants then run as usual and can ask it isCancelled().
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class CompletionSignal;
class OperationScheduler;

class Operation : public std::enable_shared_from_this<Operation> {
public:
  virtual ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // Asks the operation to stop. Before it starts, main() will not run; while it runs, main() is
  // expected to poll isCancelled() and return early.
  virtual void cancel();
  bool isCancelled() const { return cancelled_.load(); }
  bool isExecuting() const;
  bool isFinished() const;

  // The operation will not start before `dependency` has finished (or is cancelled itself).
  // Fails for a null or self dependency, a dependency that would close a cycle, an operation not
  // owned by a shared_ptr, and once this operation has started.
  [[nodiscard]] Expected<void> addDependency(const std::shared_ptr<Operation>& dependency);
  std::vector<std::shared_ptr<Operation>> dependencies() const;

  // Runs once on the thread that finishes the operation, after it counts as finished (also when
  // it was cancelled), and is released afterwards so that a block that captures its operation
  // does not keep it alive.
  void setCompletionBlock(std::function<void()> block);

  // Blocks until the operation has finished, or until `timeout` has passed (Error::timedOut).
  // Fails at once when the wait could never end: the operation was never added to a queue, it is
  // the calling operation itself, or it belongs to the main queue and the caller is the main thread.
  // A worker of an operation queue gives its place to other operations while it waits; a main
  // queue's thread runs that queue's tasks while it waits.
  [[nodiscard]] Expected<void> waitUntilFinished(
      std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // The errors met while working, in the order they were added. Thread-safe, so that the
  // slices of an operation can add theirs.
  void addError(Error error);
  std::vector<Error> errors() const;

protected:
  Operation();

  // The work. Runs on a thread of the queue the operation was added to.
  virtual void main() = 0;

private:
  friend class OperationScheduler;
  friend class WorkCancellation;

  enum class State { created, waiting, ready, executing, finished };

  // The steps OperationScheduler takes. enqueueOn answers whether the operation is ready at once;
  // beginExecution whether it may run now (false: it waits for a dependency added meanwhile).
  [[nodiscard]] Expected<bool> enqueueOn(OperationScheduler& scheduler);
  bool beginExecution();
  void execute();
  void finish();

  // The operation running on the calling thread, or null.
  static const Operation* current();
  OperationScheduler* scheduler() const;

  bool mayStillWait() const;                         // Requires: the graph lock.
  bool dependsOn(const Operation& operation) const;  // Requires: the graph lock.
  Expected<void> checkWaitCanEnd() const;            // Requires: the graph lock.
  void runMainCatchingExceptions();

  std::atomic<bool> cancelled_{false};

  // Guarded by the graph lock.
  State state_ = State::created;
  OperationScheduler* scheduler_ = nullptr;  // set once, when the operation is added
  std::uint64_t sequence_ = 0;               // order of addition, for releasing dependants
  std::vector<std::shared_ptr<Operation>> dependencies_;
  std::vector<std::weak_ptr<Operation>> dependants_;
  std::size_t unfinishedDependencyCount_ = 0;
  std::function<void()> completionBlock_;
  std::vector<CompletionSignal*> finishWaiters_;  // marked done when the operation finishes

  mutable std::mutex errorsMutex_;
  std::vector<Error> errors_;
};

}  // namespace tessivane
