// PeakWidthMeasurement - model-free measurement of chromatographic peak widths.
#include "numerics/peaks/PeakWidthMeasurement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/NumberTexts.h"
#include "numerics/ErrorCodes.h"
#include "numerics/Interpolation.h"
#include "numerics/Search.h"
#include "numerics/peaks/ChromatogramNoiseFilter.h"

namespace tessivane {
namespace {

// Measures where a peak crosses a fraction of its apex height. Points are first put on an
// equidistant grid and noise filtered; the apex is then sought close to the requested position,
// and each side is walked outwards to a low point and back inwards to the exact crossing. A side
// that never falls low enough ends at the edge of the data. Failures on the way, whether in the
// grid, the resampling or the crossings, end in the same error naming the position.
constexpr std::int64_t peakWidthErrorCode = NumericsErrorCodes::code("peakWidthNotDetermined");
constexpr std::size_t minimumPointCount = 10;
constexpr std::size_t apexWindowLength = 6;

Error tooFewPointsForWidthError() {
  return customErrorWithDomainCodeErrorMessage(
      std::string(tessivaneErrorDomain), peakWidthErrorCode,
      "The peak width could not be determined. Too few points in the chromatographic spectrum.");
}

Error noReasonablePeakError(double position) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), peakWidthErrorCode,
                                               "No reasonable peak could be found at " +
                                                   formattedNumberString(position, 2) +
                                                   " in the chromatogram spectrum.");
}

// Comparisons with NaN are false, so NaN positions fail here as well. Points without any positive
// spacing fail because lastX is then not above firstX.
bool isUsable(const ResamplingGrid& grid) {
  return std::isfinite(grid.step) && grid.step > 0.0 && std::isfinite(grid.firstX) && grid.lastX > grid.firstX;
}

// The pair rule of one side: the first low point followed by another low point farther out; else
// the last low point met; else nullopt. step is +1 (right) or -1 (left).
std::optional<std::size_t> boundaryIndex(std::span<const XYPoint> points, std::size_t apex, int step, double level) {
  // With a level of 20 and the values 50, 15, 30, 18, 12 going outwards from the apex, the lone 15
  // is passed over and the index of 18 is returned, because 12 follows it.
  const auto isLow = [&](std::ptrdiff_t i) { return points[static_cast<std::size_t>(i)].y <= level; };
  const auto n = static_cast<std::ptrdiff_t>(points.size());
  std::optional<std::size_t> lastLow;
  // Signed indices are needed because the walk to the left ends at -1.
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(apex) + step; i >= 0 && i < n; i += step) {
    if (!isLow(i)) continue;
    lastLow = static_cast<std::size_t>(i);
    const std::ptrdiff_t next = i + step;
    if (next >= 0 && next < n && isLow(next)) break;
  }
  return lastLow;
}

// Requires low.y <= level < high.y, which keeps the divisor above zero. From (1.0, 10) to (1.2,
// 30) a level of 20 is crossed at 1.1.
double interpolatedCrossing(const XYPoint& low, const XYPoint& high, double level) {
  return low.x + (level - low.y) * (high.x - low.x) / (high.y - low.y);
}

double leftCrossing(std::span<const XYPoint> points, std::size_t left, double level) {
  // A boundary point still above the level means that no low point was found on this side, so the
  // edge of the data is taken as the crossing.
  if (left + 1 >= points.size() || points[left].y > level) return points[left].x;
  for (std::size_t q = left + 1; q < points.size(); ++q)
    if (points[q].y > level) return interpolatedCrossing(points[left], points[q], level);
  return points[left].x;
}

double rightCrossing(std::span<const XYPoint> points, std::size_t right, double level) {
  if (right == 0 || points[right].y > level) return points[right].x;
  // The decrement inside the condition visits right - 1 down to 0 without wrapping the unsigned
  // index. Between (2.0, 30) and (2.4, 10) a level of 15 is crossed at 2.3.
  for (std::size_t q = right; q-- > 0;)
    if (points[q].y > level)
      return points[q].x + (level - points[q].y) * (points[right].x - points[q].x) / (points[right].y - points[q].y);
  return points[right].x;
}

}  // namespace

ResamplingGrid resamplingGrid(std::span<const XYPoint> points) {
  const std::size_t n = points.size();
  double sum = 0.0;
  double minimum = std::numeric_limits<double>::max();
  for (std::size_t i = 1; i < n; ++i) {
    const double d = points[i].x - points[i - 1].x;
    sum += d;
    // Repeated x values have a spacing of 0, which would drag the minimum to zero, so they count
    // only in the mean.
    if (d > 0.0 && d < minimum) minimum = d;
  }
  const double mean = n > 1 ? sum / static_cast<double>(n - 1) : 0.0;
  // For x values 0, 1, 2, 6 the smallest spacing is 1 and the mean is 2, so the step is 1.5. A few
  // wide gaps thus coarsen the grid only halfway.
  return {points.front().x, points.back().x, minimum + (mean - minimum) * 0.5};
}

std::optional<PeakCrossings> peakBoundaries(std::span<const XYPoint> points, std::size_t apexIndex,
                                            double heightRatio) {
  const std::size_t n = points.size();
  // Without signal at the apex there is no peak to cross.
  if (apexIndex >= n || !(points[apexIndex].y > 0.0)) return std::nullopt;
  const double level = heightRatio * points[apexIndex].y;
  const std::size_t right = boundaryIndex(points, apexIndex, +1, level).value_or(n - 1);
  const std::size_t left = boundaryIndex(points, apexIndex, -1, level).value_or(0);
  if (right == 0 || left >= right) return std::nullopt;
  const PeakCrossings crossings{leftCrossing(points, left, level), rightCrossing(points, right, level)};
  // The strict test ensures that the resulting range has a length above zero.
  if (!(crossings.right > crossings.left)) return std::nullopt;
  return crossings;
}

Expected<PeakWidthMeasurement> measurePeakWidthIn(std::span<const XYPoint> points, double position,
                                                  double heightRatio) {
  if (points.size() < minimumPointCount) return unexpected(tooFewPointsForWidthError());
  const ResamplingGrid grid = resamplingGrid(points);
  if (!isUsable(grid)) return unexpected(noReasonablePeakError(position));
  Expected<std::vector<XYPoint>> resampled =
      interpolatedRegularSpacedPointData(points, grid.firstX, grid.lastX, grid.step);
  if (!resampled || resampled->empty()) return unexpected(noReasonablePeakError(position));
  const std::vector<XYPoint> filtered = noiseFilteredPoints(*resampled);
  const std::size_t m = filtered.size();
  const std::size_t i = bisectioningNSPointData(filtered, position, IndexRange{0, m});
  // The window begins three points before the one found and holds six: index 20 searches 17 to 22.
  // At the ends of the data it is cut short, so the apex search stays inside the filtered points.
  const std::size_t start = i >= 3 ? i - 3 : 0;
  const std::size_t length = start + apexWindowLength < m ? apexWindowLength : m - start;
  const double ratio = std::clamp(heightRatio, 0.1, 0.9);
  const std::size_t apex = maxIndexOfYOfPointArray(filtered, IndexRange{start, length});
  const std::optional<PeakCrossings> crossings = peakBoundaries(filtered, apex, ratio);
  if (!crossings) return unexpected(noReasonablePeakError(position));
  // An Interval holds a start and a length, not two ends.
  return PeakWidthMeasurement{filtered[apex].x, Interval{crossings->left, crossings->right - crossings->left}};
}

Expected<PeakWidthMeasurement> measurePeakWidthWithXData(std::span<const double> x, std::span<const double> y,
                                                         double position, double heightRatio) {
  const std::size_t n = std::min(x.size(), y.size());
  std::vector<XYPoint> points(n);
  for (std::size_t i = 0; i < n; ++i) points[i] = {x[i], y[i]};
  return measurePeakWidthIn(points, position, heightRatio);
}

}  // namespace tessivane
