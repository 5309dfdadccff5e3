// Gesture - what a pane does between a press and the end of what the press started: a drag that
// draws feedback, a press that waits for its release, a held key that steps. A gesture is a state
// machine that a GestureTracker feeds with the events that arrive while it runs; it never runs an
// event loop of its own. Each handler answers whether the gesture goes on or has finished; once it
// has finished it gets no further events. A gesture that ends at a press that is not its own answers
// declined: the press then reaches the pane as if no gesture had run.
//
// Events come in the tracking pane's widget coordinates, stamped with the time on the tracker's
// clock (seconds), with the logical modifier keys held.
#pragma once

#include <optional>

#include <QtCore/QPointF>
#include <Qt>

#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

struct GestureEvent {
  double time = 0.0;
  QPointF position;
  Qt::MouseButton button = Qt::NoButton;
  LogicalModifiers modifiers;
  int clickCount = 0;  // presses: 1 for a single click, 2 for a double click, ...
  int key = 0;         // key events: the Qt key
  bool isAutoRepeat = false;
};

class Gesture {
public:
  enum class Progress { tracking, finished, declined };

  virtual ~Gesture() = default;

  // The event that started the gesture (a press, or a key press).
  virtual Progress start(const GestureEvent& /*event*/) { return Progress::tracking; }
  // The pointer moved with the button down, inside the tracked area.
  virtual Progress move(const GestureEvent& /*event*/) { return Progress::tracking; }
  // The button that started the gesture was released (wherever the pointer is).
  virtual Progress release(const GestureEvent& /*event*/) { return Progress::finished; }
  // A press while the gesture runs: of another button, or of its own once it was released. The
  // default swallows it.
  virtual Progress otherPress(const GestureEvent& /*event*/) { return Progress::tracking; }
  // A key press (pressed true) or release while the gesture runs.
  virtual Progress key(const GestureEvent& /*event*/, bool /*pressed*/) { return Progress::tracking; }
  // The time asked for by timerTime() has come (or later); `now` on the tracker's clock.
  virtual Progress timer(double /*now*/) { return Progress::tracking; }
  // When the gesture wants its next timer event; none for no timer. Asked after every event.
  virtual std::optional<double> timerTime() const { return std::nullopt; }
};

}  // namespace tessivane
