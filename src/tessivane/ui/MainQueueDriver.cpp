// MainQueueDriver - the main queue run by Qt's event loop.
#include "tessivane/ui/MainQueueDriver.h"

#include <atomic>
#include <mutex>

#include <QtCore/QCoreApplication>

#include "platform/core/Fatal.h"
#include "platform/ops/MainQueue.h"

namespace tessivane {

// What the queue's wake-up handler reaches from any thread: the driver while it lives, and
// whether a run is already on its way, so that a burst of posts costs one queued call.
struct MainQueueDriver::WakeTarget {
  std::mutex mutex;
  MainQueueDriver* driver = nullptr;
  std::atomic<bool> runScheduled{false};

  void wake() {
    if (runScheduled.exchange(true)) return;
    std::lock_guard lock(mutex);
    if (driver == nullptr) return;
    MainQueueDriver* target = driver;
    QMetaObject::invokeMethod(target, [target] { target->runPendingTasks(); }, Qt::QueuedConnection);
  }
};

MainQueueDriver::MainQueueDriver(MainQueue& queue, std::chrono::nanoseconds budget)
    : queue_(queue), budget_(budget), wakeTarget_(std::make_shared<WakeTarget>()) {
  if (QCoreApplication::instance() == nullptr) fatalError("MainQueueDriver needs the Qt application to exist");
  idleTimer_.setSingleShot(true);
  idleTimer_.setInterval(0);
  connect(&idleTimer_, &QTimer::timeout, this, &MainQueueDriver::runIdleTasks);
  wakeTarget_->driver = this;
  std::weak_ptr<WakeTarget> target = wakeTarget_;
  queue_.setWakeUpHandler([target] {
    if (std::shared_ptr<WakeTarget> live = target.lock()) live->wake();
  });
  wakeTarget_->wake();  // tasks posted before the driver existed
}

MainQueueDriver::~MainQueueDriver() {
  queue_.setWakeUpHandler({});
  std::lock_guard lock(wakeTarget_->mutex);
  wakeTarget_->driver = nullptr;
}

void MainQueueDriver::runPendingTasks() {
  wakeTarget_->runScheduled.store(false);
  // Tasks that arrive meanwhile schedule the next run themselves; a run cut short by the budget
  // comes back after the events that are waiting.
  if (queue_.runPendingTasksWithin(budget_)) wakeTarget_->wake();
  scheduleIdleTasks();
}

void MainQueueDriver::runIdleTasks() {
  queue_.runPendingIdleTasks();
  scheduleIdleTasks();  // those that ordinary tasks kept waiting
}

void MainQueueDriver::scheduleIdleTasks() {
  if (!idleTimer_.isActive() && queue_.hasPendingIdleTasks()) idleTimer_.start();
}

}  // namespace tessivane
