/*
 * Answers lookups on a polyline by finding the points around an x and, where no drawn point falls
 * inside the range, reading the line between them through lineY. The functions keep no state and
 * rely on the points being sorted by x, since both the searches and the scans stop at the first
 * point that is far enough right. interpolatedDrawnPointAt builds on closestDrawnPoint and uses
 * its missing index as the sign of an empty curve.
 */
#include "tessivane/displays/spectrum/rules/DrawnPointQueries.h"

#include <algorithm>
#include <cmath>

#include "numerics/IndexRange.h"
#include "numerics/Search.h"

namespace tessivane {
namespace {

// y at x on the line through first and second (their mean when the line is vertical).
double lineY(const XYPoint& first, const XYPoint& second, double x) {
  const double dx = second.x - first.x;
  if (dx > 0.0 || dx < 0.0) return first.y + (x - first.x) * (second.y - first.y) / dx;
  return (first.y + second.y) / 2.0;
}

IndexRange wholeFrom(std::size_t start, std::size_t count) { return IndexRange{start, count - start}; }

}  // namespace

ClosestDrawnPoint closestDrawnPoint(std::span<const XYPoint> points, double x) {
  if (points.empty()) return {};
  if (points.size() == 1 || x <= points.front().x) return {points.front(), 0};
  if (x >= points.back().x) return {points.back(), points.size() - 1};
  const auto right = std::upper_bound(points.begin(), points.end(), x,
                                      [](double value, const XYPoint& point) { return value < point.x; });
  // With x strictly between the two ends, upper_bound returns neither begin nor end, so k and k +
  // 1 both exist. For points at x 1, 2 and 4 and x = 3, right is index 2 and k is 1; the distances
  // tie at 1, so index 2 wins.
  const std::size_t k = static_cast<std::size_t>(right - points.begin()) - 1;
  const bool leftNearer = x - points[k].x < points[k + 1].x - x;
  const std::size_t index = leftNearer ? k : k + 1;
  return {points[index], index};
}

std::pair<XYPoint, XYPoint> maxDrawnPointsBetween(std::span<const XYPoint> points, double a, double b) {
  if (points.empty()) return {};
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const std::size_t i = bisectioningNSPointData(points, lo, wholeFrom(0, points.size()));
  const std::size_t j = bisectioningNSPointData(points, hi, wholeFrom(i, points.size()));
  if (i == j) {
    if (i == 0) return {};
    const XYPoint atLo{lo, lineY(points[i - 1], points[i], lo)};
    const XYPoint atHi{hi, lineY(points[i - 1], points[i], hi)};
    return atHi.y > atLo.y ? std::pair{atHi, atLo} : std::pair{atLo, atHi};
  }
  XYPoint highest = points[i];
  XYPoint lowest = points[i];
  for (std::size_t k = i + 1; k < j; ++k) {
    if (points[k].y > highest.y) highest = points[k];
    if (points[k].y < lowest.y) lowest = points[k];
  }
  return {highest, lowest};
}

XYPoint highestDrawnPointBetween(std::span<const XYPoint> points, double a, double b) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  std::size_t i = 0;
  while (i < points.size() && points[i].x < lo) ++i;
  if (i == points.size()) return {};
  std::size_t j = i;
  while (j < points.size() && points[j].x < hi) ++j;
  // Both scans stop at the first x not below their limit, so the range is half open and equal
  // indices mean that no drawn point lies in it. For (0, 0) and (10, 10) with the range 2 to 4,
  // both stop at index 1 and the answer is (4, 4).
  if (i == j) {
    if (i == 0) return {};
    const double yLo = lineY(points[i - 1], points[i], lo);
    const double yHi = lineY(points[i - 1], points[i], hi);
    return XYPoint{yHi < yLo ? lo : hi, std::max(yLo, yHi)};
  }
  XYPoint highest = points[i];
  for (std::size_t k = i + 1; k < j; ++k)
    if (points[k].y > highest.y) highest = points[k];
  return highest;
}

XYPoint interpolatedDrawnPointAt(std::span<const XYPoint> points, double x) {
  const ClosestDrawnPoint closest = closestDrawnPoint(points, x);
  if (!closest.index) return {};
  const std::size_t k = *closest.index;
  const XYPoint c = closest.point;
  XYPoint first = c;
  XYPoint second = c;
  // The nearest point may lie on either side of x, so the segment's other end is taken from the
  // opposite side. Before the first or after the last point there is none: first and second stay
  // equal, dx is 0 and the end's y is held.
  if (c.x > x) {
    if (k > 0) first = points[k - 1];
  } else if (k + 1 < points.size()) {
    second = points[k + 1];
  }
  const double dx = second.x - first.x;
  const double y = dx > 0.0 ? first.y + (x - first.x) * (second.y - first.y) / dx : (first.y + second.y) / 2.0;
  return {x, y};
}

}  // namespace tessivane
