// RecordingDelayedTaskScheduler - keeps the delayed tasks with their delays; the test runs them.
#pragma once

#include <chrono>
#include <utility>
#include <vector>

#include "tessivane/application/DelayedTaskScheduler.h"

namespace tessivane::testing {

class RecordingDelayedTaskScheduler final : public DelayedTaskScheduler {
public:
  void scheduleAfter(std::chrono::nanoseconds delay, Task task) override {
    scheduled.emplace_back(delay, std::move(task));
  }
  void runAll() {
    for (auto& [delay, task] : std::exchange(scheduled, {})) task();
  }

  std::vector<std::pair<std::chrono::nanoseconds, Task>> scheduled;
};

}  // namespace tessivane::testing
