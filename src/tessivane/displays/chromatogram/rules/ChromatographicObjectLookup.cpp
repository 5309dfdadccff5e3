/*
 * Finds an object under a map rectangle by bisecting the time-sorted points for a place to start
 * and then walking upwards in time. Both steps rely on the ascending order of y.
 */
#include "tessivane/displays/chromatogram/rules/ChromatographicObjectLookup.h"

namespace tessivane {

namespace {

std::size_t firstIndexAtOrAboveTime(std::span<const Point> points, double bottom) {
  std::size_t lo = 0;
  // There must be at least one point, otherwise the subtraction wraps round; the caller tests for
  // that first.
  std::size_t hi = points.size() - 1;
  while (hi - lo >= 2) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (points[mid].y > bottom) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return points[lo].y >= bottom ? lo : hi;
}

}  // namespace

std::optional<std::size_t> firstPointWithinDataRect(std::span<const Point> pointsByTime, const Rect& rect) {
  if (pointsByTime.empty()) return std::nullopt;
  const double bottom = rect.y;
  const double top = rect.y + rect.height;
  const double left = rect.x;
  const double right = rect.x + rect.width;
  const std::size_t start = firstIndexAtOrAboveTime(pointsByTime, bottom);
  // The bisection answers an index even when all points lie below the rectangle, so its time is
  // checked here.
  if (pointsByTime[start].y < bottom || pointsByTime[start].y > top) return std::nullopt;
  for (std::size_t index = start; index < pointsByTime.size(); ++index) {
    const Point point = pointsByTime[index];
    if (point.y > top) return std::nullopt;
    if (point.x >= left && point.x <= right) return index;
  }
  return std::nullopt;
}

}  // namespace tessivane
