// CompletionSignal - tells a thread that waits for work it handed to another thread that the work
// is done, at once (no polling).
//
// The waiting thread runs the queue it serves meanwhile (ServedQueue: the main queue on its thread,
// a context's queue in one of its blocks), else blocks; on a worker of an operation queue it gives
// its place to other operations while it waits (BlockingWaitScope).
//
// Thread-safe. Requires: markDone() has returned, or will never be called, before the signal is
// destroyed (a waiter keeps it until its wait has ended, and markDone() touches nothing after).
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/ops/ServedQueue.h"

namespace tessivane {

class CompletionSignal {
public:
  // Marks the signal done when it goes out of scope, also when the work throws.
  class MarkDone {
  public:
    explicit MarkDone(CompletionSignal& signal) : signal_(signal) {}
    ~MarkDone() { signal_.markDone(); }
    MarkDone(const MarkDone&) = delete;
    MarkDone& operator=(const MarkDone&) = delete;

  private:
    CompletionSignal& signal_;
  };

  void markDone();
  bool isDone() const;

  // Waits until the signal is done (true) or `deadline` has passed (false), serving `served`
  // meanwhile (by default ServedQueue::ofCallingThread(); null: none).
  bool wait(ServedQueue::Deadline deadline = std::nullopt);
  bool wait(ServedQueue* served, ServedQueue::Deadline deadline);

private:
  mutable std::mutex mutex_;
  std::condition_variable doneCondition_;
  bool done_ = false;
  ServedQueue* served_ = nullptr;  // the queue the waiter runs while it waits
};

}  // namespace tessivane
