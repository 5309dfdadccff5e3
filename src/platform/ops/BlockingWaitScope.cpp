// BlockingWaitScope - gives a worker's place back while it waits.
#include "platform/ops/BlockingWaitScope.h"

#include "platform/ops/WorkerThreads.h"

namespace tessivane {

BlockingWaitScope::BlockingWaitScope() : workers_(WorkerThreads::current()) {
  if (workers_) workers_->enterBlockingWait();
}

BlockingWaitScope::~BlockingWaitScope() {
  if (workers_) workers_->leaveBlockingWait();
}

}  // namespace tessivane
