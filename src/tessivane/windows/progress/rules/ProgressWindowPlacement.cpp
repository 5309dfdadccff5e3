// ProgressWindowPlacement - where progress windows appear.
#include "tessivane/windows/progress/rules/ProgressWindowPlacement.h"

#include <algorithm>

namespace tessivane {

// Keeps one remembered top-left corner and moves it on as windows appear or are moved.
// placeNewWindow reads the corner through topLeftPoint, answers it and stores the cascaded one
// through setTopLeftPoint, so the stored point is the next window's place, not the last one's. The
// visible frame comes with each call, so a changed screen counts from the next call on. The
// conversions are static and leave the stored point alone.
Point ProgressWindowPlacement::topLeftPoint(const Rect& visibleFrame) {
  if (isZeroRect(visibleFrame)) return stored_;
  double rightLimit = visibleFrame.maxX() - rightEdgeMargin;
  double topLimit = visibleFrame.maxY();
  if (stored_.x > rightLimit || stored_.y > topLimit)
    stored_ = Point{std::min(stored_.x, rightLimit), std::min(stored_.y, topLimit)};
  return stored_;
}

void ProgressWindowPlacement::setTopLeftPoint(Point point, const Rect& visibleFrame) {
  if (isZeroRect(visibleFrame)) {
    stored_ = point;
    return;
  }
  // The lower bounds are applied last and win in a tiny frame: with maxX 10 the right limit is
  // -10, and x becomes 0.
  stored_ = Point{std::max(0.0, std::min(visibleFrame.maxX() - rightEdgeMargin, point.x)),
                  std::max(bottomEdgeMargin, std::min(visibleFrame.maxY(), point.y))};
}

Point ProgressWindowPlacement::placeNewWindow(const Rect& visibleFrame) {
  Point topLeft = topLeftPoint(visibleFrame);
  setTopLeftPoint(cascaded(topLeft), visibleFrame);
  return topLeft;
}

void ProgressWindowPlacement::windowMoved(Point topLeft, const Rect& visibleFrame) {
  setTopLeftPoint(cascaded(topLeft), visibleFrame);
}

Point ProgressWindowPlacement::cascaded(Point topLeft) { return Point{topLeft.x + cascadeStep, topLeft.y - cascadeStep}; }

Point ProgressWindowPlacement::toWidgetPosition(Point topLeft, double primaryScreenHeight) {
  return Point{topLeft.x, primaryScreenHeight - topLeft.y};
}

Point ProgressWindowPlacement::fromWidgetPosition(Point position, double primaryScreenHeight) {
  return Point{position.x, primaryScreenHeight - position.y};
}

// The answered y is the lower edge: on a screen 1000 high, y 100 and height 300 give 600.
Rect ProgressWindowPlacement::fromWidgetRect(const Rect& rect, double primaryScreenHeight) {
  return Rect{rect.x, primaryScreenHeight - rect.y - rect.height, rect.width, rect.height};
}

}  // namespace tessivane
