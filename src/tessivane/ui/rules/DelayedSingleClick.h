// DelayedSingleClick - a single click whose action waits a moment for a second press: a press with
// click count 1 starts the wait; another press within the wait cancels the action (the second
// click goes on as a click of its own), and a timer at or after the end of the wait lets the action
// go, once. Presses with another click count are passed on. Times are seconds on an injected clock.
#pragma once

namespace tessivane {

class DelayedSingleClick {
public:
  static constexpr double secondPressWaitSeconds = 0.2;

  enum class Press { passOn, waiting };

  // A left press with its click count at time.
  Press press(int clickCount, double time);
  // At a timer: whether the waiting click's action is due now (true once).
  bool fire(double time);
  bool isWaiting() const { return waiting_; }
  double deadline() const { return deadline_; }

private:
  bool waiting_ = false;
  double deadline_ = 0.0;
};

}  // namespace tessivane
