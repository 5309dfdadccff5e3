// DataSeriesPoints - sorting, bounds, hit test and extremes of series points.
#include "tessivane/drawing/rules/DataSeriesPoints.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "numerics/FloatLimits.h"
#include "numerics/Search.h"
#include "numerics/Sorting.h"

namespace tessivane {

// Plain functions over spans of points; none keeps state between calls. pointsDescendSomewhere is
// a cheap one-pass check that stops at the first descent, and sortPointsByX does the costly copy
// and sort. boundsOfSeriesPoints and yExtremaBetween rely on ascending x without checking it, so
// unsorted points have to be sorted first. The hit test takes points in any order, while the
// column envelope only joins neighbours that share a column.
bool pointsDescendSomewhere(std::span<const XYPoint> points) {
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i - 1].x > points[i].x) return true;
  return false;
}

Expected<SortedPoints> sortPointsByX(std::span<const XYPoint> points) {
  SortedPoints sorted;
  sorted.xValues.resize(points.size());
  sorted.yValues.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    sorted.xValues[i] = points[i].x;
    sorted.yValues[i] = points[i].y;
  }
  // Fewer than two points are in order already, so the sort, and with it the only failure passed
  // on to the caller, is left out.
  if (points.size() >= 2) {
    Expected<void> result = sort2CGFloatArray(sorted.xValues, sorted.yValues);
    if (!result) return unexpected(result.error());
  }
  sorted.points.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) sorted.points[i] = XYPoint{sorted.xValues[i], sorted.yValues[i]};
  return sorted;
}

Rect boundsOfSeriesPoints(std::span<const XYPoint> points) {
  if (points.empty()) return zeroRect;
  double minimum = points.front().y;
  double extent = 0.0;
  for (const XYPoint& point : points.subspan(1)) {
    if (point.y < minimum) {
      // extent is the distance from the lowest to the highest y so far, so a new minimum widens it
      // by the drop. For y values 5, 8, 2 it goes 0, 3, then 3 + 3 = 6, which is 8 - 2.
      extent += minimum - point.y;
      minimum = point.y;
    } else if (point.y - minimum > extent) {
      extent = point.y - minimum;
    }
  }
  return Rect{points.front().x, minimum, points.back().x - points.front().x, extent};
}

bool seriesPointsHit(std::span<const XYPoint> points, Point point, double unitWidth, double unitHeight) {
  // Comparing squares spares a root per point. With both units 1 the limit is 32: a point 5 and 2
  // away (29) is hit, one 4 and 4 away (32) is not.
  const double limit = 16.0 * unitWidth * unitWidth + 16.0 * unitHeight * unitHeight;
  return std::ranges::any_of(points, [&](const XYPoint& candidate) {
    const double dx = candidate.x - point.x;
    const double dy = candidate.y - point.y;
    return dx * dx + dy * dy < limit;
  });
}

std::vector<XYPoint> yExtremaBetween(std::span<const XYPoint> points, double x1, double x2) {
  std::vector<XYPoint> result;
  if (points.empty()) return result;
  std::size_t i = bisectioningNSPointData(points, x1, IndexRange{0, points.size()});
  // The loop below tests only the upper end x2, so a found point left of x1 has to be stepped over
  // here.
  if (x1 > points[i].x) ++i;
  double minimum = largestFloat;
  double maximum = -largestFloat;
  // These stay empty until a comparison succeeds, so a range holding nothing but NaN y values
  // gives an empty list.
  std::optional<XYPoint> lowest;
  std::optional<XYPoint> highest;
  for (; i < points.size() && points[i].x <= x2; ++i) {
    if (points[i].y < minimum) {
      minimum = points[i].y;
      lowest = points[i];
    }
    if (points[i].y > maximum) {
      maximum = points[i].y;
      highest = points[i];
    }
  }
  result.reserve(2);
  if (lowest) result.push_back(*lowest);
  if (highest) result.push_back(*highest);
  return result;
}

std::vector<XYPoint> columnEnvelopeOfPoints(std::span<const XYPoint> points, double xScale, double xOffset) {
  std::vector<XYPoint> envelope;
  std::size_t first = 0;
  while (first < points.size()) {
    const double column = std::floor(xScale * points[first].x + xOffset);
    // A point lies in the column when its floor is the column: for a whole number that the column
    // and the one after it hold exactly, when it lies in [column, column + 1), which spares a floor
    // per point.
    constexpr double exactWhole = 4503599627370496.0;  // 2^52
    // A NaN column is not bounded and equals nothing, itself included, so such a point forms a run
    // of its own.
    const bool bounded = std::abs(column) < exactWhole;
    const double next = column + 1.0;
    const auto inColumn = [&](double x) {
      const double at = xScale * x + xOffset;
      return bounded ? at >= column && at < next : std::floor(at) == column;
    };
    std::size_t lowest = first, highest = first, last = first;
    // The extremes' values are kept beside their places: a point's comparison then waits for no
    // load of the one before.
    double lowestY = points[first].y, highestY = lowestY;
    while (last + 1 < points.size() && inColumn(points[last + 1].x)) {
      ++last;
      const double y = points[last].y;
      if (y < lowestY) lowestY = y, lowest = last;
      if (y > highestY) highestY = y, highest = last;
    }
    // Sorting the four indices restores the original order and puts repeats side by side, where
    // the loop drops them. The y values 2, 9, 1, 1, 5 give first 0, lowest 2, highest 1, last 4,
    // so points 0, 1, 2 and 4 are kept.
    std::array<std::size_t, 4> kept{first, lowest, highest, last};
    std::sort(kept.begin(), kept.end());
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (i == 0 || kept[i] != kept[i - 1]) envelope.push_back(points[kept[i]]);
    first = last + 1;
  }
  return envelope;
}

}  // namespace tessivane
