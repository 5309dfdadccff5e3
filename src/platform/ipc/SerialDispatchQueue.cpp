// SerialDispatchQueue - one thread that runs posted tasks in order.
#include "platform/ipc/SerialDispatchQueue.h"

#include "platform/core/Fatal.h"

namespace tessivane {

SerialDispatchQueue::SerialDispatchQueue(std::size_t capacity) : capacity_(capacity) {}

void SerialDispatchQueue::start(std::shared_ptr<void> keepAlive) {
  thread_ = std::thread([this, keepAlive = std::move(keepAlive)]() mutable {
    run();
    keepAlive.reset();  // may destroy this queue: nothing touches it after this line
  });
}

SerialDispatchQueue::~SerialDispatchQueue() {
  close();
  if (isCurrentThread()) {
    thread_.detach();
  } else if (thread_.joinable()) {
    thread_.join();
  }
}

bool SerialDispatchQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  changed_.notify_all();
  return true;
}

bool SerialDispatchQueue::postWaitingForRoom(Task task) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || capacity_ == 0 || tasks_.size() < capacity_; });
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  changed_.notify_all();
  return true;
}

void SerialDispatchQueue::close(std::vector<Task> lastTasks) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  closed_ = true;
  for (Task& task : lastTasks) tasks_.push_back(std::move(task));
  changed_.notify_all();
}

void SerialDispatchQueue::join() {
  if (isCurrentThread()) fatalError("A dispatch queue cannot wait for itself");
  if (thread_.joinable()) thread_.join();
}

void SerialDispatchQueue::run() {
  while (true) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return closed_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      changed_.notify_all();
    }
    task();
  }
}

}  // namespace tessivane
