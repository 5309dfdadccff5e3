// MainQueue - tasks and operations for the main thread, with a loop of its own.
#include "platform/ops/MainQueue.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "platform/core/Fatal.h"
#include "platform/ops/CompletionSignal.h"
#include "platform/ops/Operation.h"

namespace tessivane {
namespace {

// The queues bound to a thread, in the order they were bound; a queue leaves when destroyed.
struct BoundMainQueues {
  std::mutex mutex;
  std::vector<MainQueue*> queues;
};

BoundMainQueues& boundMainQueues() {
  static auto* bound = new BoundMainQueues();  // never destroyed: queues may be bound until exit
  return *bound;
}

}  // namespace

MainQueue::MainQueue() = default;

MainQueue::~MainQueue() {
  BoundMainQueues& bound = boundMainQueues();
  std::lock_guard lock(bound.mutex);
  // Without this, boundToCurrentThread() would read a destroyed queue.
  std::erase(bound.queues, this);
}

MainQueue& MainQueue::shared() {
  static MainQueue* queue = new MainQueue();  // never destroyed: other threads may post at exit
  return *queue;
}

void MainQueue::bindToCurrentThread() {
  std::thread::id none{};
  std::thread::id self = std::this_thread::get_id();
  // A failed exchange writes the stored id into `none`: it stays empty on the first binding,
  // equals `self` on a repeat, and holds another thread's id in the fatal case.
  if (!thread_.compare_exchange_strong(none, self) && none != self) {
    fatalError("the main queue is already bound to another thread");
  }
  if (none == self) return;  // bound before
  BoundMainQueues& bound = boundMainQueues();
  std::lock_guard lock(bound.mutex);
  bound.queues.push_back(this);
}

MainQueue* MainQueue::boundToCurrentThread() {
  BoundMainQueues& bound = boundMainQueues();
  std::lock_guard lock(bound.mutex);
  // Searched from the back, so the newest binding wins: a thread that bound A and then B gets B.
  auto found = std::ranges::find_if(bound.queues.rbegin(), bound.queues.rend(),
                                    [](const MainQueue* queue) { return queue->isMainThread(); });
  return found == bound.queues.rend() ? nullptr : *found;
}

bool MainQueue::isBound() const { return thread_.load() != std::thread::id{}; }

bool MainQueue::isMainThread() const { return thread_.load() == std::this_thread::get_id(); }

void MainQueue::post(Task task) { enqueue(std::move(task), Kind::soon); }

void MainQueue::postWhenIdle(Task task) { enqueue(std::move(task), Kind::whenIdle); }

void MainQueue::enqueue(Task task, Kind kind) {
  // takeTask() returns an empty task to say that nothing is pending, so a queued empty one would
  // be mistaken for the end of the queue.
  if (!task) return;
  std::shared_ptr<const Task> handler;
  {
    std::lock_guard lock(mutex_);
    (kind == Kind::soon ? soonTasks_ : idleTasks_).push_back(std::move(task));
    // The shared pointer keeps this handler alive for the call below even if setWakeUpHandler()
    // replaces it meanwhile. The call comes after the unlock because a handler may use the queue,
    // whose mutex is not recursive.
    handler = wakeUpHandler_;
    taskArrived_.notify_all();
  }
  if (handler && *handler) (*handler)();
}

Expected<void> MainQueue::performAndWait(Task task) {
  // Run directly, the task goes ahead of those already pending.
  if (isMainThread()) {
    task();
    return {};
  }
  if (!isBound()) {
    return unexpected(Error::invalidArgument("no thread runs the main queue, so the task would never run"));
  }
  CompletionSignal signal;
  // Capturing by reference relies on wait() having no deadline: this frame, which holds both
  // objects, stays until the signal is marked.
  post([&signal, &task] {
    CompletionSignal::MarkDone markDone(signal);
    task();
  });
  signal.wait();
  return {};
}

bool MainQueue::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                         std::chrono::milliseconds pollInterval) {
  requireMainThread("runUntil");
  return serve(condition, std::chrono::steady_clock::now() + timeout, pollInterval);
}

bool MainQueue::serveUntil(const std::function<bool()>& isDone, Deadline deadline) {
  requireMainThread("serveUntil");
  // With no poll interval, a change of the condition is noticed only after a task or a wakeUp(),
  // so whoever changes it from another thread must call wakeUp(), as CompletionSignal::markDone()
  // does.
  return serve(isDone, deadline, std::nullopt);
}

void MainQueue::wakeUp() {
  std::lock_guard lock(mutex_);
  ++wakeUps_;
  taskArrived_.notify_all();
}

// The wake-up count is read before the condition is checked, so that a wakeUp() that follows a
// change of the condition is never slept through.
bool MainQueue::serve(const std::function<bool()>& isDone, Deadline deadline,
                      std::optional<std::chrono::milliseconds> pollInterval) {
  while (true) {
    std::uint64_t wakeUpsSeen = 0;
    {
      std::lock_guard lock(mutex_);
      wakeUpsSeen = wakeUps_;
    }
    if (isDone()) return true;
    // One task per pass, so the condition is checked again between tasks. The deadline is read
    // only when nothing is pending: with a zero timeout and three tasks queued, all three still
    // run unless the condition holds first.
    if (Task task = takeNextTask()) {
      task();
      continue;
    }
    auto now = std::chrono::steady_clock::now();
    if (deadline && now >= *deadline) return false;
    Deadline wakeAt = deadline;
    // Sleeps until the nearer of the two times. With a 10 ms poll and a deadline 25 ms away, the
    // waits end at about 10, 20 and 25 ms.
    if (pollInterval && (!wakeAt || now + *pollInterval < *wakeAt)) wakeAt = now + *pollInterval;
    // Evaluated with mutex_ held. A task or wake-up that came after the checks above is seen
    // before the first sleep: if 4 wake-ups were seen and the count is now 5, the wait ends at
    // once.
    auto mayGoOn = [&] { return !soonTasks_.empty() || !idleTasks_.empty() || wakeUps_ != wakeUpsSeen; };
    std::unique_lock lock(mutex_);
    if (wakeAt) {
      taskArrived_.wait_until(lock, *wakeAt, mayGoOn);
    } else {
      taskArrived_.wait(lock, mayGoOn);
    }
  }
}

void MainQueue::setWakeUpHandler(Task handler) {
  std::lock_guard lock(mutex_);
  // An empty handler clears the old one but leaves a non-null pointer, hence the double test in
  // enqueue().
  wakeUpHandler_ = std::make_shared<const Task>(std::move(handler));
}

std::size_t MainQueue::runPendingTasks() {
  requireMainThread("runPendingTasks");
  std::size_t soonCount = 0;
  std::size_t idleCount = 0;
  {
    std::lock_guard lock(mutex_);
    // The counts are fixed up front, so a task that posts itself again waits for the next call
    // instead of keeping this one going.
    soonCount = soonTasks_.size();
    idleCount = idleTasks_.size();
  }
  std::size_t ran = 0;
  for (std::size_t index = 0; index < soonCount; ++index, ++ran) {
    Task task = takeTask(Kind::soon);
    if (!task) return ran;  // a task ran the loop itself and took the rest
    task();
  }
  for (std::size_t index = 0; index < idleCount; ++index, ++ran) {
    // Checked before each idle task. With two soon tasks and three idle ones, if a soon task posts
    // another, the call returns 2 and leaves the idle tasks pending.
    if (hasSoonTasks()) break;
    Task task = takeTask(Kind::whenIdle);
    if (!task) break;
    task();
  }
  return ran;
}

bool MainQueue::runPendingTasksWithin(std::chrono::nanoseconds budget) {
  requireMainThread("runPendingTasksWithin");
  auto deadline = std::chrono::steady_clock::now() + budget;
  std::size_t soonCount = 0;
  {
    std::lock_guard lock(mutex_);
    soonCount = soonTasks_.size();
  }
  for (std::size_t index = 0; index < soonCount; ++index) {
    Task task = takeTask(Kind::soon);
    if (!task) return false;  // a task ran the loop itself and took the rest
    task();
    // The clock is read after a task, so one runs even on a zero budget. With three 3 ms tasks and
    // 5 ms, the second ends at 6 ms and the answer is true. The queue is asked again because a
    // task may have run the loop itself and emptied it.
    if (index + 1 < soonCount && std::chrono::steady_clock::now() >= deadline) return hasSoonTasks();
  }
  return false;
}

std::size_t MainQueue::runPendingIdleTasks() {
  requireMainThread("runPendingIdleTasks");
  std::size_t idleCount = 0;
  {
    std::lock_guard lock(mutex_);
    idleCount = idleTasks_.size();
  }
  std::size_t ran = 0;
  for (; ran < idleCount && !hasSoonTasks(); ++ran) {
    Task task = takeTask(Kind::whenIdle);
    if (!task) break;
    task();
  }
  return ran;
}

bool MainQueue::hasPendingIdleTasks() const {
  std::lock_guard lock(mutex_);
  return !idleTasks_.empty();
}

MainQueue::Task MainQueue::takeTask(Kind kind) {
  std::lock_guard lock(mutex_);
  std::deque<Task>& tasks = kind == Kind::soon ? soonTasks_ : idleTasks_;
  if (tasks.empty()) return {};
  // Moved out under the lock and run by the caller without it, so that a task can post further
  // tasks.
  Task task = std::move(tasks.front());
  tasks.pop_front();
  return task;
}

bool MainQueue::hasSoonTasks() const {
  std::lock_guard lock(mutex_);
  return !soonTasks_.empty();
}

MainQueue::Task MainQueue::takeNextTask() {
  if (Task task = takeTask(Kind::soon)) return task;
  return takeTask(Kind::whenIdle);
}

void MainQueue::scheduleReadyOperation(std::shared_ptr<Operation> operation) {
  // The posted task shares ownership of the operation until it has run, and takes its turn among
  // the ordinary soon tasks.
  post([this, operation = std::move(operation)] { runOperation(operation); });
}

void MainQueue::requireMainThread(const char* what) const {
  if (!isMainThread()) fatalError(fmt::format("MainQueue::{} called off the main queue's thread", what));
}

}  // namespace tessivane
