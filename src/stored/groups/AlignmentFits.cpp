// AlignmentFits - axis transformations of a retention-time alignment fitted to its anchors.
#include "stored/groups/AlignmentFits.h"

#include <cmath>
#include <span>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/NumericalRecipes.h"

namespace tessivane {
namespace {

// Turns anchor pairs into mappings both ways between norm time and eigen time, as straight
// segments or as spline tables. Both entry points first drop pairs that are not finite and sort
// the rest by norm time, because the window and bin loops walk ascending keys and read the first
// one unchecked. The linear path fits norm to eigen time and inverts each line algebraically. The
// spline path sorts again by aligned time and bins the same anchors a second time for the way
// back.
constexpr double linearWindowWidth = 20.0;
constexpr double splineBinWidth = 2.0;

// The finite anchors, sorted together in ascending norm time.
Expected<AnchorSeries> sortedFiniteSeries(const AnchorSeries& series) {
  AnchorSeries finite;
  // Entries past the end of the shorter list have no partner and are dropped.
  const std::size_t count = std::min(series.normTimes.size(), series.alignedTimes.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(series.normTimes[i]) || !std::isfinite(series.alignedTimes[i])) continue;
    finite.normTimes.push_back(series.normTimes[i]);
    finite.alignedTimes.push_back(series.alignedTimes[i]);
  }
  Expected<void> sorted = sort2CGFloatArray(finite.normTimes, finite.alignedTimes);
  if (!sorted) return unexpected(sorted.error());
  return finite;
}

// A run of consecutive sorted anchors and its line. The start index is kept because a segment
// takes its startX from the anchor there, and because leftover anchors may be refitted together
// with this run.
struct FittedWindow {
  std::size_t start = 0;
  std::size_t count = 0;
  StraightLine line;
};

// The unweighted straight line through count anchors from start, when its slope and intercept are
// finite (anchors at a single norm time give none).
std::optional<StraightLine> fitWindow(const AnchorSeries& series, std::size_t start, std::size_t count) {
  std::span<const double> x = std::span(series.normTimes).subspan(start, count);
  std::span<const double> y = std::span(series.alignedTimes).subspan(start, count);
  const std::vector<double> unitDeviations(count, 1.0);
  StraightLine line;
  if (!fitToStraightLineWithCGFloatXValues(x, y, unitDeviations, false, line)) return std::nullopt;
  if (!std::isfinite(line.slope) || !std::isfinite(line.abscissa)) return std::nullopt;
  return line;
}

// Requires a series that is not empty. The windows come out in ascending order without overlap.
// Times 0, 10, 20, 25, 45, 50, 55 give {0, 10, 20} up to 20; then 25 alone up to 40 is too few, so
// the end moves to 60 and gives {25, 45}; the last two form {50, 55}.
std::vector<FittedWindow> fitLinearWindows(const AnchorSeries& series) {
  const std::vector<double>& x = series.normTimes;
  const std::size_t n = x.size();
  std::vector<FittedWindow> windows;
  std::size_t start = 0;
  double windowEnd = x[0];
  while (start < n) {
    windowEnd += linearWindowWidth;
    // The scan stops at index n - 2 even inside the window, so the last two anchors are never
    // parted: they become a window of their own or join the anchors before them.
    std::size_t i = start;
    while (i < n && i != n - 2 && x[i] <= windowEnd) ++i;
    std::size_t count = i - start;
    bool takesRest = false;
    if (i == n - 2 && count < 2) {
      count = n - start;
      takesRest = true;
    }
    if (count < 2) continue;  // the next pass widens the window
    std::optional<StraightLine> line = fitWindow(series, start, count);
    // This window already reaches index n - 2, so a wider one would hold the same anchors and fail
    // again; only adding the last two can change the fit.
    if (!line && i == n - 2 && !takesRest) {
      count = n - start;
      takesRest = true;
      line = fitWindow(series, start, count);
    }
    // When the fit failed but anchors remain to widen with, neither branch runs: start stays and
    // the next pass moves the window end on by 20.
    if (line) {
      windows.push_back({start, count, *line});
      start += count;
    } else if (takesRest) {
      // Nothing is left to widen with: the remaining anchors join the segment before them.
      if (!windows.empty()) {
        // The earlier segment is refitted over its own anchors and the rest. With no earlier
        // segment nothing is added, and an empty result becomes the caller's error.
        const std::size_t joinedStart = windows.back().start;
        windows.pop_back();
        if (std::optional<StraightLine> joined = fitWindow(series, joinedStart, n - joinedStart))
          windows.push_back({joinedStart, n - joinedStart, *joined});
      }
      start = n;
    }
  }
  return windows;
}

// Both lists share one index per bin; a bin without keys leaves no entry.
struct BinnedSeries {
  std::vector<double> keys;      // mean key of each bin
  std::vector<double> partners;  // median partner of each bin
};

// Bins of splineBinWidth from the first key on; keys ascending.
BinnedSeries binnedMedians(const std::vector<double>& keys, const std::vector<double>& partners) {
  BinnedSeries binned;
  const std::size_t n = keys.size();
  double binEnd = keys[0];
  std::size_t i = 0;
  while (i < n) {
    // The bin end is exclusive, unlike the window end above. Keys 0, 1, 2, 7 give the means 0.5, 2
    // and 7: the bin from 4 to 6 is empty and only moves the end on.
    binEnd += splineBinWidth;
    std::size_t end = i;
    double keySum = 0;
    while (end < n && keys[end] < binEnd) keySum += keys[end++];
    if (end == i) continue;
    std::vector<double> binPartners(partners.begin() + static_cast<std::ptrdiff_t>(i),
                                    partners.begin() + static_cast<std::ptrdiff_t>(end));
    // Equal keys always share a bin, so the means ascend without the repeated x values that a
    // spline cannot take.
    binned.keys.push_back(keySum / static_cast<double>(end - i));
    binned.partners.push_back(medianOfCGFloatArray(binPartners));
    i = end;
  }
  return binned;
}

}  // namespace

// Also answered when there are enough anchors but no window can be fitted or a direction has too
// few bins.
Error tooFewAnchorPointsError() {
  return customErrorWithDomainCodeErrorMessage(
      std::string(tessivaneErrorDomain), tooFewAnchorPointsErrorCode,
      "Calculating axistransformations failed since too few anchor points were submitted.");
}

Expected<ChromatogramAxisTransformation> linearAxisTransformation(AnchorSeries series) {
  Expected<AnchorSeries> sorted = sortedFiniteSeries(series);
  if (!sorted) return unexpected(sorted.error());
  // Counted after the filter, so pairs that are not finite do not help to reach three.
  if (sorted->normTimes.size() < 3) return unexpected(tooFewAnchorPointsError());
  std::vector<FittedWindow> windows = fitLinearWindows(*sorted);
  if (windows.empty()) return unexpected(tooFewAnchorPointsError());

  std::vector<AxisSegment> forward;
  std::vector<AxisSegment> inverse;
  for (const FittedWindow& window : windows) {
    const StraightLine& line = window.line;
    forward.push_back({.startX = sorted->normTimes[window.start],
                       .slope = line.slope,
                       .abcissa = line.abscissa,
                       .abcissaUncertainty = line.abscissaUncertainty,
                       .slopeUncertainty = line.slopeUncertainty});
    // A flat line has no inverse, so the inverse list may be shorter than the forward one, or set
    // but empty; converting through an empty list gives back the input time.
    if (line.slope == 0) continue;
    // Solves eigen = slope * norm + abscissa for norm: slope 2 and abscissa 3 become slope 0.5 and
    // abscissa -1.5, so eigen time 13 maps back to 5. The slope's uncertainty scales with the
    // derivative of 1 / slope, 0.4 becoming 0.1 here.
    inverse.push_back({.startX = sorted->alignedTimes[window.start],
                       .slope = 1 / line.slope,
                       .abcissa = -line.abscissa / line.slope,
                       .abcissaUncertainty = line.abscissaUncertainty,
                       .slopeUncertainty = line.slopeUncertainty / (line.slope * line.slope)});
  }
  ChromatogramAxisTransformation transformation;
  transformation.normToEigenTimeLinear = std::move(forward);
  transformation.eigenToNormTimeLinear = std::move(inverse);
  return transformation;
}

Expected<ChromatogramAxisTransformation> splineAxisTransformation(AnchorSeries series) {
  Expected<AnchorSeries> sorted = sortedFiniteSeries(series);
  if (!sorted) return unexpected(sorted.error());
  if (sorted->normTimes.size() < 2) return unexpected(tooFewAnchorPointsError());

  BinnedSeries byNormTime = binnedMedians(sorted->normTimes, sorted->alignedTimes);
  Expected<SplineData> toEigenTime = checkDataForSplineInterpolationFloatX(byNormTime.keys, byNormTime.partners);
  if (!toEigenTime) return unexpected(toEigenTime.error());

  // Reorders both lists in place, so the binning by norm time has to be finished before this.
  Expected<void> byAligned = sort2CGFloatArray(sorted->alignedTimes, sorted->normTimes);
  if (!byAligned) return unexpected(byAligned.error());
  BinnedSeries byEigenTime = binnedMedians(sorted->alignedTimes, sorted->normTimes);
  Expected<SplineData> toNormTime = checkDataForSplineInterpolationFloatX(byEigenTime.keys, byEigenTime.partners);

  // Each direction is tested because the same anchors can bin differently: norm times 0 and 5 with
  // aligned times 3 and 4 make two bins forward but only one back.
  if (toEigenTime->secondDerivative.size() < 2 || !toNormTime || toNormTime->secondDerivative.size() < 2)
    return unexpected(tooFewAnchorPointsError());
  ChromatogramAxisTransformation transformation;
  transformation.toEigenTime = std::move(*toEigenTime);
  transformation.toNormTime = std::move(*toNormTime);
  return transformation;
}

}  // namespace tessivane
