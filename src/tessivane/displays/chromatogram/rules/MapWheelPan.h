// MapWheelPan - panning a map with the wheel. While the wheel turns, the map image only slides, in
// steps of more than 2 points; once the wheel has rested a full period the map is drawn anew for
// the range it slid to. Deltas follow the wheel: positive x slides the image right (towards lower
// m/z), positive y slides it down (towards later times).
#pragma once

#include <optional>

#include "tessivane/displays/chromatogram/rules/MapMarkerGeometry.h"
#include "tessivane/displays/framework/rules/WheelPanAccumulator.h"
#include "tessivane/displays/framework/rules/WheelRestDetector.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class MapWheelPan {
public:
  // Starts with the first wheel event, at `time`, over a map showing `bounds` in a view of
  // `viewWidth` x `viewHeight` points.
  MapWheelPan(const Rect& bounds, double viewWidth, double viewHeight, double time);

  // A wheel event: the image's new slide in view points (x right, y down) when it moved.
  std::optional<Point> wheel(double deltaX, double deltaY, bool shiftHeld);
  // A periodic tick, due at nextTickTime(): the range to draw once the wheel has rested. A view
  // without extent cannot be panned: its range stays as it was.
  std::optional<Rect> tick();
  double nextTickTime() const { return rest_.nextTickTime(); }
  Point slide() const { return slide_; }

private:
  Rect bounds_;
  DataExtent dataPerPoint_;
  WheelPanAccumulator accumulator_;
  WheelRestDetector rest_;
  Point slide_;
};

}  // namespace tessivane
