// TimerDelayedTaskScheduler - delayed tasks on the Qt event loop's single-shot timers. Tasks still
// waiting when the scheduler goes are dropped. Main thread only.
#pragma once

#include <QtCore/QObject>

#include "tessivane/application/DelayedTaskScheduler.h"

namespace tessivane {

class TimerDelayedTaskScheduler final : public DelayedTaskScheduler {
public:
  // Delays are rounded up to whole milliseconds, at most the timers' maximum (about 24 days).
  void scheduleAfter(std::chrono::nanoseconds delay, Task task) override;

private:
  QObject context_;
};

}  // namespace tessivane
