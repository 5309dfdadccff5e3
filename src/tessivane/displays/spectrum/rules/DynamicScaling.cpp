/*
 * Measures the overlay's y span inside the bounds, then applies one linear map to the whole curve;
 * the checks in between return the points untouched.
 */
#include "tessivane/displays/spectrum/rules/DynamicScaling.h"

#include <cmath>
#include <limits>

namespace tessivane {

std::vector<XYPoint> dynamicallyScaledPoints(std::vector<XYPoint> points, const Rect& intendedBounds, double scaleValue,
                                             const CurveSpan& beneath) {
  if (points.empty() || scaleValue == 0.0 || !std::isfinite(scaleValue)) return points;
  constexpr double largestFloat = std::numeric_limits<float>::max();
  double yHigh = 0.0;
  double yLow = largestFloat;
  for (const XYPoint& point : points) {
    if (point.x < intendedBounds.x || point.x >= intendedBounds.maxX()) continue;
    yHigh = std::max(yHigh, point.y);
    yLow = std::min(yLow, point.y);
  }
  if (yLow == yHigh || !(yHigh > 0.0) || !(yLow < largestFloat)) return points;
  // An overlay spanning 10 to 30 over a curve spanning 0 to 100, with scale value 0.5, gets factor
  // 0.5 * 100 / 20 = 2.5, so 10 goes to 0 and 30 to 50.
  const double factor = scaleValue * (beneath.highest - beneath.lowest) / (yHigh - yLow);
  if (!std::isfinite(factor) || std::fabs(factor - 1.0) <= 0.05) return points;
  for (XYPoint& point : points) point.y = (point.y - yLow) * factor + beneath.lowest;
  return points;
}

}  // namespace tessivane
