/*
 * A small state machine driven only by event times, which must not run backwards; nothing resets
 * it, so one object serves one key press.
 */
#include "tessivane/displays/framework/rules/HoldToStep.h"

#include <algorithm>

namespace tessivane {

namespace {

constexpr double delaySeconds = 0.66;
constexpr double minimumStepSeconds = 0.025;
constexpr double doublingSeconds = 1.0;
constexpr int largestStride = 8;

}  // namespace

HoldToStep::HoldToStep(double pressTime) : pressTime_(pressTime) {}

int HoldToStep::keyEvent(double time) {
  if (!stepping_) {
    if (time - pressTime_ <= delaySeconds) return 0;
    stepping_ = true;
    accelerationMark_ = time;
    // Backdated by one interval so that the next later event can already step.
    lastStep_ = time - minimumStepSeconds;
    return 0;
  }
  if (time - accelerationMark_ > doublingSeconds) {
    stride_ = std::min(2 * stride_, largestStride);
    accelerationMark_ = time;
  }
  if (time - lastStep_ <= minimumStepSeconds) return 0;
  lastStep_ = time;
  return stride_;
}

}  // namespace tessivane
