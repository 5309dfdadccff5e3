// Gate - holds test operations until the test opens it, so that their order is certain.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tessivane::testing {

// The longest any test waits for work that should finish; reached only when something hangs.
inline constexpr std::chrono::seconds patience{60};

class Gate {
public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

  // Returns false when the gate stayed shut for `timeout`.
  bool pass(std::chrono::milliseconds timeout = patience) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, timeout, [this] { return open_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace tessivane::testing
