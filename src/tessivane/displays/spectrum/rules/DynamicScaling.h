// DynamicScaling - an overlay curve scaled against the curve beneath it: with scale value s, the
// overlay's values inside the intended x range (lowest yLow, highest yHigh) are stretched so that
// they span s times what the curve beneath spans there, its lowest value moving to the lowest value
// beneath. Factors within 5 % of 1 leave the curve as it is.
#pragma once

#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// The highest and the lowest drawn point of the curve beneath over the intended range.
struct CurveSpan {
  double highest = 0.0;
  double lowest = 0.0;
};

// The points scaled (every point, inside the range or not), or unchanged when s is 0, there are
// no points, or the overlay has no usable span inside bounds.
std::vector<XYPoint> dynamicallyScaledPoints(std::vector<XYPoint> points, const Rect& intendedBounds, double scaleValue,
                                             const CurveSpan& beneath);

}  // namespace tessivane
