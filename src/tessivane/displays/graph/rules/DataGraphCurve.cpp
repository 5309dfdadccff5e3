/*
 * Builds the path in two stages that share the index k: cubic pieces shaped by slopes up to the
 * last point before the final x, then short pieces sampled from the spline over the remaining
 * interval. Fewer than two points give an empty curve.
 */
#include "tessivane/displays/graph/rules/DataGraphCurve.h"

namespace tessivane::DataGraphCurve {

Curve curveThroughPoints(std::span<const XYPoint> points, const std::function<double(double)>& spline, double dataWidth) {
  Curve curve;
  if (points.size() < 2) return curve;
  const double h = dataWidth * slopeStepFraction;
  auto slope = [&](double x) { return (spline(x + h) - spline(x - h)) / (2.0 * h); };
  curve.start = Point{points[0].x, points[0].y};
  const double last = points.back().x;
  std::size_t k = 1;
  // Each piece starts where the one before ended: the slope there is worked out once.
  double slopeAtFrom = points.size() > 1 && points[1].x < last ? slope(points[0].x) : 0.0;
  for (; k < points.size() && points[k].x < last; ++k) {
    const XYPoint& from = points[k - 1];
    const XYPoint& to = points[k];
    const double third = (to.x - from.x) / 3.0;
    const double slopeAtTo = slope(to.x);
    // Control points lie a third of the way in along each end's slope: from (0, 0) to x = 3 with
    // slope 2, the first is (1, 2).
    curve.pieces.push_back(CubicPiece{Point{from.x + third, from.y + slopeAtFrom * third},
                                      Point{to.x - third, to.y - slopeAtTo * third}, Point{to.x, to.y}});
    slopeAtFrom = slopeAtTo;
  }
  if (k >= points.size() || points[k].x != last) return curve;
  const double s = points[k - 1].x;
  const double q = (last - s) * lastStretchFraction;
  // A step of 0 would keep x at s and the loop below would never end.
  if (!(q > 0.0)) return curve;
  for (int n = 1; s + n * q <= last; ++n) {
    const double x = s + n * q;
    curve.pieces.push_back(CubicPiece{Point{x - 2.0 * q / 3.0, spline(x - 2.0 * q / 3.0)},
                                      Point{x - q / 3.0, spline(x - q / 3.0)}, Point{x, spline(x)}});
  }
  return curve;
}

}  // namespace tessivane::DataGraphCurve
