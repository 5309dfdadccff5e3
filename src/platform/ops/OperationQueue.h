// OperationQueue - runs operations on worker threads of its own, as many at a time as
// maxConcurrentOperationCount allows.
//
// The default count is elastic: a thread for each running operation up to
// runningOperationCap, idle threads reused. An operation that waits (waitUntilFinished,
// waitUntilAllOperationsAreFinished, MainQueue::performAndWait) does not count as running while it
// waits, so operations that wait for operations they queued on the same queue, several levels
// deep, never deadlock. Each worker's ThreadDictionary is emptied after every operation.
//
// Thread-safe. Destruction waits until every operation added has finished.
// Requires: not destroyed from one of its own operations.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/ops/OperationScheduler.h"

namespace tessivane {

class WorkerThreads;

class OperationQueue final : public OperationScheduler {
public:
  static constexpr int defaultMaxConcurrentOperationCount = -1;
  static constexpr int runningOperationCap = 64;
  static constexpr std::chrono::milliseconds defaultIdleThreadLifetime{10'000};

  explicit OperationQueue(std::chrono::milliseconds idleThreadLifetime = defaultIdleThreadLifetime);
  ~OperationQueue() override;

  // The process's queue for long work, made on first use with the default count; never destroyed.
  static OperationQueue& defaultQueue();

  int maxConcurrentOperationCount() const { return maxConcurrentOperationCount_.load(); }
  // Accepts defaultMaxConcurrentOperationCount or a count from 1; counts above runningOperationCap
  // act as the cap.
  [[nodiscard]] Expected<void> setMaxConcurrentOperationCount(int count);

  // Worker threads alive now, idle or not.
  std::size_t threadCount() const;

protected:
  void scheduleReadyOperation(std::shared_ptr<Operation> operation) override;
  bool runsOnCurrentThread() const override { return false; }

private:
  std::atomic<int> maxConcurrentOperationCount_{defaultMaxConcurrentOperationCount};
  std::unique_ptr<WorkerThreads> workers_;
};

}  // namespace tessivane
