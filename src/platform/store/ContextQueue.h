// ContextQueue - the queue a managed object context's work runs on: the main thread's, or a serial
// queue of the context's own.
//
// Threading:
//   - perform() and performAndWait() may be called from any thread. Blocks of one queue run one at
//     a time, in the order they were given, also while a block waits for other work.
//   - A block that waits for other work (performAndWait on another queue, an operation) runs the
//     blocks given to its own queue meanwhile, inside the wait (ServedQueue): a child context asked
//     to work by its parent can thus ask the parent in turn.
//   - performAndWait() runs the block inline when called from a block of the same queue (re-entrant),
//     and on the main thread for a main-queue context called from the main thread.
//   - The main thread never blocks on a private queue: while it waits for one of its blocks, it keeps
//     running the main queue's tasks, so a block that itself calls performAndWait on a main-queue
//     context cannot deadlock. Every waiter is woken as soon as the block has run.
//   - Destruction waits until every block given has run. Requires: not destroyed from its own block.
//   - A block given to performAndWait() is cancelled with its caller (WorkCancellation).
#pragma once

#include <deque>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/Error.h"
#include "platform/ops/ServedQueue.h"

namespace tessivane {

class MainQueue;
class OperationQueue;

class ContextQueue final : public ServedQueue {
public:
  using Block = std::function<void()>;

  static std::unique_ptr<ContextQueue> makeMain(MainQueue& mainQueue);
  static std::unique_ptr<ContextQueue> makePrivate(MainQueue& mainQueue);
  ~ContextQueue();
  ContextQueue(const ContextQueue&) = delete;
  ContextQueue& operator=(const ContextQueue&) = delete;

  bool isMain() const { return serial_ == nullptr; }
  // True on a thread that runs a block of this queue now.
  bool isCurrent() const;

  void perform(Block block);
  // Fails only when the block can never run: a main-queue context while no thread runs the main queue.
  [[nodiscard]] Expected<void> performAndWait(Block block);

  // For waits inside a private queue's blocks (ServedQueue). Requires: for serveUntil, a block of
  // this private queue runs on the calling thread.
  [[nodiscard]] bool serveUntil(const std::function<bool()>& isDone, Deadline deadline) override;
  void wakeUp() override;

private:
  ContextQueue(MainQueue& mainQueue, std::unique_ptr<OperationQueue> serial);
  void runPendingBlocks();
  Block takePendingBlock();

  MainQueue* mainQueue_;
  std::unique_ptr<OperationQueue> serial_;  // null for the main queue

  // A private queue's blocks waiting to run; while `running_`, one operation of serial_ runs them.
  std::mutex pendingMutex_;
  std::condition_variable pendingChanged_;
  std::deque<Block> pending_;
  bool running_ = false;
  std::uint64_t wakeUps_ = 0;  // counts wakeUp() calls, so that a serving block misses none
};

}  // namespace tessivane
