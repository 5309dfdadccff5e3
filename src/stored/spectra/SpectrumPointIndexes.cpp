// SpectrumPointIndexes - bisection searches for centroiding.
#include "stored/spectra/SpectrumPointIndexes.h"

#include <cmath>

#include "numerics/Search.h"

namespace tessivane {

// Both searches bisect for the last point at or below a value and then adjust that index, so data
// must be sorted by x.
std::size_t closestPointIndexToX(double x, std::span<const XYPoint> data) {
  if (data.empty()) return notFound;
  const std::size_t below = bisectioningNSPointData(data, x, IndexRange{0, data.size()});
  // The strict comparison keeps the lower index on a tie.
  const bool nextIsCloser = below + 1 < data.size() && std::fabs(data[below + 1].x - x) < std::fabs(data[below].x - x);
  return nextIsCloser ? below + 1 : below;
}

IndexRange pointIndexRangeForXRange(Interval xRange, std::span<const XYPoint> data, std::size_t indexHint) {
  const std::size_t n = data.size();
  if (n == 0) return {notFound, notFound};
  const double start = xRange.location;
  const double end = xRange.end();
  IndexRange searched{0, n};
  // A hint of 0 or beyond the data is ignored and everything is searched.
  if (indexHint >= 1 && indexHint < n)
    searched = data[indexHint].x > start ? IndexRange{0, indexHint} : IndexRange{indexHint, n - indexHint};
  const std::size_t first = bisectioningNSPointData(data, start, searched);
  if (first == n - 1) return {first, 1};
  // Searching from first onwards keeps last from falling before it. For x values 1, 2, 3, 4 and
  // the range 2 to 4, first is 1, last is 3 and the result is {1, 2}.
  const std::size_t last = bisectioningNSPointData(data, end, IndexRange{first, n - first});
  return last > first ? IndexRange{first, last - first} : IndexRange{first, 1};
}

}  // namespace tessivane
