/*
 * Holds a press back until it proves to be a click or a hold, then acts as a relay for the gesture
 * that onHold makes. The state lies in two members: once follower_ is set every call goes straight
 * to it, and handedOver_ stays true even when no follower came. start must run first, because
 * release and timer read wait_ without a check.
 */
#include "tessivane/displays/framework/PressWaitGesture.h"

#include <utility>

namespace tessivane {

PressWaitGesture::PressWaitGesture(double waitSeconds, std::function<void()> onClick, Follower onHold)
    : waitSeconds_(waitSeconds), onClick_(std::move(onClick)), onHold_(std::move(onHold)) {}

Gesture::Progress PressWaitGesture::start(const GestureEvent& press) {
  press_ = press;
  wait_.emplace(press.time, waitSeconds_);
  return Progress::tracking;
}

Gesture::Progress PressWaitGesture::move(const GestureEvent& event) {
  if (follower_ != nullptr) return follower_->move(event);
  movesWhileWaiting_.push_back(event);
  return Progress::tracking;
}

Gesture::Progress PressWaitGesture::release(const GestureEvent& event) {
  if (follower_ != nullptr) return follower_->release(event);
  if (wait_->release(event.time) == PressOutcome::click) {
    onClick_();
    return Progress::finished;
  }
  return handOver(event);
}

Gesture::Progress PressWaitGesture::otherPress(const GestureEvent& event) {
  return follower_ != nullptr ? follower_->otherPress(event) : Progress::tracking;
}

Gesture::Progress PressWaitGesture::key(const GestureEvent& event, bool pressed) {
  return follower_ != nullptr ? follower_->key(event, pressed) : Progress::tracking;
}

Gesture::Progress PressWaitGesture::timer(double now) {
  if (follower_ != nullptr) return follower_->timer(now);
  // handedOver_ keeps a press without a follower from being handed over twice.
  if (handedOver_ || wait_->timer(now) != PressOutcome::drag) return Progress::tracking;
  return handOver(std::nullopt);
}

std::optional<double> PressWaitGesture::timerTime() const {
  if (follower_ != nullptr) return follower_->timerTime();
  if (handedOver_ || !wait_) return std::nullopt;
  return wait_->deadline();
}

Gesture::Progress PressWaitGesture::handOver(const std::optional<GestureEvent>& lateRelease) {
  handedOver_ = true;
  follower_ = onHold_ ? onHold_() : nullptr;
  if (follower_ == nullptr) return Progress::finished;
  if (follower_->start(press_) == Progress::finished) return Progress::finished;
  // The moves are taken out of the member and replayed in the order they came. If the follower
  // finishes on one, the later moves and the late release are dropped.
  for (const GestureEvent& pending : std::exchange(movesWhileWaiting_, {}))
    if (follower_->move(pending) == Progress::finished) return Progress::finished;
  if (lateRelease) return follower_->release(*lateRelease);
  return Progress::tracking;
}

}  // namespace tessivane
