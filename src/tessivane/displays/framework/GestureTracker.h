// GestureTracker - runs one Gesture at a time for a pane: it turns the pane's Qt events into
// GestureEvents stamped on its clock, counts clicks, feeds the running gesture and gives it the
// timer events it asks for. A pane feeds its mouse and key events here first; what the tracker
// takes goes nowhere else.
//
//   idle --begin--> tracking --(a handler answers finished)--> idle
//   tracking --begin (a new gesture takes over)--> tracking
//   tracking --cancel--> idle
//
// While a gesture runs, it gets moves with its button held that lie in its area (the others are
// taken and dropped), the release of its button (others are dropped), the presses that come while
// it runs (a press it declines goes on to the pane, counted as the pane's own), key presses and releases (an auto-repeated release is X11's half of a repeat and dropped; an
// auto-repeated press is a repeat) and its timers. A gesture may begin another from inside a
// handler; the old one is destroyed once that handler has returned.
//
// The clock and the scheduler are injected: tests drive both. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/rules/ClickCounter.h"
#include "tessivane/drawing/rules/Rects.h"

class QKeyEvent;
class QMouseEvent;

namespace tessivane {

class DelayedTaskScheduler;

class GestureTracker {
public:
  // Seconds, never going back.
  using Clock = std::function<double()>;

  // With the steady clock, the event loop's timers and the platform's double-click interval and
  // distance.
  GestureTracker();
  ~GestureTracker();
  GestureTracker(const GestureTracker&) = delete;
  GestureTracker& operator=(const GestureTracker&) = delete;

  void setClock(Clock clock) { clock_ = std::move(clock); }
  // scheduler must outlive the tracker; nullptr goes back to the event loop's timers.
  void setScheduler(DelayedTaskScheduler* scheduler);
  double now() const { return clock_(); }
  // The scheduler of the gestures' timers, which the pane's other waits share.
  DelayedTaskScheduler& scheduler();

  // The event of a press, its click count counted (left presses only; others count 0).
  GestureEvent pressEvent(const QMouseEvent& event);
  // The event of a key press or release.
  GestureEvent keyEvent(const QKeyEvent& event) const;

  // Starts gesture with the event that began it, ending one that runs (the new one tracks the
  // button of the event, or else the button of the one it ends). Moves outside area (widget
  // coordinates, half-open) do not reach it; without an area every move does.
  void begin(std::unique_ptr<Gesture> gesture, const GestureEvent& start, std::optional<Rect> area = std::nullopt);
  void cancel();
  bool isTracking() const { return current_ != nullptr; }

  // Each answers whether a running gesture took the event.
  bool mousePress(const QMouseEvent& event);
  bool mouseMove(const QMouseEvent& event);
  bool mouseRelease(const QMouseEvent& event);
  bool keyPress(const QKeyEvent& event);
  bool keyRelease(const QKeyEvent& event);

private:
  struct Liveness {
    GestureTracker* tracker;
  };

  GestureEvent mouseEvent(const QMouseEvent& event) const;
  // The running gesture's answer; finished when none runs.
  Gesture::Progress feed(const std::function<Gesture::Progress(Gesture&)>& handler);
  void retire();
  void armTimer();
  void timerFired(std::uint64_t generation);

  Clock clock_;
  DelayedTaskScheduler* scheduler_ = nullptr;
  std::unique_ptr<DelayedTaskScheduler> ownScheduler_;
  ClickCounter clicks_;
  std::unique_ptr<Gesture> current_;
  Qt::MouseButton button_ = Qt::NoButton;
  std::optional<Rect> area_;
  // Gestures ended or replaced inside a handler, destroyed when it has returned.
  std::vector<std::unique_ptr<Gesture>> retired_;
  int feeding_ = 0;
  std::optional<double> armedTime_;
  std::uint64_t timerGeneration_ = 0;
  // Timers scheduled hold this weakly: they do nothing once the tracker is gone.
  std::shared_ptr<Liveness> liveness_;
};

}  // namespace tessivane
