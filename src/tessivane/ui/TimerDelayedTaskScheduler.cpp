// TimerDelayedTaskScheduler - delayed tasks on the Qt event loop's single-shot timers.
#include "tessivane/ui/TimerDelayedTaskScheduler.h"

#include <QtCore/QTimer>
#include <algorithm>
#include <limits>

namespace tessivane {

void TimerDelayedTaskScheduler::scheduleAfter(std::chrono::nanoseconds delay, Task task) {
  const auto maximum = std::chrono::milliseconds(std::numeric_limits<int>::max());
  const auto milliseconds = std::min(
      std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds::zero())), maximum);
  QTimer::singleShot(milliseconds, &context_, std::move(task));
}

}  // namespace tessivane
