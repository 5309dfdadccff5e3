/*
 * Holds one pending click as a flag and a deadline: press sets both, and fire clears the flag at
 * the first timer that reaches the deadline.
 */
#include "tessivane/ui/rules/DelayedSingleClick.h"

namespace tessivane {

DelayedSingleClick::Press DelayedSingleClick::press(int clickCount, double time) {
  if (waiting_ && time <= deadline_) waiting_ = false;
  if (clickCount != 1) return Press::passOn;
  waiting_ = true;
  deadline_ = time + secondPressWaitSeconds;
  return Press::waiting;
}

bool DelayedSingleClick::fire(double time) {
  if (!waiting_ || time < deadline_) return false;
  waiting_ = false;
  return true;
}

}  // namespace tessivane
