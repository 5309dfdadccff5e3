// WheelRestDetector - tells when the wheel has rested during a pan. Periodic ticks come every
// 0.25 s from the first wheel event on; the wheel rests at a tick that follows another tick with no
// wheel event between them, so the rest is seen between 0.25 s and 0.5 s after the last wheel event.
#pragma once

namespace tessivane {

class WheelRestDetector {
public:
  // The pan starts with a wheel event at `time`.
  explicit WheelRestDetector(double time);

  void wheel();
  // A periodic tick; true when the wheel has rested. Ticks come at nextTickTime().
  bool tick();
  double nextTickTime() const { return nextTick_; }

private:
  double nextTick_;
  bool lastWasTick_ = false;
};

}  // namespace tessivane
