// PressWaitGesture - a press that waits a short time for its release. Released in time, the press
// was a click: onClick runs and the gesture ends. When the time runs out first, or the release
// comes late, onHold makes the gesture that takes the press over (none: the press ends there). That
// gesture starts with the press, then gets the moves that came while waiting, the late release when
// that decided, and from then on every event.
//
//   waiting --release in time--> finished (onClick)
//   waiting --timer at the deadline, or a late release--> handed over --> as the follower goes
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/rules/ReleaseWait.h"

namespace tessivane {

class PressWaitGesture : public Gesture {
public:
  using Follower = std::function<std::unique_ptr<Gesture>()>;

  PressWaitGesture(double waitSeconds, std::function<void()> onClick, Follower onHold);

  Progress start(const GestureEvent& press) override;
  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;
  Progress otherPress(const GestureEvent& event) override;
  Progress key(const GestureEvent& event, bool pressed) override;
  Progress timer(double now) override;
  std::optional<double> timerTime() const override;

private:
  Progress handOver(const std::optional<GestureEvent>& lateRelease);

  double waitSeconds_;
  std::function<void()> onClick_;
  Follower onHold_;
  GestureEvent press_;
  std::optional<ReleaseWait> wait_;
  std::vector<GestureEvent> movesWhileWaiting_;
  std::unique_ptr<Gesture> follower_;
  bool handedOver_ = false;
};

}  // namespace tessivane
