/*
 * Finds the rest by remembering whether the last call was a tick; the next tick time advances by
 * whole periods from the planned time, not from the actual call.
 */
#include "tessivane/displays/framework/rules/WheelRestDetector.h"

#include "tessivane/displays/framework/rules/GestureTiming.h"

namespace tessivane {

WheelRestDetector::WheelRestDetector(double time) : nextTick_(time + wheelRestPeriodSeconds) {}

void WheelRestDetector::wheel() {
  lastWasTick_ = false;
}

bool WheelRestDetector::tick() {
  nextTick_ += wheelRestPeriodSeconds;
  if (lastWasTick_) return true;
  lastWasTick_ = true;
  return false;
}

}  // namespace tessivane
