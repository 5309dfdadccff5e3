// CompletionSignal - a waiter woken when the work it waits for is done.
#include "platform/ops/CompletionSignal.h"

#include "platform/ops/BlockingWaitScope.h"

namespace tessivane {

// Wakes the waiter under the lock: once it sees the signal done it may destroy it at once.
void CompletionSignal::markDone() {
  std::lock_guard lock(mutex_);
  done_ = true;
  doneCondition_.notify_all();
  if (served_ != nullptr) served_->wakeUp();
}

bool CompletionSignal::isDone() const {
  std::lock_guard lock(mutex_);
  return done_;
}

bool CompletionSignal::wait(ServedQueue::Deadline deadline) { return wait(ServedQueue::ofCallingThread(), deadline); }

bool CompletionSignal::wait(ServedQueue* served, ServedQueue::Deadline deadline) {
  BlockingWaitScope blockingWait;
  if (served != nullptr) {
    {
      std::lock_guard lock(mutex_);
      served_ = served;
    }
    return served->serveUntil([this] { return isDone(); }, deadline);
  }
  std::unique_lock lock(mutex_);
  auto isDoneLocked = [this] { return done_; };
  if (!deadline) {
    doneCondition_.wait(lock, isDoneLocked);
    return true;
  }
  return doneCondition_.wait_until(lock, *deadline, isDoneLocked);
}

}  // namespace tessivane
