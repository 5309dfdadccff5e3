// WorkCancellation - whether the work on the calling thread should stop early.
#include "platform/ops/WorkCancellation.h"

#include "platform/ops/Operation.h"

namespace tessivane {
namespace {

// The cancellation lent to this thread by the work it is done for, if any.
thread_local const WorkCancellation* lentCancellation = nullptr;

}  // namespace

WorkCancellation WorkCancellation::ofCallingThread() {
  WorkCancellation cancellation;
  if (lentCancellation != nullptr) cancellation = *lentCancellation;
  if (const Operation* running = Operation::current()) cancellation.operations_.push_back(running->weak_from_this());
  return cancellation;
}

bool WorkCancellation::isCallingThreadCancelled() {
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

}  // namespace tessivane
