// DelayedTaskScheduler - runs a task on the main thread once a delay has passed. The application
// implements it on its event loop's timers; tests record the tasks and run them when they choose.
#pragma once

#include <chrono>
#include <functional>

namespace tessivane {

class DelayedTaskScheduler {
public:
  using Task = std::function<void()>;

  virtual ~DelayedTaskScheduler() = default;
  virtual void scheduleAfter(std::chrono::nanoseconds delay, Task task) = 0;
};

}  // namespace tessivane
