// ManualSubOperationClock - a clock for sub-operation deadlines that stands still until the test
// moves it, and counts its reads, so that a test moves it only once a wait has taken its deadline
// from it.
#pragma once

#include <atomic>
#include <chrono>

#include "operations/SubOperationGroup.h"

namespace tessivane::testing {

struct ManualSubOperationClock {
  std::atomic<std::chrono::steady_clock::duration> offset{};
  std::atomic<int> reads = 0;
  SubOperationTiming::Clock clock() {
    return [this] {
      ++reads;
      return std::chrono::steady_clock::time_point{} + offset.load();
    };
  }
};

}  // namespace tessivane::testing
