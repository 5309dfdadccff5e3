// ProgressWindowPlacement - where progress windows appear: the first at (560, 880), each next one
// cascaded from the one before, and after a window is moved, cascaded from where it was put. Points
// are top-left corners in screen coordinates with y upwards from the bottom of the primary screen;
// toWidgetPosition and fromWidgetPosition are the one conversion to and from the window system's
// coordinates (y downwards from the top).
//
// The stored point is clamped to the visible frame of the primary screen: reading it limits it from
// above (a point beyond the right or top edge comes back to the edge), storing it limits it both
// ways. Without a screen (a zero frame) the point is neither clamped nor changed.
#pragma once

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class ProgressWindowPlacement {
public:
  static constexpr Point firstTopLeftPoint{560.0, 880.0};
  // How far each next window lies to the right and down.
  static constexpr double cascadeStep = 20.0;
  // What stays of the screen to the right of a window's left edge, and below its top edge.
  static constexpr double rightEdgeMargin = 20.0;
  static constexpr double bottomEdgeMargin = 20.0;

  explicit ProgressWindowPlacement(Point stored = firstTopLeftPoint) : stored_(stored) {}

  // The stored point as the delegate's getter answers it: limited from above to the visible frame,
  // and stored so.
  Point topLeftPoint(const Rect& visibleFrame);
  // Stores point limited both ways to the visible frame.
  void setTopLeftPoint(Point point, const Rect& visibleFrame);
  // The stored point as it stands.
  Point storedPoint() const { return stored_; }

  // Where a new window goes (its top-left corner); the next window will go one step further.
  Point placeNewWindow(const Rect& visibleFrame);
  // A window was moved to topLeft: the next window goes one step further from there.
  void windowMoved(Point topLeft, const Rect& visibleFrame);

  // The top-left corner of the next window after one whose corner is topLeft.
  static Point cascaded(Point topLeft);

  // Screen point (y up) to window-system position (y down), and back, for a primary screen of the
  // given height.
  static Point toWidgetPosition(Point topLeft, double primaryScreenHeight);
  static Point fromWidgetPosition(Point position, double primaryScreenHeight);
  // A window-system rectangle (top-left origin) as a screen rectangle (bottom-left origin).
  static Rect fromWidgetRect(const Rect& rect, double primaryScreenHeight);

private:
  Point stored_;
};

}  // namespace tessivane
