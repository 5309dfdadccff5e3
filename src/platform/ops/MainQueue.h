// MainQueue - the work of the main thread: tasks posted from any thread and operations that
// must run there, in the order they arrive.
//
// The queue is bound to one thread (bindToCurrentThread), which runs its tasks either in the
// queue's own loop (runUntil: headless programs and tests) or from another event loop, which
// installs a wake-up handler and calls runPendingTasks() when woken (the Qt application).
// Tasks posted with postWhenIdle run only when no other task is pending.
//
// The bound thread runs the queue while it waits for work of other threads (ServedQueue): the
// work it waits for may itself wait for the main queue.
//
// Thread-safe, except where a member requires the bound thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/observe/TaskScheduler.h"
#include "platform/ops/OperationScheduler.h"
#include "platform/ops/ServedQueue.h"

namespace tessivane {

class MainQueue final : public OperationScheduler, public TaskScheduler, public ServedQueue {
public:
  using Task = std::function<void()>;
  static constexpr std::chrono::milliseconds defaultPollInterval{10};

  MainQueue();
  // Requires: no operation of the queue is still pending. Tasks not yet run are dropped.
  ~MainQueue() override;

  // The process's main queue; never destroyed.
  static MainQueue& shared();

  // Makes the calling thread the one that runs the queue. Binding again from the same thread does
  // nothing; binding to another thread is a programming error and ends the process.
  void bindToCurrentThread();
  bool isBound() const;
  bool isMainThread() const;
  // The main queue the calling thread runs (the one bound last, when several are), or null.
  static MainQueue* boundToCurrentThread();

  // Runs `task` on the main thread as soon as possible, after the tasks posted before it.
  void post(Task task);
  // Runs `task` on the main thread once no task posted with post() is pending.
  void postWhenIdle(Task task);

  // The main loop as a notification queue's scheduler.
  void scheduleSoon(Task task) override { post(std::move(task)); }
  void scheduleWhenIdle(Task task) override { postWhenIdle(std::move(task)); }

  // Runs `task` on the main thread and returns when it has run: at once on the main thread
  // itself, else after the main thread has taken it in turn. Fails when no thread is bound.
  [[nodiscard]] Expected<void> performAndWait(Task task);

  // The queue's own loop: runs tasks until `condition` holds (true) or `timeout` has passed
  // (false). The condition is checked before and after each task, and at least every
  // `pollInterval` while idle, for conditions that other threads change without posting.
  // Requires: the bound thread.
  [[nodiscard]] bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                              std::chrono::milliseconds pollInterval = defaultPollInterval);

  // For waits on the bound thread (ServedQueue). Requires: the bound thread, for serveUntil.
  [[nodiscard]] bool serveUntil(const std::function<bool()>& isDone, Deadline deadline) override;
  void wakeUp() override;

  // For another event loop: called from any thread, with no lock held, whenever a task arrives;
  // the loop answers by calling runPendingTasks() on the main thread soon.
  void setWakeUpHandler(Task handler);

  // Runs the tasks that are pending now (not those they post), then, if no other task has
  // arrived meanwhile, the idle tasks pending now. Returns how many ran.
  // Requires: the bound thread.
  std::size_t runPendingTasks();

  // For an event loop that also serves input: runs the tasks posted with post() that are pending
  // now, in order, stopping early once `budget` has passed after a task. Answers whether it
  // stopped early with some of them still pending. Requires: the bound thread.
  bool runPendingTasksWithin(std::chrono::nanoseconds budget);
  // Runs the idle tasks pending now, in order, while no task posted with post() is pending.
  // Answers how many ran. Requires: the bound thread.
  std::size_t runPendingIdleTasks();
  bool hasPendingIdleTasks() const;

protected:
  void scheduleReadyOperation(std::shared_ptr<Operation> operation) override;
  bool runsOnCurrentThread() const override { return isMainThread(); }

private:
  enum class Kind { soon, whenIdle };

  void enqueue(Task task, Kind kind);
  Task takeTask(Kind kind);  // empty when none of that kind is pending
  Task takeNextTask();       // a soon task first, else an idle one
  bool hasSoonTasks() const;
  void requireMainThread(const char* what) const;
  bool serve(const std::function<bool()>& isDone, Deadline deadline, std::optional<std::chrono::milliseconds> pollInterval);

  std::atomic<std::thread::id> thread_{};
  mutable std::mutex mutex_;
  std::condition_variable taskArrived_;
  std::deque<Task> soonTasks_;
  std::deque<Task> idleTasks_;
  std::uint64_t wakeUps_ = 0;  // counts wakeUp() calls, so that a serving thread misses none
  std::shared_ptr<const Task> wakeUpHandler_;
};

}  // namespace tessivane
