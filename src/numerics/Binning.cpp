// Binning - interval medians, sums over half-overlapping windows and the top-tenth threshold.
#include "numerics/Binning.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "numerics/NumericalError.h"
#include "numerics/Sorting.h"
#include "numerics/Spacing.h"

namespace tessivane {
namespace {

// Bounds only binnedDataWithX, which widens its windows to stay within it; binnedXYData reports an
// error against maximumGridLength instead.
constexpr double maximumWindowCount = 10'000.0;

// Median position of a run of ascending x. An even count averages the two middle values: start 4
// and count 4 give the mean of x[5] and x[6], while count 3 gives x[5]. The count must be above 0,
// because an even count reads the element before the middle; the caller handles empty runs
// separately.
double middleX(std::span<const double> x, std::size_t start, std::size_t count) {
  const std::size_t middle = start + count / 2;
  return count % 2 == 1 ? x[start + (count - 1) / 2] : 0.5 * (x[middle - 1] + x[middle]);
}

// Walks the half-overlapping windows over sampled data seen through accessors and hands each
// window with a positive sum to `emit`.
template <typename XAt, typename YAt, typename Emit>
void sumWindows(std::size_t n, XAt xAt, YAt yAt, double length, Emit emit) {
  // Half the length serves both as the reach of a window to each side and as the step between
  // centres, which is what makes neighbours overlap by half.
  const double half = length / 2.0;
  double centre = xAt(0);
  std::size_t start = 0;
  // Written as a negation so that a NaN at either end stops here too, along with a single point or
  // data whose x values are all equal.
  if (!(xAt(n - 1) > xAt(0))) return;
  do {
    // Centres only move right, so samples left of this window are left of the next one as well.
    // The search can resume one sample before this window's first instead of at 0.
    std::size_t j = start;
    while (j < n && xAt(j) < centre - half) ++j;
    start = j > 0 ? j - 1 : 0;
    double sum = 0.0;
    // The window is half-open: with x = 0, 1, 2, 3 and length 2, the one centred at 1 covers [0,
    // 2) and sums the samples at 0 and 1.
    for (std::size_t i = j; i < n && xAt(i) < centre + half; ++i) sum += yAt(i);
    // Windows that are empty or sum to 0 or less leave no entry, so the emitted centres need not
    // be evenly spaced.
    if (j < n && sum > 0.0) emit(centre, sum);
    // A step lost to rounding against a large centre would never end the walk.
    if (centre + half == centre) return;
    centre += half;
  } while (start < n && xAt(n - 1) > centre);
}

}  // namespace

XYValues boxMedianOfSortedFloatX(std::span<const double> xValues, std::span<const double> yValues,
                                 std::size_t numberOfIntervals) {
  if (xValues.empty() || yValues.empty() || numberOfIntervals == 0) return {};
  const std::size_t n = std::min(xValues.size(), yValues.size());
  if (n <= numberOfIntervals) return XYValues{{xValues.begin(), xValues.end()}, {yValues.begin(), yValues.end()}};
  const std::span<const double> x = xValues.first(n);
  const std::span<const double> y = yValues.first(n);

  // Slot 0 and the last slot hold the framing points; slots 1 to numberOfIntervals hold the
  // medians.
  XYValues medians{std::vector<double>(numberOfIntervals + 2), std::vector<double>(numberOfIntervals + 2)};
  medians.xValues[0] = x[0];
  medians.yValues[0] = y[0];
  const double width = (x[n - 1] - x[0]) / static_cast<double>(numberOfIntervals);
  double boundary = x[0];
  std::size_t start = 0;
  std::size_t interval = 1;
  for (; interval <= numberOfIntervals; ++interval) {
    // Runs are half-open, so a point on a boundary goes to the next interval. The final boundary
    // falls on the last x up to rounding, so the last point may miss the last run, but the frame
    // holds it in either case.
    boundary += width;
    std::size_t end = start;
    while (end < n && x[end] < boundary) ++end;
    const std::size_t count = end - start;
    if (count > 0) {
      std::vector<double> run(y.begin() + static_cast<std::ptrdiff_t>(start), y.begin() + static_cast<std::ptrdiff_t>(end));
      // Median y and middle x are found independently, so the resulting pair need not be one of
      // the samples.
      medians.yValues[interval] = medianOfCGFloatArray(run);
      medians.xValues[interval] = middleX(x, start, count);
    } else {
      // Slot 0 is filled before the loop, so even an empty first interval has a predecessor to
      // repeat.
      medians.xValues[interval] = medians.xValues[interval - 1];
      medians.yValues[interval] = medians.yValues[interval - 1];
    }
    start = end;
    if (end == n) break;
  }
  // The break leaves interval at the slot just filled, hence the increment first: running out in
  // interval 4 of 5 fills slot 5 here. After a full loop the increment passes the end and nothing
  // is overwritten.
  for (++interval; interval <= numberOfIntervals; ++interval) {
    medians.xValues[interval] = medians.xValues[interval - 1] + width;
    medians.yValues[interval] = medians.yValues[interval - 1];
  }
  medians.xValues[numberOfIntervals + 1] = x[n - 1];
  medians.yValues[numberOfIntervals + 1] = y[n - 1];
  return medians;
}

XYValues binnedDataWithX(std::span<const double> xValues, std::span<const double> yValues, double length,
                         double minimalDeltaX) {
  const std::size_t n = std::min(xValues.size(), yValues.size());
  if (n == 0) return {};
  if (!(length > 0.0)) return {};
  // True for lengths up to minimalDeltaX: 0.1 against 0.1 rounds up to 1 and returns the data as
  // it is, 0.15 against 0.1 rounds up to 2 and is binned.
  if (minimalDeltaX > 0.0 && std::ceil(length / minimalDeltaX) < 2.0)
    return XYValues{{xValues.begin(), xValues.end()}, {yValues.begin(), yValues.end()}};
  const double range = xValues[n - 1] - xValues[0];
  // Centres are half a length apart, hence the factor 2. A range of 2000 with length 0.1 would
  // take 40,000 steps; the new length is ceil(0.4) = 1, which takes 4000. Rounding up keeps the
  // count at or below the limit.
  if (std::ceil(2.0 * range / length) >= maximumWindowCount + 1.0) length = std::ceil(2.0 * range / maximumWindowCount);
  XYValues sums;
  sumWindows(
      n, [&](std::size_t i) { return xValues[i]; }, [&](std::size_t i) { return yValues[i]; }, length,
      [&](double centre, double sum) {
        sums.xValues.push_back(centre);
        sums.yValues.push_back(sum);
      });
  return sums;
}

Expected<std::vector<XYPoint>> binnedXYData(std::span<const XYPoint> points, double length, double minimalDeltaX) {
  if (points.empty() || !(length > 0.0)) return std::vector<XYPoint>{};
  if (minimalDeltaX > 0.0 && std::ceil(length / minimalDeltaX) < 2.0)
    return std::vector<XYPoint>(points.begin(), points.end());
  // Checked before the walk, whose running time grows with this count. NaN needs its own test
  // because it compares false with the limit.
  const double windows = std::ceil(2.0 * (points.back().x - points.front().x) / length);
  if (std::isnan(windows) || windows > maximumGridLength)
    return unexpected(numericalRoutineError(fmt::format("binning: windows of {} over {} ... {} are more than {}", length,
                                                        points.front().x, points.back().x, maximumGridLength)));
  std::vector<XYPoint> sums;
  sumWindows(
      points.size(), [&](std::size_t i) { return points[i].x; }, [&](std::size_t i) { return points[i].y; }, length,
      [&](double centre, double sum) { sums.push_back(XYPoint{centre, sum}); });
  return sums;
}

TenPercentThreshold tenPercentHighestThresholdValue(std::span<const double> values) {
  if (values.empty()) return {};
  if (values.size() == 1) return values[0] > 0.0 ? TenPercentThreshold{values[0], 0.0} : TenPercentThreshold{};
  double maximum = 0.0;
  // The k-th greatest of the clipped values is minus the k-th smallest of their negatives.
  std::vector<double> negated(values.size());
  // Clipping also turns NaN into 0, so the selection below works on ordered values only.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] > maximum) maximum = values[i];
    negated[i] = values[i] > 0.0 ? -values[i] : 0.0;
  }
  // Rounds n/10 up in integers: 10 values give k = 1, 11 give 2 and 25 give 3, so k is at least 1.
  const auto k = static_cast<std::uint64_t>((values.size() + 9) / 10);
  const Expected<double> selected = selectIndexSmallestElementFromFloatArray(negated, k);
  // Subtracting from 0.0 undoes the negation without producing a negative zero when the selected
  // value is 0. A failed selection also yields a threshold of 0.
  return TenPercentThreshold{maximum, selected ? 0.0 - *selected : 0.0};
}

}  // namespace tessivane
