// ContextQueue - the queue a managed object context's work runs on.
#include "platform/store/ContextQueue.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <utility>

#include <fmt/core.h>

#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/CompletionSignal.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/ThreadDictionary.h"
#include "platform/ops/WorkCancellation.h"
#include "platform/ops/WorkerThreads.h"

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

// The threads that run private queues' blocks given with perform(), shared by every queue. The
// limit only guards against runaway growth: a lane's block may wait for another lane outside a
// BlockingWaitScope (a store lock, a gate), so lanes must not wait for each other's places. Never
// destroyed, since a block may run at exit; the idle threads end before it.
WorkerThreads& sharedLanes() {
  static constexpr std::size_t runningLaneLimit = 1024;
  static WorkerThreads* const lanes = [] {
    auto* made = new WorkerThreads(runningLaneLimit, std::chrono::seconds(10));
    std::atexit([] { sharedLanes().endIdleThreads(); });
    return made;
  }();
  return *lanes;
}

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

ContextQueue::ContextQueue(MainQueue& mainQueue, bool isPrivate) : mainQueue_(&mainQueue), isPrivate_(isPrivate) {}

ContextQueue::~ContextQueue() {
  std::unique_lock lock(pendingMutex_);
  becameIdle_.wait(lock, [this] { return !running_; });
}

std::unique_ptr<ContextQueue> ContextQueue::makeMain(MainQueue& mainQueue) {
  return std::unique_ptr<ContextQueue>(new ContextQueue(mainQueue, false));
}

std::unique_ptr<ContextQueue> ContextQueue::makePrivate(MainQueue& mainQueue) {
  return std::unique_ptr<ContextQueue>(new ContextQueue(mainQueue, true));
}

bool ContextQueue::isCurrent() const {
  return isMain() ? mainQueue_->isMainThread() : currentContextQueue == this;
}

Error ContextQueue::blockEndedWithException() {
  return Error(std::string(Error::platformDomain), static_cast<std::int64_t>(Error::Code::internal),
               "a context's block ended with an exception before it had a result");
}

// An operation queue limited to one operation at a time would not do: an operation that waits
// gives its place back, and the next block would then run beside the waiting one.
void ContextQueue::perform(Block block) {
  if (isMain()) return mainQueue_->post(std::move(block));
  {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(block));
    pendingChanged_.notify_all();  // a block serving the queue while it waits takes it
    if (running_) return;           // else the thread running the queue takes it in turn
    running_ = true;
  }
  sharedLanes().submit([this] { runPendingBlocks(); });
}

void ContextQueue::runPendingBlocks() {
  CurrentContextQueueScope current(this);
  ServedQueue::Scope served(this);
  while (true) {
    Block block;
    {
      std::lock_guard lock(pendingMutex_);
      if (pending_.empty()) {
        running_ = false;
        becameIdle_.notify_all();
        return;
      }
      block = std::move(pending_.front());
      pending_.pop_front();
    }
    runContextBlockCatchingExceptions(block);
    ThreadDictionary::clear();
  }
}

// The block sees an empty thread dictionary, as on a thread of the queue's own, and leaves the
// caller's as it was. Only a thread that serves no queue lends itself: a thread that does (the main thread, a block of
// another context) must go on serving it while the block runs, since the block may wait for work
// that needs it, and a block of this queue that such work queues would find the thread taken.
bool ContextQueue::runHereIfIdle(const Block& block) {
  if (ServedQueue::ofCallingThread() != nullptr) return false;
  {
    std::lock_guard lock(pendingMutex_);
    if (running_) return false;
    running_ = true;
  }
  {
    ThreadDictionary::EmptyScope ownDictionary;
    CurrentContextQueueScope current(this);
    ServedQueue::Scope served(this);
    runContextBlockCatchingExceptions(block);
  }
  endTurn();
  return true;
}

void ContextQueue::endTurn() {
  {
    std::lock_guard lock(pendingMutex_);
    if (pending_.empty()) {
      running_ = false;
      becameIdle_.notify_all();
      return;
    }
  }
  sharedLanes().submit([this] { runPendingBlocks(); });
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

Expected<void> ContextQueue::performAndWaitBlock(Block block) {
  if (isCurrent()) {
    block();
    return {};
  }
  if (!isMain() && runHereIfIdle(block)) return {};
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
