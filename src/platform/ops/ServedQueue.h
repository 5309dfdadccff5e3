// ServedQueue - a serial queue whose thread keeps running the queue's work while it waits for
// other work: the main queue on its thread, a context's private queue on the thread that runs one
// of its blocks. The work waited for may itself wait for the queue (a child context asks its
// parent, a worker performs a task on the main thread), so a thread that just blocked could wait
// for ever. Work run this way runs inside the wait, one piece at a time, in the queue's order.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace tessivane {

class ServedQueue {
public:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;

  // The queue the calling thread serves while it waits: the one whose work runs on it now (Scope),
  // else the main queue bound to it, else null.
  static ServedQueue* ofCallingThread();

  // Runs the queue's work until `isDone` holds (true) or `deadline` has passed (false), sleeping
  // while none is pending. Whoever makes `isDone` hold from another thread calls wakeUp()
  // afterwards, so the wait ends at once, never on a poll tick.
  // Requires: the calling thread serves this queue.
  [[nodiscard]] virtual bool serveUntil(const std::function<bool()>& isDone, Deadline deadline) = 0;
  // Makes the serving thread check its condition again. Any thread.
  virtual void wakeUp() = 0;

  // Makes `queue` the one the calling thread serves, for the scope (the queue's work runs in it).
  class Scope {
  public:
    explicit Scope(ServedQueue* queue);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    ServedQueue* previous_;
  };

protected:
  ServedQueue() = default;
  ~ServedQueue() = default;
  ServedQueue(const ServedQueue&) = delete;
  ServedQueue& operator=(const ServedQueue&) = delete;
};

}  // namespace tessivane
