/*
 * Keeps the rectangle of a pane's content that is drawn over the whole pane, and changes it for
 * pinches, zoom steps and scrolling. Those three first pass to the viewer pane's object and change
 * the bounds only there, while setCenteredAtPoint works directly on its own pane. Wheel pinches go
 * through the pane's pinch hook as began, changed and ended phases, with a delayed check supplying
 * the end that a wheel never reports.
 */
#include "tessivane/displays/framework/PaneMagnification.h"

#include <chrono>
#include <cmath>
#include <utility>

#include <QtCore/QPointer>
#include <QtGui/QWheelEvent>

#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/rules/GestureTiming.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"

namespace tessivane {

QPointF wheelDeltaInPoints(const QWheelEvent& event) {
  // An ordinary wheel notch has an angle delta of 120, so it becomes one line, or 10 points.
  return !event.pixelDelta().isNull() ? QPointF(event.pixelDelta()) : QPointF(event.angleDelta()) / 120.0 * wheelPointsPerLine;
}

PaneMagnification::PaneMagnification(DisplayPane& pane)
    : pane_(pane), bounds_{0.0, 0.0, static_cast<double>(pane.width()), static_cast<double>(pane.height())} {}

PaneMagnification& PaneMagnification::viewers() const { return pane_.tessivaneViewerDisplayPane()->paneMagnification(); }

// A pane 800 wide with bounds 400 wide gives 2; bounds without width, as in a pane not yet laid
// out, give 1 instead of a division by zero.
double PaneMagnification::factor() const { return bounds_.width > 0.0 ? pane_.width() / bounds_.width : 1.0; }

void PaneMagnification::showWholePane() {
  bounds_ = Rect{0.0, 0.0, static_cast<double>(pane_.width()), static_cast<double>(pane_.height())};
}

void PaneMagnification::setCenteredAtPoint(double magnification, Point point) {
  const std::optional<double> clamped = PaneGeometry::clampedMagnification(magnification);
  if (!clamped) return;
  bounds_ = PaneGeometry::magnifiedBounds(Size{static_cast<double>(pane_.width()), static_cast<double>(pane_.height())}, *clamped, point);
  pane_.update();
}

void PaneMagnification::magnifyWithEvent(double delta, QPointF widgetPosition) {
  PaneMagnification& viewer = viewers();
  if (&viewer != this) {
    // The position has to be in the viewer's coordinates before it is used there; mapTo requires
    // the viewer to be an ancestor of this pane.
    viewer.magnifyWithEvent(delta, pane_.mapTo(&viewer.pane_, widgetPosition));
    return;
  }
  const double scale = pane_.width() > 0 ? bounds_.width / pane_.width() : 1.0;
  // Widget y runs down and bounds y runs up, hence the flip. In an 800 by 600 pane with bounds
  // (200, 150, 400, 300), scale is 0.5 and widget point (400, 150) becomes (400, 375).
  const Point center{bounds_.x + widgetPosition.x() * scale, bounds_.y + (pane_.height() - widgetPosition.y()) * scale};
  setCenteredAtPoint(factor() * (1.0 + delta), center);
}

void PaneMagnification::scrollWheel(double deltaX, double deltaY) {
  PaneMagnification& viewer = viewers();
  if (&viewer != this) {
    viewer.scrollWheel(deltaX, deltaY);
    return;
  }
  const std::optional<Rect> scrolled =
      PaneGeometry::scrolledBounds(bounds_, Size{static_cast<double>(pane_.width()), static_cast<double>(pane_.height())}, deltaX, deltaY);
  if (!scrolled) return;
  bounds_ = *scrolled;
  pane_.update();
}

void PaneMagnification::step(double factor) {
  PaneMagnification& viewer = viewers();
  if (&viewer != this) {
    viewer.step(factor);
    return;
  }
  setCenteredAtPoint(this->factor() * factor, PaneGeometry::zoomStepCenter(bounds_));
}

void PaneMagnification::pinchByWheel(const QWheelEvent& event) {
  const QPointF notches = wheelDeltaInPoints(event) / wheelPointsPerLine;
  // The axis that moved further counts, with y winning a tie.
  const double steps = std::abs(notches.y()) >= std::abs(notches.x()) ? notches.y() : notches.x();
  if (steps == 0.0) return;
  // Only the first turn finds no stored position, so began is sent once per pinch.
  if (!wheelPinchAt_) pane_.pinch(DisplayPane::PinchPhase::began, 0.0, event.position());
  wheelPinchAt_ = event.position();
  pane_.pinch(DisplayPane::PinchPhase::changed, steps * wheelPinchStep, event.position());
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(wheelRestPeriodSeconds));
  // Each turn schedules its own check, and only the latest still matches the counter: after three
  // quick turns, checks 1 and 2 do nothing and check 3 ends the pinch. The QPointer covers a pane
  // deleted during the wait.
  pane_.gestureTracker().scheduler().scheduleAfter(rest, [pane = QPointer<DisplayPane>(&pane_), turn = ++wheelPinchTurns_] {
    if (pane == nullptr) return;
    PaneMagnification& magnification = pane->paneMagnification();
    if (turn != magnification.wheelPinchTurns_) return;
    // The position is cleared before the hook runs, so a turn arriving from then on begins a new
    // pinch.
    if (const std::optional<QPointF> at = std::exchange(magnification.wheelPinchAt_, std::nullopt))
      pane->pinch(DisplayPane::PinchPhase::ended, 0.0, *at);
  });
}

}  // namespace tessivane
