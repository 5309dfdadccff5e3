/*
 * Reduces one spectrum to a single intensity for a list of m/z ranges: the smallest scaled sum, so
 * that a cluster counts only as much as its weakest range. The public functions differ in where a
 * range's sum comes from, and each hands that source as a callable to one template, which keeps
 * scaling and early exit the same for them.
 */
#include "stored/extraction/ChromatographicDataPoints.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// The range value with sumOfRange(i) giving the intensity sum of the i-th range.
template <typename SumOfRange>
SpectrumRangeValue rangeValueOfSums(std::span<const IsotopePeakExtension> ranges, SumOfRange sumOfRange) {
  SpectrumRangeValue result;
  double smallest = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const IsotopePeakExtension& range = ranges[i];
    double sum = sumOfRange(i);
    // Scaling makes the ranges comparable: a sum of 50 in a range expected to carry 0.5 becomes
    // 100.
    if (range.relativeIntensity > 0.0) sum /= range.relativeIntensity;
    // Recorded before the test below, so it survives a silenced cluster: scaled sums of 200 and
    // 0.8 give value 0 but firstRangeValue 200.
    if (i == 0) result.firstRangeValue = sum;
    // One range without more than its expected share silences the whole cluster.
    if (sum <= 1.0) return result;
    smallest = std::min(smallest, sum);
  }
  // Without ranges, smallest still holds the largest double, so value must keep its 0.
  if (!ranges.empty()) result.value = smallest;
  return result;
}

}  // namespace

SpectrumRangeValue spectrumRangeValue(const SpectrumSingle& spectrum, std::span<const IsotopePeakExtension> ranges) {
  return rangeValueOfSums(ranges, [&](std::size_t i) {
    return ySumBetweenXAndX(spectrum, ranges[i].mzInterval.location, ranges[i].mzInterval.end());
  });
}

SpectrumRangeValue spectrumRangeValueOfSums(std::span<const IsotopePeakExtension> ranges, std::span<const double> sums) {
  return rangeValueOfSums(ranges, [&](std::size_t i) { return i < sums.size() ? sums[i] : 0.0; });
}

SpectrumRangeValue spectrumRangeValueOfPoints(std::span<const XYPoint> points, std::optional<double> startX,
                                              std::optional<double> endX, const SpectrumModel& model,
                                              std::span<const IsotopePeakExtension> ranges) {
  return rangeValueOfSums(ranges, [&](std::size_t i) {
    const double lo = std::min(ranges[i].mzInterval.location, ranges[i].mzInterval.end());
    const double hi = std::max(ranges[i].mzInterval.location, ranges[i].mzInterval.end());
    double sum = 0.0;
    for (const XYPoint& point : storedPointsBetween(points, startX, endX, lo, hi, xUncertaintyOfModelAtX(model, hi)))
      sum += point.y;
    return sum;
  });
}

}  // namespace tessivane
