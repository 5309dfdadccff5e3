// ChildProcessWatch - reaps a child process on a thread of its own and reports its exit, so that
// a service that dies is noticed and never left as a zombie.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

namespace tessivane {

class ChildProcessWatch {
public:
  // `onExit` runs on the watch's thread once the child has ended.
  static std::shared_ptr<ChildProcessWatch> start(pid_t child, std::function<void()> onExit);

  pid_t processIdentifier() const { return child_; }
  // The wait status of the ended child, or none when it still runs after `timeout`.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);

private:
  explicit ChildProcessWatch(pid_t child) : child_(child) {}
  void reap(const std::function<void()>& onExit);

  pid_t child_;
  std::mutex mutex_;
  std::condition_variable exited_;
  std::optional<int> status_;
};

}  // namespace tessivane
