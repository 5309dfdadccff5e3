/*
 * Turns repeats and the release of one key into strides from the HoldToStep rule. start must run
 * before key, because it creates hold_, which key dereferences unchecked.
 */
#include "tessivane/displays/framework/HoldToStepGesture.h"

namespace tessivane {

HoldToStepGesture::HoldToStepGesture(std::function<void(int stride)> step, std::function<void()> released)
    : step_(std::move(step)), released_(std::move(released)) {}

Gesture::Progress HoldToStepGesture::start(const GestureEvent& keyPress) {
  key_ = keyPress.key;
  hold_.emplace(keyPress.time);
  return Progress::tracking;
}

Gesture::Progress HoldToStepGesture::key(const GestureEvent& event, bool pressed) {
  if (event.key != key_ || (pressed && !event.isAutoRepeat)) return Progress::tracking;
  // A stride of zero means no step is due yet.
  if (const int stride = hold_->keyEvent(event.time); stride > 0) step_(stride);
  if (pressed) return Progress::tracking;
  if (released_) released_();
  return Progress::finished;
}

}  // namespace tessivane
