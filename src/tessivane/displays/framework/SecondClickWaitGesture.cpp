/*
 * Events take one of two paths: before the handover they are recorded against a deadline, and
 * after it they go straight to the follower gesture. The switch is one-way and happens in
 * handOver, which replays the recorded press, moves and release in that order. start has to come
 * first, because it stores the press to replay and the deadline that timer and otherPress compare
 * with.
 */
#include "tessivane/displays/framework/SecondClickWaitGesture.h"

#include <utility>

namespace tessivane {

SecondClickWaitGesture::SecondClickWaitGesture(double waitSeconds, Follower onSingle)
    : waitSeconds_(waitSeconds), onSingle_(std::move(onSingle)) {}

// A press at 10.0 with a wait of 0.3 gives the deadline 10.3, so event times and the now given to
// timer must come from one clock.
Gesture::Progress SecondClickWaitGesture::start(const GestureEvent& press) {
  press_ = press;
  deadline_ = press.time + waitSeconds_;
  return Progress::tracking;
}

Gesture::Progress SecondClickWaitGesture::move(const GestureEvent& event) {
  if (follower_ != nullptr) return follower_->move(event);
  if (waiting()) movesWhileWaiting_.push_back(event);
  return Progress::tracking;
}

Gesture::Progress SecondClickWaitGesture::release(const GestureEvent& event) {
  if (follower_ != nullptr) return follower_->release(event);
  // Released while waiting: the gesture goes on waiting for a second press with the button up.
  if (waiting()) releaseWhileWaiting_ = event;
  return Progress::tracking;
}

Gesture::Progress SecondClickWaitGesture::otherPress(const GestureEvent& event) {
  if (waiting()) {
    // Only the press that follows the release can start a double click; others are swallowed.
    if (event.button != Qt::LeftButton || !releaseWhileWaiting_) return Progress::tracking;
    // The bound is inclusive here, while timer hands over from the same instant on: exactly at the
    // deadline, whichever is called first decides.
    if (event.time <= deadline_) return Progress::declined;
    // The timer is late: the single click acts first, then the press is the pane's.
    if (handOver() == Progress::finished) return Progress::declined;
  }
  // A late press also gets here when the follower is still tracking after the handover; it then
  // counts as another press of that follower.
  return follower_ != nullptr ? follower_->otherPress(event) : Progress::finished;
}

// Keys that arrive while waiting are not recorded, so the replay does not contain them.
Gesture::Progress SecondClickWaitGesture::key(const GestureEvent& event, bool pressed) {
  return follower_ != nullptr ? follower_->key(event, pressed) : Progress::tracking;
}

Gesture::Progress SecondClickWaitGesture::timer(double now) {
  if (follower_ != nullptr) return follower_->timer(now);
  if (!waiting() || now < deadline_) return Progress::tracking;
  return handOver();
}

std::optional<double> SecondClickWaitGesture::timerTime() const {
  if (follower_ != nullptr) return follower_->timerTime();
  if (!waiting()) return std::nullopt;
  return deadline_;
}

Gesture::Progress SecondClickWaitGesture::handOver() {
  handedOver_ = true;
  follower_ = onSingle_ ? onSingle_() : nullptr;
  if (follower_ == nullptr) return Progress::finished;
  // Every answer but tracking, declined included, becomes finished: otherPress tests for finished
  // alone to know that the late press is free for the pane.
  if (follower_->start(press_) != Progress::tracking) return Progress::finished;
  for (const GestureEvent& pending : std::exchange(movesWhileWaiting_, {}))
    if (follower_->move(pending) != Progress::tracking) return Progress::finished;
  if (!releaseWhileWaiting_) return Progress::tracking;
  return follower_->release(*releaseWhileWaiting_) == Progress::tracking ? Progress::tracking : Progress::finished;
}

}  // namespace tessivane
