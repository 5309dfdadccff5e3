// ContextQueue - the queue a managed object context's work runs on: the main thread's, or a serial
// lane of its own on threads shared by every private context of the process.
//
// Threading:
//   - perform() and performAndWait() may be called from any thread. Blocks of one queue run one at
//     a time, in the order they were given, also while a block waits for other work.
//   - performAndWait() on an idle private queue, called from a thread that serves no queue (a
//     worker of an operation queue, a thread of one's own), runs the block on the calling thread, as
//     a serial queue's synchronous call does; behind a running block it waits for its turn. Called
//     from the main thread or from a block of another context, it hands the block to the shared
//     pool and serves the caller's queue meanwhile. perform() runs its blocks later on a thread of
//     the shared pool, which every private queue of the process shares.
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

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/core/Error.h"
#include "platform/ops/ServedQueue.h"

namespace tessivane {

class MainQueue;

namespace detail {
// What performAndWait answers for a block that returns R: Expected<void> for void, R itself when it
// is an Expected, else Expected<R>.
template <typename R>
struct WaitedResult {
  using type = Expected<R>;
};
template <>
struct WaitedResult<void> {
  using type = Expected<void>;
};
template <typename T>
struct WaitedResult<Expected<T>> {
  using type = Expected<T>;
};
}  // namespace detail

class ContextQueue final : public ServedQueue {
public:
  using Block = std::function<void()>;

  static std::unique_ptr<ContextQueue> makeMain(MainQueue& mainQueue);
  static std::unique_ptr<ContextQueue> makePrivate(MainQueue& mainQueue);
  ~ContextQueue();
  ContextQueue(const ContextQueue&) = delete;
  ContextQueue& operator=(const ContextQueue&) = delete;

  bool isMain() const { return !isPrivate_; }
  // True on a thread that runs a block of this queue now.
  bool isCurrent() const;

  void perform(Block block);
  // Runs block and answers what it returned (Expected<void> for a void block). Fails only when the
  // block can never run (a main-queue context while no thread runs the main queue), or, for a block
  // with a result, when it ended with an exception; a private queue's block always runs.
  template <typename F>
  [[nodiscard]] typename detail::WaitedResult<std::invoke_result_t<F&>>::type performAndWait(F&& block) {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
      return performAndWaitBlock(Block(std::forward<F>(block)));
    } else {
      std::optional<R> result;
      Expected<void> ran = performAndWaitBlock([&result, &block] { result.emplace(block()); });
      if (!ran) return unexpected(ran.error());
      if (!result) return unexpected(blockEndedWithException());
      return std::move(*result);
    }
  }

  // For waits inside a private queue's blocks (ServedQueue). Requires: for serveUntil, a block of
  // this private queue runs on the calling thread.
  [[nodiscard]] bool serveUntil(const std::function<bool()>& isDone, Deadline deadline) override;
  void wakeUp() override;

private:
  ContextQueue(MainQueue& mainQueue, bool isPrivate);
  [[nodiscard]] Expected<void> performAndWaitBlock(Block block);
  // Runs block on the calling thread when it serves no queue and this queue is idle (true).
  bool runHereIfIdle(const Block& block);
  // Ends a turn of the queue: the next pending block runs on the shared pool, else the queue is idle.
  void endTurn();
  void runPendingBlocks();
  Block takePendingBlock();
  static Error blockEndedWithException();

  MainQueue* mainQueue_;
  bool isPrivate_;

  // A private queue's blocks waiting to run. While `running_`, one thread runs the queue's blocks:
  // a job of the shared pool, or a caller of performAndWait whose block runs on its own thread.
  std::mutex pendingMutex_;
  std::condition_variable pendingChanged_;
  std::condition_variable becameIdle_;
  std::deque<Block> pending_;
  bool running_ = false;
  std::uint64_t wakeUps_ = 0;  // counts wakeUp() calls, so that a serving block misses none
};

}  // namespace tessivane
