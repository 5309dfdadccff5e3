// BlockingWaitScope - marks the calling thread as blocked in a wait for other work.
//
// On a worker thread of an operation queue, the running operation gives its place back for the
// scope, so that the operations it waits for can start even when the queue is at its limit
// (an operation that waits for operations it queued on its own queue never deadlocks). On other
// threads it does nothing. Make one on the stack just before a blocking wait.
#pragma once

namespace tessivane {

class WorkerThreads;

class BlockingWaitScope {
public:
  BlockingWaitScope();
  ~BlockingWaitScope();
  BlockingWaitScope(const BlockingWaitScope&) = delete;
  BlockingWaitScope& operator=(const BlockingWaitScope&) = delete;

private:
  WorkerThreads* workers_;
};

}  // namespace tessivane
