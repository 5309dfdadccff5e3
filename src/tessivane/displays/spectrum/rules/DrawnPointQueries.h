// DrawnPointQueries - questions about the points a curve was last drawn through (in data units,
// sorted by x): the drawn point nearest an x, the highest and lowest drawn points of a range, the
// highest point of a range and the curve's value at an x. With no drawn points the answers are
// zero points (and no index).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "numerics/XYPoint.h"

namespace tessivane {

struct ClosestDrawnPoint {
  XYPoint point;
  std::optional<std::size_t> index;  // none without drawn points
};

// The first point for x at or left of it, the last for x at or right of it; otherwise the nearer of
// the two neighbours, the right one on a tie.
ClosestDrawnPoint closestDrawnPoint(std::span<const XYPoint> points, double x);

// (highest, lowest) of the range a to b: the drawn points between the neighbours found by
// bisection, or, within one segment, the line through it at both ends, the higher first.
std::pair<XYPoint, XYPoint> maxDrawnPointsBetween(std::span<const XYPoint> points, double a, double b);

// The highest drawn point from a to b (linear scans); within one segment the higher end of the
// line through it.
XYPoint highestDrawnPointBetween(std::span<const XYPoint> points, double a, double b);

// (x, the curve's y at x), interpolated along the segment around the nearest drawn point; the zero
// point without drawn points.
XYPoint interpolatedDrawnPointAt(std::span<const XYPoint> points, double x);

}  // namespace tessivane
