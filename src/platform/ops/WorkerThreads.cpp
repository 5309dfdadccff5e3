// WorkerThreads - an elastic thread pool whose waiting jobs give their place back.
#include "platform/ops/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

#include <fmt/core.h>

#include "platform/core/Log.h"

namespace tessivane {
namespace {

thread_local WorkerThreads* currentWorkers = nullptr;
std::atomic<std::uint64_t> threadsStarted{0};

}  // namespace

WorkerThreads::WorkerThreads(std::size_t runningLimit, std::chrono::milliseconds idleLifetime)
    : idleLifetime_(idleLifetime), runningLimit_(std::max<std::size_t>(runningLimit, 1)) {}

WorkerThreads::~WorkerThreads() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  workAvailable_.notify_all();
  while (!threads_.empty()) {
    std::thread thread = std::move(threads_.front());
    threads_.pop_front();
    lock.unlock();
    thread.join();
    lock.lock();
  }
}

WorkerThreads* WorkerThreads::current() { return currentWorkers; }

std::uint64_t WorkerThreads::threadsStartedInProcess() { return threadsStarted.load(std::memory_order_relaxed); }

void WorkerThreads::setRunningLimit(std::size_t limit) {
  std::unique_lock lock(mutex_);
  runningLimit_ = std::max<std::size_t>(limit, 1);
  dispatch(lock, runningLimit_);
}

void WorkerThreads::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  jobs_.push_back(std::move(job));
  dispatch(lock, 1);
}

void WorkerThreads::endIdleThreads() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  workAvailable_.notify_all();
  threadExited_.wait(lock, [this] { return idle_ == 0; });
  joinExitedThreads();
}

std::size_t WorkerThreads::threadCount() const {
  std::lock_guard lock(mutex_);
  return threads_.size() - exited_.size();
}

void WorkerThreads::enterBlockingWait() {
  std::unique_lock lock(mutex_);
  --running_;
  dispatch(lock, 1);
}

void WorkerThreads::leaveBlockingWait() {
  std::lock_guard lock(mutex_);
  ++running_;  // may pass the limit for a while; no new job starts until it is below again
}

bool WorkerThreads::canTakeJob() const { return !jobs_.empty() && running_ < runningLimit_; }

// Wakes up to `wakeLimit` idle threads for the jobs that may start now (a thread that finishes a
// job takes the next one without being woken) and starts threads when too few are idle.
void WorkerThreads::dispatch(std::unique_lock<std::mutex>&, std::size_t wakeLimit) {
  if (!canTakeJob()) return;
  std::size_t startable = std::min(jobs_.size(), runningLimit_ - running_);
  std::size_t wake = std::min({wakeLimit, startable, idle_});
  for (std::size_t woken = 0; woken < wake; ++woken) workAvailable_.notify_one();
  while (idle_ < startable) {
    std::size_t idleBefore = idle_;
    startThread();
    if (idle_ == idleBefore) break;  // no thread could be started; the running ones go on
  }
}

void WorkerThreads::startThread() {
  joinExitedThreads();
  try {
    threads_.emplace_back([this] { workerLoop(); });
    threadsStarted.fetch_add(1, std::memory_order_relaxed);
    ++idle_;
  } catch (const std::system_error& failure) {
    logError("ops", fmt::format("cannot start a worker thread: {}", failure.what()));
  }
}

// Threads in exited_ have left workerLoop and take no lock any more, so joining them is quick.
void WorkerThreads::joinExitedThreads() {
  for (std::thread::id id : exited_) {
    auto found = std::ranges::find_if(threads_, [id](const std::thread& t) { return t.get_id() == id; });
    if (found == threads_.end()) continue;
    found->join();
    threads_.erase(found);
  }
  exited_.clear();
}

void WorkerThreads::workerLoop() {
  currentWorkers = this;
  std::unique_lock lock(mutex_);
  while (true) {
    bool hasWork = workAvailable_.wait_for(lock, idleLifetime_, [this] {
      return canTakeJob() || (stopping_ && jobs_.empty());
    });
    if (!hasWork || !canTakeJob()) break;  // idle too long, or stopping with nothing left
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    --idle_;
    ++running_;
    lock.unlock();
    job();
    job = nullptr;  // whatever the job captured is released before the thread counts as idle
    lock.lock();
    --running_;
    ++idle_;
  }
  --idle_;
  exited_.push_back(std::this_thread::get_id());
  threadExited_.notify_all();
}

}  // namespace tessivane
