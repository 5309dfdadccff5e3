// PeakLocalization - trend, boundary search and environment check of chromatographic peaks.
#include "numerics/peaks/PeakLocalization.h"

#include <algorithm>

#include "numerics/Search.h"

namespace tessivane {
namespace {

// Judges a peak candidate by comparing values with their neighbours, in three independent pieces:
// a local trend, a downhill walk to a boundary, and a check of the peak against the stretches
// before and after it. The environment check sums each stretch, raises the neighbours' figures by
// a factor and rejects the peak if either side exceeds it. It finds stretches by bisection over
// time, so the points must be in ascending x.
constexpr double environmentFactor = 1.3;

struct StretchFigures {
  double sum = 0.0;
  double maximum = 0.0;
};

StretchFigures figuresOf(std::span<const XYPoint> points, std::size_t begin, std::size_t end) {
  StretchFigures figures;
  for (std::size_t i = begin; i < end && i < points.size(); ++i) {
    figures.sum += points[i].y;
    figures.maximum = std::max(figures.maximum, points[i].y);
  }
  return figures;
}

StretchFigures scaled(StretchFigures figures) {
  return {figures.sum * environmentFactor, figures.maximum * environmentFactor};
}

// One larger figure is enough. Since the neighbourhood is already scaled, a neighbouring maximum
// of 80 becomes 104 and beats a peak of 100, while 76 becomes 98.8 and does not; equality passes.
bool exceeds(const StretchFigures& neighbourhood, const StretchFigures& peak) {
  return neighbourhood.maximum > peak.maximum || neighbourhood.sum > peak.sum;
}

}  // namespace

Trend trendClassification(std::span<const double> values, std::size_t index, SearchDirection direction) {
  const std::size_t count = values.size();
  if (count == 0 || index >= count) return Trend::none;
  const bool forward = direction == SearchDirection::forward;
  if ((!forward && index == 0) || (forward && index == count - 1)) return Trend::none;
  double sum = 0.0;
  std::size_t used = 0;
  for (std::size_t step = 1; step <= 3; ++step) {
    // Near an end fewer than three values are averaged. Comparing step with index first keeps the
    // unsigned subtraction from wrapping; the early returns ensure at least one value, so used is
    // not 0.
    if (forward ? index + step >= count : step > index) break;
    sum += values[forward ? index + step : index - step];
    ++used;
  }
  const double mean = sum / static_cast<double>(used);
  // Tested before the comparison, so a value of 5 followed by zeros is zeroMean, not falling.
  if (mean == 0.0) return Trend::zeroMean;
  return mean > values[index] ? Trend::rising : Trend::falling;
}

// Equal neighbours do not stop the walk, so plateaus are crossed: from index 0 forward, 9, 5, 5,
// 3, 4 ends at index 3.
std::size_t boundarySearch(std::span<const double> values, std::size_t start, SearchDirection direction) {
  if (start >= values.size()) return notFound;
  std::size_t index = start;
  if (direction == SearchDirection::forward) {
    while (index + 1 < values.size() && values[index + 1] <= values[index]) ++index;
  } else {
    while (index > 0 && values[index - 1] <= values[index]) --index;
  }
  return index;
}

bool isPeakBasedOnEnvironmentChecks(std::span<const XYPoint> points, std::size_t peakMaxIndex, IndexRange peakRange) {
  const std::size_t n = points.size();
  const std::size_t p = peakMaxIndex;
  if (p == 0 || p >= n || peakRange.end() > n - 1) return false;
  const std::size_t peakEnd = peakRange.location + std::max<std::size_t>(peakRange.length, 3);
  if (peakEnd > n - 1) return false;
  const StretchFigures peak = figuresOf(points, peakRange.location, peakEnd);
  // peakEnd is exclusive for the sums but is read here as a point, which is why it may be at most
  // n - 1.
  const double width = points[peakEnd].x - points[peakRange.location].x;
  const double apexTime = points[p].x;

  // With the apex at 10 minutes and a width of 3, the leading stretch runs from about 6 to 9 and
  // the trailing one from about 11 to 14. The search ranges keep them on their own sides of the
  // maximum.
  const std::size_t a = bisectioningNSPointData(points, apexTime - width / 3.0, IndexRange{0, p});
  const std::size_t leadingEnd = a < n - 1 ? a + 1 : a;
  const std::size_t leadingStart =
      bisectioningNSPointData(points, apexTime - width / 3.0 - width, IndexRange{0, leadingEnd});
  const StretchFigures leading = scaled(figuresOf(points, leadingStart, leadingEnd));

  const std::size_t b = bisectioningNSPointData(points, apexTime + width / 3.0, IndexRange{p, n - p});
  const std::size_t c = bisectioningNSPointData(points, apexTime + width / 3.0 + width, IndexRange{b, n - b});
  const std::size_t trailingEnd = c < n - 1 ? c + 1 : c;
  const StretchFigures trailing = scaled(figuresOf(points, b, trailingEnd));

  return !exceeds(leading, peak) && !exceeds(trailing, peak);
}

}  // namespace tessivane
