// SecondClickWaitGesture - a single click that waits a short time for a second press before it
// acts. A second press of the left button in time means the click starts a double click: the
// gesture ends without acting and declines that press, which reaches the pane as its own event with
// its click count. When the time runs out first, onSingle makes the gesture that acts on the press
// (none: the press ends there). That gesture starts with the press, then gets the moves and the
// release that came while waiting, and from then on every event.
//
//   waiting --second press in time--> declined (the press goes on to the pane)
//   waiting --timer at the deadline, or a late second press--> handed over --> as the follower goes
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tessivane/displays/framework/Gesture.h"

namespace tessivane {

class SecondClickWaitGesture : public Gesture {
public:
  using Follower = std::function<std::unique_ptr<Gesture>()>;

  SecondClickWaitGesture(double waitSeconds, Follower onSingle);

  Progress start(const GestureEvent& press) override;
  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;
  Progress otherPress(const GestureEvent& event) override;
  Progress key(const GestureEvent& event, bool pressed) override;
  Progress timer(double now) override;
  std::optional<double> timerTime() const override;

private:
  bool waiting() const { return !handedOver_; }
  Progress handOver();

  double waitSeconds_;
  Follower onSingle_;
  GestureEvent press_;
  double deadline_ = 0.0;
  // The moves and the release that came while waiting, in order.
  std::vector<GestureEvent> movesWhileWaiting_;
  std::optional<GestureEvent> releaseWhileWaiting_;
  std::unique_ptr<Gesture> follower_;
  bool handedOver_ = false;
};

}  // namespace tessivane
