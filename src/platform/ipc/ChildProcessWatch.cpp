// ChildProcessWatch - reaps a child process and reports its exit.
#include "platform/ipc/ChildProcessWatch.h"

#include <cerrno>
#include <thread>

#include <sys/wait.h>

namespace tessivane {

std::shared_ptr<ChildProcessWatch> ChildProcessWatch::start(pid_t child, std::function<void()> onExit) {
  std::shared_ptr<ChildProcessWatch> watch(new ChildProcessWatch(child));
  // Detached: it ends with the child, which may outlive every connection to it.
  std::thread([watch, onExit = std::move(onExit)] { watch->reap(onExit); }).detach();
  return watch;
}

void ChildProcessWatch::reap(const std::function<void()>& onExit) {
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(child_, &status, 0);
  } while (result < 0 && errno == EINTR);
  {
    std::lock_guard lock(mutex_);
    status_ = result == child_ ? status : -1;
  }
  exited_.notify_all();
  if (onExit) onExit();
}

std::optional<int> ChildProcessWatch::waitForExit(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  exited_.wait_for(lock, timeout, [&] { return status_.has_value(); });
  return status_;
}

}  // namespace tessivane
