// ManualTaskScheduler - a TaskScheduler whose tasks run when the test says so.
#pragma once

#include <deque>

#include "platform/observe/TaskScheduler.h"

namespace tessivane::testing {

class ManualTaskScheduler final : public TaskScheduler {
public:
  void scheduleSoon(Task task) override { soon_.push_back(std::move(task)); }
  void scheduleWhenIdle(Task task) override { idle_.push_back(std::move(task)); }

  // Runs the soon tasks (also those they schedule), then the idle tasks present at that point.
  void runUntilIdle() {
    while (!soon_.empty()) runFront(soon_);
    std::deque<Task> idle;
    idle.swap(idle_);
    while (!idle.empty()) runFront(idle);
  }
  bool empty() const { return soon_.empty() && idle_.empty(); }

private:
  static void runFront(std::deque<Task>& tasks) {
    Task task = std::move(tasks.front());
    tasks.pop_front();
    task();
  }

  std::deque<Task> soon_;
  std::deque<Task> idle_;
};

}  // namespace tessivane::testing
