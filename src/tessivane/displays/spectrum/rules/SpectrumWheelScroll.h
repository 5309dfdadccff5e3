// SpectrumWheelScroll - scrolling a spectrum with the wheel. While the wheel turns, the drawings
// only slide, in steps of more than 2 points (WheelPanAccumulator; with Shift the larger delta of
// each event scrolls along m/z); once the wheel has rested a full period the range the drawings slid
// to is drawn anew. Deltas follow the wheel: positive x slides the drawings right (towards lower
// m/z), positive y slides them down (towards higher intensities). Movement left below the threshold
// when the wheel rests is dropped, so a lone small wheel event scrolls nothing.
#pragma once

#include <optional>

#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/framework/rules/WheelPanAccumulator.h"
#include "tessivane/displays/framework/rules/WheelRestDetector.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class SpectrumWheelScroll {
public:
  // Starts with the first wheel event, at `time`, over a spectrum showing `bounds`, where one view
  // point spans dataPerPoint (m/z, intensity).
  SpectrumWheelScroll(const Rect& bounds, Size dataPerPoint, double time);

  // A wheel event: the drawings' new slide in view points (x right, y down) when they moved.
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
