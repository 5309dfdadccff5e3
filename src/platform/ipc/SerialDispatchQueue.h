// SerialDispatchQueue - one thread that runs posted tasks one at a time in the order they were
// posted. Thread-safe. An optional capacity lets a producer wait for room (back pressure);
// internal posts never wait.
//
//   accepting --close()--> closing (runs what is queued, then the thread ends)
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivane {

class SerialDispatchQueue {
public:
  using Task = std::function<void()>;

  // capacity 0: unbounded. Tasks run once start() has been called.
  explicit SerialDispatchQueue(std::size_t capacity = 0);
  // Closes the queue and joins its thread; on the queue's own thread the thread is detached
  // instead, which is safe only while `keepAlive` of start() owns the queue.
  ~SerialDispatchQueue();
  SerialDispatchQueue(const SerialDispatchQueue&) = delete;
  SerialDispatchQueue& operator=(const SerialDispatchQueue&) = delete;

  // Starts the thread; it holds `keepAlive` (the queue's owner) until it ends, so that an owner
  // released by one of its own tasks is destroyed only after the last task.
  void start(std::shared_ptr<void> keepAlive = {});

  // False when the queue is closed; the task is then not run.
  bool post(Task task);
  // Waits while the queue holds `capacity` tasks; false when the queue is closed meanwhile.
  bool postWaitingForRoom(Task task);
  // Stops taking tasks: the queued ones still run, then the thread ends. `lastTasks` run after
  // those, before the end.
  void close(std::vector<Task> lastTasks = {});
  // Waits for the thread to end. Requires: not called on the queue's own thread.
  void join();
  bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
  void run();

  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> tasks_;
  bool closed_ = false;
  std::thread thread_;
};

}  // namespace tessivane
