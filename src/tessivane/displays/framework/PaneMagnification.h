// PaneMagnification - how much of a pane's content shows: its bounds, the part drawn over the whole
// pane ((origin, size) in the pane's view coordinates, y up), whose magnification is the pane's
// width over the bounds' width, kept within 1...4. A pinch magnifies about the point where it
// happens, the zoom steps about the middle of the bounds in x and their top, and the wheel scrolls
// the magnified content; on a nested pane each acts on the viewer pane. Owned by its pane; main
// thread only.
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QPointF>

#include "tessivane/drawing/rules/Rects.h"

class QWheelEvent;

namespace tessivane {

class DisplayPane;

// A wheel event's movement in points: its pixels when it has them, else its lines.
inline constexpr double wheelPointsPerLine = 10.0;
QPointF wheelDeltaInPoints(const QWheelEvent& event);

class PaneMagnification {
public:
  // The magnification of a notch of the wheel turned with Command held.
  static constexpr double wheelPinchStep = 0.1;

  explicit PaneMagnification(DisplayPane& pane);

  double factor() const;
  const Rect& bounds() const { return bounds_; }
  // The bounds of the whole pane, unmagnified (the pane's size changed).
  void showWholePane();
  // Clamped to [1, 4]; NaN changes nothing. point is in view coordinates.
  void setCenteredAtPoint(double magnification, Point point);
  // A pinch by delta at a widget position.
  void magnifyWithEvent(double delta, QPointF widgetPosition);
  // A scroll by (deltaX, deltaY) points.
  void scrollWheel(double deltaX, double deltaY);
  // The magnification times factor about the middle of the bounds in x and their top.
  void step(double factor);
  // A wheel turned with Command held: a step of the wheel's pinch, which the pane's pinch hook gets
  // and which ends once the wheel has rested for a wheel rest period.
  void pinchByWheel(const QWheelEvent& event);

private:
  PaneMagnification& viewers() const;

  DisplayPane& pane_;
  Rect bounds_;
  // The wheel's pinch while it lasts: where the wheel turned last, and which turn the rest check
  // that ends it waits after (the checks of earlier turns are dropped).
  std::optional<QPointF> wheelPinchAt_;
  std::uint64_t wheelPinchTurns_ = 0;
};

}  // namespace tessivane
