// SerialDispatchQueue - one thread that runs posted tasks in order.
#include "platform/ipc/SerialDispatchQueue.h"

#include <algorithm>

#include "platform/core/Fatal.h"

namespace tessivane {

// Runs tasks in order on one thread, with optional limits that make producers wait. post() and
// postWaitingForRoom() append under the mutex, run() takes from the front and runs each task with
// the mutex free, so a task may post more. One condition variable serves both the idle thread and
// waiting producers, hence notify_all at each change.
SerialDispatchQueue::SerialDispatchQueue(std::size_t capacity, std::size_t byteCapacity)
    : capacity_(capacity), byteCapacity_(byteCapacity) {}

void SerialDispatchQueue::start(std::shared_ptr<void> keepAlive) {
  thread_ = std::thread([this, keepAlive = std::move(keepAlive)]() mutable {
    run();
    keepAlive.reset();  // may destroy this queue: nothing touches it after this line
  });
}

SerialDispatchQueue::~SerialDispatchQueue() {
  close();
  // This is the case when releasing keepAlive at the end of the thread destroys the owner; a
  // thread cannot join itself.
  if (isCurrentThread()) {
    thread_.detach();
  } else if (thread_.joinable()) {
    thread_.join();
  }
}

bool SerialDispatchQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  tasks_.push_back({std::move(task), 0});
  changed_.notify_all();
  return true;
}

bool SerialDispatchQueue::hasRoomFor(std::size_t bytes) const {
  bool countRoom = capacity_ == 0 || tasks_.size() < capacity_;
  // With a byte capacity of 100 and 70 held, 30 more fit and 31 wait. A task of 150 is let in when
  // nothing is held, and then std::min keeps the unsigned subtraction at 0 instead of wrapping.
  bool byteRoom = byteCapacity_ == 0 || heldBytes_ == 0 || bytes <= byteCapacity_ - std::min(heldBytes_, byteCapacity_);
  return countRoom && byteRoom;
}

bool SerialDispatchQueue::postWaitingForRoom(Task task, std::size_t bytes) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || hasRoomFor(bytes); });
  if (closed_) return false;
  tasks_.push_back({std::move(task), bytes});
  heldBytes_ += bytes;
  changed_.notify_all();
  return true;
}

std::size_t SerialDispatchQueue::heldBytes() const {
  std::lock_guard lock(mutex_);
  return heldBytes_;
}

void SerialDispatchQueue::close(std::vector<Task> lastTasks) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  closed_ = true;
  // Appended under the same lock that sets closed_, so no other task can get in behind them. A
  // repeated close() returns earlier and does not run its lastTasks.
  for (Task& task : lastTasks) tasks_.push_back({std::move(task), 0});
  changed_.notify_all();
}

void SerialDispatchQueue::join() {
  if (isCurrentThread()) fatalError("A dispatch queue cannot wait for itself");
  if (thread_.joinable()) thread_.join();
}

void SerialDispatchQueue::run() {
  while (true) {
    Entry entry;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return closed_ || !tasks_.empty(); });
      // Empty after the wait means closed, so what was queued has already run.
      if (tasks_.empty()) return;
      entry = std::move(tasks_.front());
      tasks_.pop_front();
      // Wakes producers waiting on the count; the bytes are released only after the task has run.
      changed_.notify_all();
    }
    entry.task();
    entry.task = nullptr;  // what the task holds goes before its bytes stop counting
    std::lock_guard lock(mutex_);
    heldBytes_ -= entry.bytes;
    changed_.notify_all();
  }
}

}  // namespace tessivane
