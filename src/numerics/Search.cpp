// Search - maxima, bisection searches and the index range of an x interval.
#include "numerics/Search.h"

#include <algorithm>
#include <cmath>

namespace tessivane {
namespace {

// Finds positions in value and point data by two shared cores: a linear scan for maxima and
// bisectLastNotAbove for sorted data. The public functions supply only a lambda that reads an
// element, and settle empty input and starts past the end before scanning. The interval searches
// chain two bisections, the second starting where the first ended.
template <typename ValueAt>
std::size_t firstMaximumIndex(std::size_t count, IndexRange range, ValueAt valueAt) {
  const std::size_t end = std::min(range.end(), count);
  std::size_t best = range.location;
  // The strict comparison keeps the earliest of equal maxima.
  for (std::size_t i = range.location + 1; i < end; ++i)
    if (valueAt(i) > valueAt(best)) best = i;
  return best;
}

}  // namespace

std::size_t maxIndexOfCGFloatArray(std::span<const double> values, IndexRange range) {
  if (values.empty() || range.location >= values.size()) return notFound;
  return firstMaximumIndex(values.size(), range, [&](std::size_t i) { return values[i]; });
}

std::size_t maxIndexOfCGFloatArray(std::span<const double> values) {
  return maxIndexOfCGFloatArray(values, IndexRange{0, values.size()});
}

std::size_t maxIndexOfYOfPointArray(std::span<const XYPoint> points, IndexRange range) {
  if (points.empty()) return range.location;
  if (range.location >= points.size()) return notFound;
  return firstMaximumIndex(points.size(), range, [&](std::size_t i) { return points[i].y; });
}

std::size_t maxIndexOfYOfPointArray(std::span<const XYPoint> points) {
  return maxIndexOfYOfPointArray(points, IndexRange{0, points.size()});
}

std::size_t bisectioningFloatData(std::span<const double> sortedValues, double value, IndexRange range) {
  return bisectLastNotAbove(sortedValues.size(), range, [&](std::size_t i) { return sortedValues[i] > value; });
}

std::size_t bisectioningNSPointData(std::span<const XYPoint> points, double x, IndexRange range) {
  return bisectLastNotAbove(points.size(), range, [&](std::size_t i) { return points[i].x > x; });
}

IndexRange pointIndexRangeOfData(std::span<const XYPoint> points, Interval xInterval, IndexRange range) {
  const std::size_t first = bisectioningNSPointData(points, xInterval.location, range);
  const std::size_t rangeEnd = range.end();
  // Guards the unsigned subtraction, which would wrap when the range ends at or before first.
  const std::size_t remaining = rangeEnd > first ? rangeEnd - first : 0;
  // With x values 0, 1, 2, 3, 4 and the interval 1 to 3, first is 1 and last is 3, which gives
  // length 2: points 1 and 2.
  const std::size_t last = bisectioningNSPointData(points, xInterval.end(), IndexRange{first, remaining});
  return IndexRange{first, last >= first ? last - first : 0};
}

IndexRange indexRangeForXRangeOfDataIndexHint(std::span<const XYPoint> points, Interval xRange, std::size_t indexHint) {
  const std::size_t count = points.size();
  if (count == 0) return {notFound, notFound};
  IndexRange searched{0, count};
  // The points must be sorted by x, so one comparison at the hint discards one side. A hint of 0
  // or past the data searches everything.
  if (indexHint >= 1 && indexHint < count)
    searched = points[indexHint].x > xRange.location ? IndexRange{0, indexHint} : IndexRange{indexHint, count - indexHint};
  const std::size_t location = bisectioningNSPointData(points, xRange.location, searched);
  if (location == count - 1) return {location, 1};
  const std::size_t last = bisectioningNSPointData(points, xRange.end(), IndexRange{location, count - location});
  // When start and end fall between the same two points, both searches give the same index; the
  // minimum of 1 still returns that point.
  return {location, std::max<std::size_t>(1, last - location)};
}

std::size_t indexOfClosestPointToXOfData(std::span<const XYPoint> points, double x) {
  if (points.empty()) return notFound;
  std::size_t closest = bisectioningNSPointData(points, x, IndexRange{0, points.size()});
  // The bisection gives the left neighbour, so only the next point can be nearer. Between x values
  // 1 and 2, 1.6 moves right, while 1.5 is a tie and stays left.
  if (closest + 1 < points.size() && std::fabs(points[closest].x - x) > std::fabs(points[closest + 1].x - x)) ++closest;
  return closest;
}

}  // namespace tessivane
