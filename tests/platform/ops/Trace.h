// Trace - the order in which test work ran, recorded from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace tessivane::testing {

class Trace {
public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace tessivane::testing
