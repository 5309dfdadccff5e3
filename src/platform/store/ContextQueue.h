// ContextQueue - the queue a managed object context's work runs on: the main thread's, or a serial
// queue of the context's own.
//
// Threading:
//   - perform() and performAndWait() may be called from any thread. Blocks of one queue run one at
//     a time, in the order they were given.
//   - performAndWait() runs the block inline when called from a block of the same queue (re-entrant),
//     and on the main thread for a main-queue context called from the main thread.
//   - The main thread never blocks on a private queue: while it waits for one of its blocks, it keeps
//     running the main queue's tasks, so a block that itself calls performAndWait on a main-queue
//     context cannot deadlock.
//   - Destruction waits until every block given has run. Requires: not destroyed from its own block.
//   - A block given to performAndWait() is cancelled with its caller (WorkCancellation).
#pragma once

#include <functional>
#include <memory>

#include "platform/core/Error.h"

namespace tessivane {

class MainQueue;
class OperationQueue;

class ContextQueue {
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

private:
  ContextQueue(MainQueue& mainQueue, std::unique_ptr<OperationQueue> serial);
  Block markedCurrent(Block block) const;

  MainQueue* mainQueue_;
  std::unique_ptr<OperationQueue> serial_;  // null for the main queue
};

}  // namespace tessivane
