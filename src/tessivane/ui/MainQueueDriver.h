// MainQueueDriver - lets Qt's event loop run the main queue: tasks posted from any thread run on
// the GUI thread between Qt's own events, and idle tasks when the loop has nothing else to do.
//
// Each arrival wakes the driver through a queued call; the driver then runs the tasks pending at
// that moment, in order, for at most `budget` before it yields to input and comes back. Idle tasks
// run from a zero-interval timer, which Qt fires once the events waiting have been handled, and
// only while no ordinary task is pending. (The dispatcher's aboutToBlock would serve only loops
// that block: QEventLoop::exec does, loops that call processEvents do not.)
//
// Made and destroyed on the queue's bound thread, which runs Qt's event loop (the GUI thread).
// The queue must outlive the driver; tasks still pending at destruction stay in the queue.
#pragma once

#include <chrono>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QTimer>

namespace tessivane {

class MainQueue;

class MainQueueDriver final : public QObject {
public:
  static constexpr std::chrono::milliseconds defaultBudget{8};

  explicit MainQueueDriver(MainQueue& queue, std::chrono::nanoseconds budget = defaultBudget);
  ~MainQueueDriver() override;
  MainQueueDriver(const MainQueueDriver&) = delete;
  MainQueueDriver& operator=(const MainQueueDriver&) = delete;

private:
  struct WakeTarget;

  void runPendingTasks();
  void runIdleTasks();
  void scheduleIdleTasks();

  MainQueue& queue_;
  std::chrono::nanoseconds budget_;
  std::shared_ptr<WakeTarget> wakeTarget_;
  QTimer idleTimer_;
};

}  // namespace tessivane
