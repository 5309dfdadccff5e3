// Search - maxima, bisection searches and the index range of an x interval in value and point data.
//
// Ranges are clipped to the data; none of these searches fails.
#pragma once

#include <cstddef>
#include <span>

#include "foundations/Interval.h"
#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"

namespace tessivane {

// The index of the first greatest value in the range (clipped to the data); notFound for no values
// or a location at or past the end. NaN values never win.
std::size_t maxIndexOfCGFloatArray(std::span<const double> values, IndexRange range);
std::size_t maxIndexOfCGFloatArray(std::span<const double> values);

// The same over the y values; no points answer the range's location (0 for the whole array).
std::size_t maxIndexOfYOfPointArray(std::span<const XYPoint> points, IndexRange range);
std::size_t maxIndexOfYOfPointArray(std::span<const XYPoint> points);

// The last index of the range whose value is <= value, over values sorted ascending. The value at
// the range's location is never compared, so the location is answered also for a value below it.
// A location past the data answers the last index; no values answer the location.
std::size_t bisectioningFloatData(std::span<const double> sortedValues, double value, IndexRange range);

// The same over the x values of points sorted by x.
std::size_t bisectioningNSPointData(std::span<const XYPoint> points, double x, IndexRange range);

// The core of the bisections: isAbove(index) tells whether the element at index lies above the
// searched value.
template <typename IsAbove>
std::size_t bisectLastNotAbove(std::size_t count, IndexRange range, IsAbove isAbove) {
  if (count == 0) return range.location;
  if (range.location > count - 1) return count - 1;
  const std::size_t length = range.length > count - range.location ? count - range.location : range.length;
  std::size_t low = range.location;
  std::size_t high = range.location + length;
  std::size_t middle = low + length / 2;
  while (middle != low) {
    if (isAbove(middle))
      high = middle;
    else
      low = middle;
    middle = low + (high - low) / 2;
  }
  return low;
}

// The same over a sorted array with a comparator that answers a value above 0 (descending) when
// its first argument orders after its second.
template <typename T, typename Comparator>
std::size_t bisectioningSortedArray(std::span<const T> sortedArray, Comparator comparator, const T& object,
                                    IndexRange range) {
  return bisectLastNotAbove(sortedArray.size(), range,
                            [&](std::size_t index) { return comparator(sortedArray[index], object) > 0; });
}

// The points whose x lies in the interval: first = the bisection for its start over the range,
// last = the bisection for its end from first on; answers (first, last - first), so the point found
// for the end lies outside.
IndexRange pointIndexRangeOfData(std::span<const XYPoint> points, Interval xInterval, IndexRange range);

// The index range of the points of an x range, searched from a hint: below the hint's point when
// that lies above the range's start, else from the hint on; (notFound, notFound) for no points.
// The length is at least 1, and 1 when the start falls on the last point.
IndexRange indexRangeForXRangeOfDataIndexHint(std::span<const XYPoint> points, Interval xRange, std::size_t indexHint);

// The index of the point nearest in x (the left one of two at equal distance); notFound for no
// points.
std::size_t indexOfClosestPointToXOfData(std::span<const XYPoint> points, double x);

}  // namespace tessivane
