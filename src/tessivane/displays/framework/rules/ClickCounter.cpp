/*
 * Counts successive presses by comparing each with the one just before it, not with the first of
 * the series.
 */
#include "tessivane/displays/framework/rules/ClickCounter.h"

#include <cmath>

namespace tessivane {

ClickCounter::ClickCounter(double interval, double maximumDistance)
    : interval_(interval), maximumDistance_(maximumDistance) {}

int ClickCounter::press(double time, Point location) {
  // A time earlier than the last press starts again at 1. With an interval of 0.5, presses at 0,
  // 0.4 and 0.8 count 1, 2, 3 if they stay close.
  const bool followsClosely = count_ > 0 && time >= lastTime_ && time - lastTime_ <= interval_ &&
                              std::abs(location.x - lastLocation_.x) <= maximumDistance_ &&
                              std::abs(location.y - lastLocation_.y) <= maximumDistance_;
  count_ = followsClosely ? count_ + 1 : 1;
  lastTime_ = time;
  lastLocation_ = location;
  return count_;
}

}  // namespace tessivane
