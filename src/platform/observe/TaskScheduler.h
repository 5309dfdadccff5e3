// TaskScheduler - runs tasks later on the thread that owns it (a main loop): as soon as possible,
// or when it has nothing else to do.
//
// Tasks run in the order they were scheduled within each kind. Thread-safe to schedule from.
#pragma once

#include <functional>

namespace tessivane {

class TaskScheduler {
public:
  using Task = std::function<void()>;

  virtual ~TaskScheduler() = default;

  // After the work in hand, before the loop waits again.
  virtual void scheduleSoon(Task task) = 0;
  // When the loop has no other work.
  virtual void scheduleWhenIdle(Task task) = 0;
};

}  // namespace tessivane
