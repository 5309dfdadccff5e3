// SerialDispatchQueue - one thread that runs posted tasks one at a time in the order they were
// posted. Thread-safe. An optional capacity, by count and by the bytes the tasks hold, lets a
// producer wait for room (back pressure); internal posts never wait.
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

  // capacity 0: unbounded; byteCapacity 0: unbounded. Tasks run once start() has been called.
  explicit SerialDispatchQueue(std::size_t capacity = 0, std::size_t byteCapacity = 0);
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
  // Waits while the queue holds `capacity` tasks, or while the bytes held by the queued tasks and
  // the running one would exceed the byte capacity with `bytes` added (a task is taken whatever
  // its bytes when none are held). The bytes count until the task has run. False when the queue
  // is closed meanwhile.
  bool postWaitingForRoom(Task task, std::size_t bytes = 0);
  // The bytes held by the queued tasks and the running one.
  std::size_t heldBytes() const;
  // Stops taking tasks: the queued ones still run, then the thread ends. `lastTasks` run after
  // those, before the end.
  void close(std::vector<Task> lastTasks = {});
  // Waits for the thread to end. Requires: not called on the queue's own thread.
  void join();
  bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
  struct Entry {
    Task task;
    std::size_t bytes = 0;
  };

  void run();
  bool hasRoomFor(std::size_t bytes) const;  // Requires: mutex_ held.

  std::size_t capacity_;
  std::size_t byteCapacity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> tasks_;
  std::size_t heldBytes_ = 0;
  bool closed_ = false;
  std::thread thread_;
};

}  // namespace tessivane
