// ContextQueue - the queue a managed object context's work runs on.
#include "platform/store/ContextQueue.h"

#include <chrono>

#include "platform/core/Fatal.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/ops/WorkCancellation.h"

namespace tessivane {
namespace {

// The private queue whose block runs on this thread now (blocks of other queues nest inside).
thread_local const ContextQueue* currentQueue = nullptr;

class CurrentQueueScope {
public:
  explicit CurrentQueueScope(const ContextQueue* queue) : previous_(currentQueue) { currentQueue = queue; }
  ~CurrentQueueScope() { currentQueue = previous_; }
  CurrentQueueScope(const CurrentQueueScope&) = delete;
  CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;

private:
  const ContextQueue* previous_;
};

constexpr std::chrono::hours mainThreadWaitSlice{1};

}  // namespace

ContextQueue::ContextQueue(MainQueue& mainQueue, std::unique_ptr<OperationQueue> serial)
    : mainQueue_(&mainQueue), serial_(std::move(serial)) {}

ContextQueue::~ContextQueue() = default;

std::unique_ptr<ContextQueue> ContextQueue::makeMain(MainQueue& mainQueue) {
  return std::unique_ptr<ContextQueue>(new ContextQueue(mainQueue, nullptr));
}

std::unique_ptr<ContextQueue> ContextQueue::makePrivate(MainQueue& mainQueue) {
  auto serial = std::make_unique<OperationQueue>();
  if (Expected<void> serialised = serial->setMaxConcurrentOperationCount(1); !serialised)
    fatalError("an operation queue refused one operation at a time");
  return std::unique_ptr<ContextQueue>(new ContextQueue(mainQueue, std::move(serial)));
}

bool ContextQueue::isCurrent() const {
  return isMain() ? mainQueue_->isMainThread() : currentQueue == this;
}

ContextQueue::Block ContextQueue::markedCurrent(Block block) const {
  return [this, block = std::move(block)] {
    CurrentQueueScope scope(this);
    block();
  };
}

void ContextQueue::perform(Block block) {
  if (isMain()) return mainQueue_->post(std::move(block));
  if (Expected<void> added = serial_->addOperation(std::make_shared<BlockOperation>(markedCurrent(std::move(block))));
      !added)
    fatalError("a context's queue refused a new operation: " + added.error().message());
}

Expected<void> ContextQueue::performAndWait(Block block) {
  if (isCurrent()) {
    block();
    return {};
  }
  // The caller waits, so the block's work is the caller's: cancelling the caller cancels it.
  block = [cancellation = WorkCancellation::ofCallingThread(), block = std::move(block)] {
    WorkCancellation::Scope scope(cancellation);
    block();
  };
  if (isMain()) return mainQueue_->performAndWait(std::move(block));
  auto operation = std::make_shared<BlockOperation>(markedCurrent(std::move(block)));
  if (Expected<void> added = serial_->addOperation(operation); !added) return added;
  if (!mainQueue_->isMainThread()) return operation->waitUntilFinished();
  while (!operation->isFinished())  // keep the main thread's work going (see the threading rules)
    (void)mainQueue_->runUntil([&] { return operation->isFinished(); }, mainThreadWaitSlice);
  return {};
}

}  // namespace tessivane
