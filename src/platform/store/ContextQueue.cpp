// ContextQueue - the queue a managed object context's work runs on.
#include "platform/store/ContextQueue.h"

#include <exception>
#include <utility>

#include <fmt/core.h>

#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/CompletionSignal.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/ops/ThreadDictionary.h"
#include "platform/ops/WorkCancellation.h"
#include "platform/core/ResultIntent.h"

namespace tessivane {
namespace {

// The private queue whose block runs on this thread now (blocks of other queues nest inside).
thread_local const ContextQueue* currentContextQueue = nullptr;

class CurrentContextQueueScope {
public:
  explicit CurrentContextQueueScope(const ContextQueue* queue) : previous_(currentContextQueue) {
    currentContextQueue = queue;
  }
  ~CurrentContextQueueScope() { currentContextQueue = previous_; }
  CurrentContextQueueScope(const CurrentContextQueueScope&) = delete;
  CurrentContextQueueScope& operator=(const CurrentContextQueueScope&) = delete;

private:
  const ContextQueue* previous_;
};

void runContextBlockCatchingExceptions(const ContextQueue::Block& block) {
  try {
    block();
  } catch (const std::exception& caught) {
    logError("store", fmt::format("a context's block ended with an exception: {}", caught.what()));
  } catch (...) {
    logError("store", "a context's block ended with an exception of unknown type");
  }
}

}  // namespace

ContextQueue::ContextQueue(MainQueue& mainQueue, std::unique_ptr<OperationQueue> serial)
    : mainQueue_(&mainQueue), serial_(std::move(serial)) {}

// serial_ is destroyed first and waits for the operation that runs the pending blocks.
ContextQueue::~ContextQueue() = default;

std::unique_ptr<ContextQueue> ContextQueue::makeMain(MainQueue& mainQueue) {
  return std::unique_ptr<ContextQueue>(new ContextQueue(mainQueue, nullptr));
}

std::unique_ptr<ContextQueue> ContextQueue::makePrivate(MainQueue& mainQueue) {
  return std::unique_ptr<ContextQueue>(new ContextQueue(mainQueue, std::make_unique<OperationQueue>()));
}

bool ContextQueue::isCurrent() const {
  return isMain() ? mainQueue_->isMainThread() : currentContextQueue == this;
}

// An operation queue limited to one operation at a time would not do: an operation that waits
// gives its place back, and the next block would then run beside the waiting one.
void ContextQueue::perform(Block block) {
  if (isMain()) return mainQueue_->post(std::move(block));
  {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(block));
    pendingChanged_.notify_all();  // a block serving the queue while it waits takes it
    if (std::exchange(running_, true)) return;  // else the running operation takes it in turn
  }
  if (Expected<void> added = serial_->addOperation(std::make_shared<BlockOperation>([this] { runPendingBlocks(); }));
      !added)
    fatalError("a context's queue refused a new operation: " + added.error().message());
}

void ContextQueue::runPendingBlocks() {
  CurrentContextQueueScope current(this);
  ServedQueue::Scope served(this);
  while (true) {
    {
      std::lock_guard lock(pendingMutex_);
      if (pending_.empty()) {
        running_ = false;
        return;
      }
    }
    // Only this thread takes blocks while running_, so the one seen is still there.
    runContextBlockCatchingExceptions(takePendingBlock());
    ThreadDictionary::clear();
  }
}

ContextQueue::Block ContextQueue::takePendingBlock() {
  std::lock_guard lock(pendingMutex_);
  if (pending_.empty()) return {};
  Block block = std::move(pending_.front());
  pending_.pop_front();
  return block;
}

// The wake-up count is read before the condition is checked, so that a wakeUp() that follows a
// change of the condition is never slept through.
bool ContextQueue::serveUntil(const std::function<bool()>& isDone, Deadline deadline) {
  if (isMain() || !isCurrent()) fatalError("ContextQueue::serveUntil called outside the queue's own block");
  while (true) {
    std::uint64_t wakeUpsSeen = 0;
    {
      std::lock_guard lock(pendingMutex_);
      wakeUpsSeen = wakeUps_;
    }
    if (isDone()) return true;
    if (Block block = takePendingBlock()) {
      runContextBlockCatchingExceptions(block);
      continue;
    }
    std::unique_lock lock(pendingMutex_);
    auto mayGoOn = [&] { return !pending_.empty() || wakeUps_ != wakeUpsSeen; };
    if (!deadline) {
      pendingChanged_.wait(lock, mayGoOn);
    } else if (!pendingChanged_.wait_until(lock, *deadline, mayGoOn)) {
      return false;
    }
  }
}

void ContextQueue::wakeUp() {
  std::lock_guard lock(pendingMutex_);
  ++wakeUps_;
  pendingChanged_.notify_all();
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
  CompletionSignal done;
  perform([&done, &block] {
    CompletionSignal::MarkDone markDone(done);
    block();
  });
  // Runs the main queue meanwhile on the main thread, the caller's own queue in a private block.
  ignoreResult(done.wait(std::nullopt), "a wait without a time limit ends only when the block is done");
  return {};
}

}  // namespace tessivane
