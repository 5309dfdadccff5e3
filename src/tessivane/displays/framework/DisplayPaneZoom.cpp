// DisplayPane: magnification by pinch, scrolling of the magnified content and the zoom window that
// shows the pane while "z" is held. All of it acts on the viewer pane.
#include "tessivane/displays/framework/DisplayPane.h"

#include <QtCore/QParallelAnimationGroup>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QPointer>
#include <QtGui/QWheelEvent>
#include <chrono>
#include <cmath>
#include <utility>

#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/GestureTiming.h"

namespace tessivane {

// ---- Magnification and scrolling

double DisplayPane::magnification() const { return bounds_.width > 0.0 ? width() / bounds_.width : 1.0; }

// Magnification is not stored: it is the pane's width divided by bounds_.width, so magnifying
// means replacing bounds_. With a pane 400 wide, bounds of 200 give 2. When the clamping yields no
// value, bounds_ stays as it was and nothing is repainted. This method does not forward to the
// viewer pane; its callers do that first.
void DisplayPane::setMagnificationCenteredAtPoint(double magnification, Point point) {
  const std::optional<double> clamped = PaneGeometry::clampedMagnification(magnification);
  if (!clamped) return;
  bounds_ = PaneGeometry::magnifiedBounds(Size{static_cast<double>(width()), static_cast<double>(height())}, *clamped, point);
  update();
}

void DisplayPane::magnifyWithEvent(double delta, QPointF widgetPosition) {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    // The position has to be mapped into the viewer's coordinates, or the content would grow
    // around the wrong point.
    viewer->magnifyWithEvent(delta, mapTo(viewer, widgetPosition));
    return;
  }
  // Scale is the number of bounds units per widget pixel. The y axis is turned over, because the
  // widget counts from the top and the bounds from the bottom. In a 400 by 300 pane with bounds
  // 200 wide at the origin, the scale is 0.5 and the position (100, 50) becomes (50, 125).
  const double scale = width() > 0 ? bounds_.width / width() : 1.0;
  const Point center{bounds_.x + widgetPosition.x() * scale, bounds_.y + (height() - widgetPosition.y()) * scale};
  // The delta is relative to the current magnification: 0.1 at magnification 2 asks for 2.2.
  setMagnificationCenteredAtPoint(magnification() * (1.0 + delta), center);
}

void DisplayPane::pinch(PinchPhase phase, double delta, QPointF widgetPosition) {
  if (phase == PinchPhase::changed) magnifyWithEvent(delta, widgetPosition);
}

// A wheel reports no end of its gesture, so one is made up: the first event sends began, each
// event with movement sends changed, and a rest without further events sends ended.
void DisplayPane::pinchByWheel(const QWheelEvent& event) {
  const QPointF notches = wheelDeltaInPoints(event) / wheelPointsPerLine;
  // The axis that moved further decides, and y wins a tie: notches of (-3, 1) give -3 steps.
  const double steps = std::abs(notches.y()) >= std::abs(notches.x()) ? notches.y() : notches.x();
  if (steps == 0.0) return;
  // An empty wheelPinchAt_ means that no wheel pinch is running.
  if (!wheelPinchAt_) pinch(PinchPhase::began, 0.0, event.position());
  wheelPinchAt_ = event.position();
  pinch(PinchPhase::changed, steps * wheelPinchStep, event.position());
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(wheelRestPeriodSeconds));
  // Every event raises wheelPinchTurns_ and schedules its own task. After three quick events the
  // tasks hold 1, 2 and 3; the first two find 3 and return, and only the last ends the pinch. The
  // QPointer covers a pane deleted during the wait.
  gestureTracker().scheduler().scheduleAfter(rest, [pane = QPointer<DisplayPane>(this), turn = ++wheelPinchTurns_] {
    if (pane == nullptr || turn != pane->wheelPinchTurns_) return;
    if (const std::optional<QPointF> at = std::exchange(pane->wheelPinchAt_, std::nullopt)) pane->pinch(PinchPhase::ended, 0.0, *at);
  });
}

void DisplayPane::scrollWheel(double deltaX, double deltaY) {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    viewer->scrollWheel(deltaX, deltaY);
    return;
  }
  const std::optional<Rect> scrolled =
      PaneGeometry::scrolledBounds(bounds_, Size{static_cast<double>(width()), static_cast<double>(height())}, deltaX, deltaY);
  // No value means there is nothing to scroll, so the repaint is spared.
  if (!scrolled) return;
  bounds_ = *scrolled;
  update();
}

// ---- The zoom window

QWidget* DisplayPane::zoomWindow() const { return zoomWindow_ != nullptr ? zoomWindow_->window() : nullptr; }

void DisplayPane::zoom() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    viewer->zoom();
    return;
  }
  if (zoomed_) return;
  const QRect start(mapToGlobal(QPoint(0, 0)), size());
  // A pane that is itself the window has no surrounding frame to grow into. The rectangle then
  // stays invalid, and the window keeps the start rectangle below.
  const QRect end = window() != this ? window()->frameGeometry() : QRect();
  DataCollection* collection = dataCollection();
  DisplayPane_DisplayManager* manager = displayManager();
  PaneGridHost* host = gridHost();
  WindowServices* services = paneEnvironment().windowServices;
  if (collection == nullptr || manager == nullptr || services == nullptr) return;
  PaneArrangement* arrangement = host != nullptr ? &host->arrangement() : PaneArrangement::of(collection);
  if (arrangement == nullptr) return;
  Value::Dictionary context;
  // This call also fills context, which newPaneForDataObject needs further down.
  const RepresentedObject dataObject = arrangement->dataObjectForViewController(manager, &context);
  if (dataObject.isNil()) return;
  // A stored object gets a display of its own, unless the pane's kind zooms by copy; a model a
  // copy of this display through its archive.
  const PaneKind* kind = manager->environment().kinds().kind(manager->archiveTag());
  const bool byCopy = dataObject.storedObject.get() == nullptr || (kind != nullptr && kind->zoomsByCopy);
  std::shared_ptr<DisplayPane_DisplayManager> shown;
  if (!byCopy) {
    shown = manager->environment().newPaneForDataObject(dataObject, context);
    if (shown != nullptr) shown->mutateToViewController(*manager);
  } else {
    shown = manager->copy();
    if (shown != nullptr) {
      shown->mutateToViewController(*manager);
      shown->setDataCollection(collection);
    }
  }
  if (shown == nullptr) return;
  zoomWindow_ = services->makeZoomWindow(collection, shown);
  // Resetting here leaves no half-made zoom window behind, and zoomed_ is still false, so a later
  // call can try again.
  if (zoomWindow_ == nullptr || zoomWindow_->window() == nullptr) {
    zoomWindow_.reset();
    return;
  }
  QWidget* window = zoomWindow_->window();
  // The window starts transparent, exactly over the pane, and then fades in while it grows.
  window->setGeometry(start);
  window->setWindowOpacity(0.0);
  window->show();
  auto* animation = new QParallelAnimationGroup(window);
  auto* fade = new QPropertyAnimation(window, "windowOpacity", animation);
  fade->setDuration(static_cast<int>(zoomAnimationSeconds * 1000));
  fade->setEndValue(1.0);
  auto* grow = new QPropertyAnimation(window, "geometry", animation);
  grow->setDuration(static_cast<int>(zoomAnimationSeconds * 1000));
  grow->setEndValue(end.isValid() ? end : start);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  // Set only once the window is up. The strip is discarded afterwards, because its items are made
  // according to isZoomed().
  zoomed_ = true;
  discardTouchBar();
}

// endZoom calls this after it has closed the window. The manager's hook runs while zoomed_ is
// still true.
void DisplayPane::zoomDidEnd() {
  if (DisplayPane_DisplayManager* manager = displayManager()) manager->zoomOfViewDidEnd();
  zoomed_ = false;
  discardTouchBar();
}

}  // namespace tessivane
