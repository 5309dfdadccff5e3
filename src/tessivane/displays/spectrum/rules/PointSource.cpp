/*
 * Answers nearest-point and extrema queries over points sorted by x, finding the start by binary
 * search. The free functions rely on that order without checking it; MemoryPointSource establishes
 * it once in its constructor and then delegates to them.
 */
#include "tessivane/displays/spectrum/rules/PointSource.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace {

bool xBelow(const XYPoint& point, double x) { return point.x < x; }

}  // namespace

std::optional<YExtrema> yExtremaOfSortedPoints(std::span<const XYPoint> points, double lo, double hi) {
  if (lo > hi) std::swap(lo, hi);
  // Starts at the first point not below lo, so points exactly at lo or hi both count.
  auto first = std::lower_bound(points.begin(), points.end(), lo, xBelow);
  std::optional<YExtrema> extrema;
  for (auto point = first; point != points.end() && point->x <= hi; ++point) {
    if (!isFinitePoint(*point)) continue;
    if (!extrema) {
      extrema = YExtrema{*point, *point};
      continue;
    }
    if (point->y < extrema->lowest.y) extrema->lowest = *point;
    if (point->y > extrema->highest.y) extrema->highest = *point;
  }
  return extrema;
}

XYPoint closestOfSortedPoints(std::span<const XYPoint> points, double x) {
  // A NaN x has no nearest point, so the first point stands in for it.
  if (points.empty() || std::isnan(x)) return points.empty() ? XYPoint{} : points.front();
  auto right = std::lower_bound(points.begin(), points.end(), x, xBelow);
  if (right == points.begin()) return *right;
  if (right == points.end()) return points.back();
  const XYPoint& left = *(right - 1);
  // For x 15 between points at 10 and 20, 5 < 5 fails and the right one is answered.
  return std::fabs(x - left.x) < std::fabs(right->x - x) ? left : *right;
}

MemoryPointSource::MemoryPointSource(std::vector<XYPoint> points, double xUncertainty)
    : points_(std::move(points)), xUncertainty_(xUncertainty) {
  // Non-finite points must go before the sort, because a NaN x would break the ordering that the
  // sort and the later searches need.
  std::erase_if(points_, [](const XYPoint& point) { return !isFinitePoint(point); });
  std::stable_sort(points_.begin(), points_.end(), [](const XYPoint& a, const XYPoint& b) { return a.x < b.x; });
}

std::optional<YExtrema> MemoryPointSource::yExtremaBetween(double a, double b) const {
  return yExtremaOfSortedPoints(points_, a, b);
}

}  // namespace tessivane
