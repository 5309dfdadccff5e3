// WorkerThreads - an elastic pool of threads: a thread for each running job up to a limit, idle
// threads reused, and idle threads ended after a while.
//
// A job that blocks in a BlockingWaitScope does not count against the limit while it waits, so
// jobs that wait for jobs they submitted to the same pool always make progress; the number of
// threads is then the limit plus the number of waiting jobs.
//
// Thread-safe. Destruction runs the jobs still queued, then joins every thread.
// Requires: not destroyed from one of its own threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivane {

class WorkerThreads {
public:
  // Requires: runningLimit >= 1.
  WorkerThreads(std::size_t runningLimit, std::chrono::milliseconds idleLifetime);
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Requires: limit >= 1.
  void setRunningLimit(std::size_t limit);
  void submit(std::function<void()> job);
  // Ends the idle threads and joins them; from then on a thread ends once no job is left for it,
  // and a job submitted later starts one. For a pool that lives until the process exits, called
  // at exit, so that none of its threads is still ending when the process does.
  void endIdleThreads();

  // Threads alive now, idle or not.
  std::size_t threadCount() const;
  // Threads started by every pool of the process since it began.
  static std::uint64_t threadsStartedInProcess();

  // The pool whose thread is calling, or null.
  static WorkerThreads* current();

  // For BlockingWaitScope: the calling job stops / starts counting against the limit again.
  void enterBlockingWait();
  void leaveBlockingWait();

private:
  void workerLoop();
  bool canTakeJob() const;                                 // Requires: mutex_.
  void dispatch(std::unique_lock<std::mutex>& lock, std::size_t wakeLimit);  // Requires: mutex_.
  void startThread();                                      // Requires: mutex_.
  void joinExitedThreads();                                // Requires: mutex_.

  const std::chrono::milliseconds idleLifetime_;

  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable threadExited_;
  std::deque<std::function<void()>> jobs_;
  std::size_t runningLimit_;
  std::size_t running_ = 0;  // jobs running and not in a blocking wait
  std::size_t idle_ = 0;     // threads without a job, including ones just started
  bool stopping_ = false;
  std::list<std::thread> threads_;
  std::vector<std::thread::id> exited_;  // ended threads not yet joined
};

}  // namespace tessivane
