// OperationQueue - operations on an elastic set of worker threads.
#include "platform/ops/OperationQueue.h"

#include <cstdlib>
#include <utility>

#include <fmt/core.h>

#include "platform/core/ResultIntent.h"
#include "platform/ops/Operation.h"
#include "platform/ops/ThreadDictionary.h"
#include "platform/ops/WorkerThreads.h"

namespace tessivane {

OperationQueue::OperationQueue(std::chrono::milliseconds idleThreadLifetime)
    : workers_(std::make_unique<WorkerThreads>(runningOperationCap, idleThreadLifetime)) {}

OperationQueue::~OperationQueue() {
  // The workers must outlive every operation, whose last step reports back to this queue.
  ignoreResult(waitUntilAllOperationsAreFinished(), "a wait without a deadline ends when every operation has");
  workers_.reset();
}

OperationQueue& OperationQueue::defaultQueue() {
  // Never destroyed, since workers may run at exit; the idle ones end before it.
  static OperationQueue* const queue = [] {
    auto* made = new OperationQueue();
    std::atexit([] { defaultQueue().workers_->endIdleThreads(); });
    return made;
  }();
  return *queue;
}

Expected<void> OperationQueue::setMaxConcurrentOperationCount(int count) {
  if (count < 1 && count != defaultMaxConcurrentOperationCount) {
    return unexpected(Error::invalidArgument(fmt::format(
        "the maximum number of concurrent operations must be at least 1 (or {} for the default), not {}",
        defaultMaxConcurrentOperationCount, count)));
  }
  maxConcurrentOperationCount_.store(count);
  int limit = (count == defaultMaxConcurrentOperationCount || count > runningOperationCap) ? runningOperationCap
                                                                                          : count;
  workers_->setRunningLimit(static_cast<std::size_t>(limit));
  return {};
}

std::size_t OperationQueue::threadCount() const { return workers_->threadCount(); }

void OperationQueue::scheduleReadyOperation(std::shared_ptr<Operation> operation) {
  workers_->submit([this, operation = std::move(operation)] {
    runOperation(operation);
    ThreadDictionary::clear();
  });
}

}  // namespace tessivane
