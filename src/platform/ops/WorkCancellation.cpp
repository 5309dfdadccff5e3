// WorkCancellation - whether the work on the calling thread should stop early.
#include "platform/ops/WorkCancellation.h"

#include "platform/ops/Operation.h"

namespace tessivane {
namespace {

// The cancellation lent to this thread by the work it is done for, if any.
thread_local const WorkCancellation* lentCancellation = nullptr;
// Set while a Suspension holds on this thread.
thread_local bool suspended = false;

}  // namespace

WorkCancellation WorkCancellation::ofCallingThread() {
  WorkCancellation cancellation;
  if (suspended) return cancellation;
  if (lentCancellation != nullptr) cancellation = *lentCancellation;
  if (const Operation* running = Operation::current()) cancellation.operations_.push_back(running->weak_from_this());
  return cancellation;
}

bool WorkCancellation::isCallingThreadCancelled() {
  if (suspended) return false;
  const Operation* running = Operation::current();
  if (running != nullptr && running->isCancelled()) return true;
  return lentCancellation != nullptr && lentCancellation->isCancelled();
}

bool WorkCancellation::isCancelled() const {
  for (const std::weak_ptr<const Operation>& operation : operations_) {
    std::shared_ptr<const Operation> alive = operation.lock();
    if (alive && alive->isCancelled()) return true;
  }
  return false;
}

WorkCancellation::Scope::Scope(const WorkCancellation& cancellation) : previous_(lentCancellation) {
  lentCancellation = &cancellation;
}

WorkCancellation::Scope::~Scope() {
  lentCancellation = previous_;
}

WorkCancellation::Suspension::Suspension() : previousLent_(lentCancellation), previouslySuspended_(suspended) {
  lentCancellation = nullptr;
  suspended = true;
}

WorkCancellation::Suspension::~Suspension() {
  lentCancellation = previousLent_;
  suspended = previouslySuspended_;
}

}  // namespace tessivane
