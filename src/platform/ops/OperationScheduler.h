// OperationScheduler - what operation queues and the main queue share: adding operations, their
// count, cancelling them all and waiting until all have finished.
//
// Thread-safe. A scheduler keeps each operation it was given alive until the operation has
// finished and its completion block has run.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class CompletionSignal;
class Operation;

class OperationScheduler {
public:
  virtual ~OperationScheduler();
  OperationScheduler(const OperationScheduler&) = delete;
  OperationScheduler& operator=(const OperationScheduler&) = delete;

  // Fails for a null operation and for one that was already added to a queue (this or another).
  [[nodiscard]] Expected<void> addOperation(std::shared_ptr<Operation> operation);

  // Operations added and not yet finished (including their completion blocks).
  std::size_t operationCount() const;

  void cancelAllOperations();

  // Blocks until every operation added so far has finished, or until `timeout` has passed
  // (Error::timedOut). Fails at once when called from one of this scheduler's own operations, or
  // from the thread that runs the scheduler, since the wait could never end. A main queue's thread
  // runs that queue's tasks while it waits.
  [[nodiscard]] Expected<void> waitUntilAllOperationsAreFinished(
      std::optional<std::chrono::milliseconds> timeout = std::nullopt);

protected:
  OperationScheduler() = default;

  // Hands a ready operation to a thread that calls runOperation() with it. Called from any thread
  // with no lock held, once each time the operation becomes ready.
  virtual void scheduleReadyOperation(std::shared_ptr<Operation> operation) = 0;

  // True when the calling thread is the one that runs this scheduler's operations, so that it
  // must never block waiting for them.
  virtual bool runsOnCurrentThread() const = 0;

  // Runs the operation on the calling thread: main(), finishing, the completion block. Does
  // nothing if a dependency was added since it became ready; it is scheduled again later.
  void runOperation(const std::shared_ptr<Operation>& operation);

private:
  friend class Operation;

  void forget(const Operation& operation);
  bool isRunningOwnOperation() const;

  mutable std::mutex mutex_;
  std::vector<CompletionSignal*> allFinishedWaiters_;  // marked done when no operation is left
  std::unordered_map<const Operation*, std::shared_ptr<Operation>> operations_;
};

}  // namespace tessivane
