/*
 * Settles a press once: the first call that can decide stores the outcome, and later calls return
 * it unchanged. Exactly at the deadline a release gives click, a timer drag.
 */
#include "tessivane/displays/framework/rules/ReleaseWait.h"

namespace tessivane {

ReleaseWait::ReleaseWait(double pressTime, double waitSeconds) : deadline_(pressTime + waitSeconds) {}

PressOutcome ReleaseWait::release(double time) {
  if (!outcome_) outcome_ = time <= deadline_ ? PressOutcome::click : PressOutcome::drag;
  return *outcome_;
}

std::optional<PressOutcome> ReleaseWait::timer(double time) {
  if (!outcome_ && time >= deadline_) outcome_ = PressOutcome::drag;
  return outcome_;
}

}  // namespace tessivane
