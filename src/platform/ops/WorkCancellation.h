// WorkCancellation - whether the work on the calling thread should stop early: the operation that
// runs on this thread was cancelled, or so was an operation for which this thread works while it
// waits (a block run and waited for on another queue). Long steps that cannot poll an operation
// themselves, such as an SQLite statement, ask it.
//
// A WorkCancellation is a value that may be copied to any thread; a Scope belongs to the thread
// that made it. Operations are held weakly: an ended operation no longer cancels anything.
#pragma once

#include <memory>
#include <vector>

namespace tessivane {

class Operation;

class WorkCancellation {
public:
  // The operations the calling thread's work answers to, to hand to work done for it elsewhere.
  static WorkCancellation ofCallingThread();
  // True when the operation running on the calling thread, or one its work is done for, was cancelled.
  static bool isCallingThreadCancelled();

  bool isCancelled() const;

  // Makes the work of the calling thread answer to `cancellation` as well, until the scope ends.
  class Scope {
  public:
    explicit Scope(const WorkCancellation& cancellation);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    const WorkCancellation* previous_;
  };

  // Makes the work of the calling thread answer to no cancellation until the scope ends, neither
  // its operation's nor one lent to it: the clean-up after a cancel must not be stopped by that
  // cancel. Work handed on from inside the scope answers to none either.
  class Suspension {
  public:
    Suspension();
    ~Suspension();
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;

  private:
    const WorkCancellation* previousLent_;
    bool previouslySuspended_;
  };

private:
  std::vector<std::weak_ptr<const Operation>> operations_;
};

}  // namespace tessivane
