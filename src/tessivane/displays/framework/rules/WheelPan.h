// WheelPan - panning a pane's drawing (a spectrum, a data graph, a map) with the wheel. While the
// wheel turns, the drawing only slides, in steps of more than 2 points (WheelPanAccumulator; with
// Shift the larger delta of each event pans along x); once the wheel has rested a full period the
// range the drawing slid to is drawn anew. Deltas follow the wheel: positive x slides the drawing
// right (towards lower x values), positive y slides it down (towards higher y values). Movement
// left below the threshold when the wheel rests is dropped, so a lone small wheel event pans
// nothing.
#pragma once

#include <optional>

#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/framework/rules/WheelPanAccumulator.h"
#include "tessivane/displays/framework/rules/WheelRestDetector.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class WheelPan {
public:
  // Starts with the first wheel event, at `time`, over a drawing showing `bounds`, where one view
  // point spans dataPerPoint.
  WheelPan(const Rect& bounds, Size dataPerPoint, double time);
  // The same in a view of `viewWidth` x `viewHeight` points. A view without extent cannot be
  // panned: its range stays as it was.
  WheelPan(const Rect& bounds, double viewWidth, double viewHeight, double time);

  // A wheel event: the drawing's new slide in view points (x right, y down) when it moved.
  std::optional<Point> wheel(double deltaX, double deltaY, bool shiftHeld);
  // A periodic tick, due at nextTickTime(): the range to draw once the wheel has rested.
  std::optional<Rect> tick();
  double nextTickTime() const { return rest_.nextTickTime(); }
  Point slide() const { return slide_; }

private:
  Rect bounds_;
  Size dataPerPoint_;
  WheelPanAccumulator accumulator_;
  WheelRestDetector rest_;
  Point slide_;
};

}  // namespace tessivane
