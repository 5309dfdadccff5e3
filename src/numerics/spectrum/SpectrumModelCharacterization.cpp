// SpectrumModel - the eigen peak and the peak width function from isolated peaks of measured
// spectra.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "numerics/Sorting.h"
#include "numerics/Statistics.h"
#include "numerics/StraightLineFit.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumModelErrors.h"
#include "platform/core/ResultIntent.h"

namespace tessivane {
namespace {

// Searching in pieces of this m/z width takes peaks from the whole range, so that a few intense
// regions do not supply all of them.
constexpr double segmentWidth = 50.0;
// A maximum must lie this far inside both ends of its segment, which leaves room for its flanks in
// the segment's points. A segment 50 wide is searched over its middle 44.
constexpr double segmentMargin = 3.0;
// Counts attempts and not accepted peaks: one rejected for its width uses up a turn too.
constexpr int peaksPerSegment = 5;
// With fewer accepted peaks than this a Gauss form is used in place of a measured shape.
constexpr std::int64_t fewestPeaks = 5;
constexpr double widestPeak = 1.5;
// A range that needs more segments is not searched at all, and characterization then ends in the
// Gauss form.
constexpr double maximumSegments = 10'000'000.0;
constexpr std::size_t everySegmentSearched = 1000;

// The bins cover -1.3 to 1.4 in units of the peak's own width at half height, with the maximum at
// 0.
constexpr std::size_t binCount = 18;
constexpr double binWidth = 0.15;
constexpr double firstBinU = -1.3;

constexpr int varianceIntervals = 10;
// Slopes of ln(width) over ln(m/z): from 1.25 a power law is kept, below 0.7 the width counts as
// constant, and between them a straight line is fitted.
constexpr double genericWidthSlope = 1.25;
constexpr double linearWidthSlope = 0.7;
constexpr std::size_t fewestPointsForALinearWidth = 4;
constexpr float fallbackConstantWidth = 0.3f;

// Normalised points of the accepted peaks and the m/z and width of each.
struct CollectedPeaks {
  std::vector<XYPoint> normalizedPoints;
  // Entry i of mz and entry i of widths belong to the same peak, so they must be sorted together.
  // The normalised points are pooled without peak boundaries.
  std::vector<double> mz;
  std::vector<double> widths;
};

// The count is rounded down and the last segment runs on to the end: a range of 130 has two
// segments, one 50 wide and one 80 wide.
struct Segments {
  double start = 0.0;
  double end = 0.0;
  double width = 0.0;
  std::size_t count = 0;
};

// Gives nothing for a spectrum without ends, with an infinite or NaN end, or with too many
// segments; the caller then collects no peaks.
std::optional<Segments> segmentsOf(const SpectrumAccess& spectrum) {
  const std::optional<double> start = spectrum.startX();
  const std::optional<double> end = spectrum.endX();
  if (!start || !end) return std::nullopt;
  const double range = *end - *start;
  // A range below 50 becomes one segment of its own width.
  const double width =
      std::isnan(range) ? segmentWidth : static_cast<double>(static_cast<float>(std::min(segmentWidth, range)));
  // A range of 0 makes this 0 / 0. std::max returns its first argument when the second is NaN, so
  // the order of the arguments is what gives one segment here.
  const double count = std::max(1.0, std::floor(range / width));
  // Checked before the count is converted to an integer, because converting a value out of range
  // is undefined. The negated comparison also rejects NaN.
  if (!std::isfinite(*start) || !std::isfinite(*end) || !(count <= maximumSegments)) return std::nullopt;
  return Segments{*start, *end, width, static_cast<std::size_t>(count)};
}

// Needs at least one point, which takeNextPeak ensures. The selection reorders a copy of the
// intensities, and the number of front entries averaged grows with the peak: one below 10 points,
// two from 10 to 15, three from 16.
double baselineOf(std::span<const XYPoint> points) {
  std::vector<double> y(points.size());
  std::transform(points.begin(), points.end(), y.begin(), [](const XYPoint& p) { return p.y; });
  const std::size_t q = y.size();
  const std::uint64_t k = q < 4 ? 1 : 3;
  if (!selectIndexSmallestElementFromFloatArray(y, k)) return y.front();
  if (q < 10) return y[0];
  if (q < 16) return (y[0] + y[1]) / 2.0;
  return (y[0] + y[1] + y[2]) / 3.0;
}

// Full width at half height of normalised points, from point to point without interpolation.
double halfHeightWidth(std::span<const XYPoint> q) {
  // Walks outwards from the first highest point to the nearest point at or below half height on
  // each side. With x from -0.2 to 0.2 in steps of 0.1 and y of 0.1, 0.6, 1, 0.5 and 0, the sides
  // are -0.2 and 0.1, so the width is 0.3.
  std::size_t top = 0;
  for (std::size_t i = 1; i < q.size(); ++i)
    if (q[i].y > q[top].y) top = i;
  const double half = q[top].y / 2.0;
  // A side that never falls to half height keeps the outermost point as its limit.
  double left = q.front().x;
  for (std::size_t i = top + 1; i-- > 0;)
    if (q[i].y <= half) {
      left = q[i].x;
      break;
    }
  double right = q.back().x;
  for (std::size_t i = top; i < q.size(); ++i)
    if (q[i].y <= half) {
      right = q[i].x;
      break;
    }
  return right - left;
}

// Both indexes are inclusive, and last is greater than first.
struct SearchWindow {
  std::size_t first = 0;
  std::size_t last = 0;
};

std::optional<SearchWindow> searchWindow(std::span<const XYPoint> d, double a, double b) {
  auto first = std::find_if(d.begin(), d.end(), [&](const XYPoint& p) { return p.x >= a + segmentMargin; });
  if (first == d.end()) return std::nullopt;
  std::size_t last = d.size();
  // When no point qualifies, the decrement of 0 wraps around to the largest value, which the check
  // below recognises. The walk relies on ascending m/z.
  while (last-- > 0 && d[last].x > b - segmentMargin) {
  }
  const auto firstIndex = static_cast<std::size_t>(first - d.begin());
  if (last == static_cast<std::size_t>(-1) || last <= firstIndex) return std::nullopt;
  return SearchWindow{firstIndex, last};
}

// Takes one peak from the window of d; false when the segment has no further peak.
bool takeNextPeak(const SpectrumAccess& spectrum, std::vector<XYPoint>& d, SearchWindow window, double threshold,
                  CollectedPeaks& peaks) {
  // Only the window is searched for the maximum, but the peak's flanks may reach beyond it into
  // the margins.
  std::size_t p = window.first;
  for (std::size_t i = window.first + 1; i <= window.last; ++i)
    if (d[i].y > d[p].y) p = i;
  const XYPoint peak = d[p];
  if (peak.y <= threshold) return false;
  // The extent is measured on the spectrum itself and not on d, in which earlier peaks are already
  // set to 0.
  const std::optional<Interval> extension = spectrum.measurePeakExtensionWithMaximumAtX(peak.x);
  if (!extension) return false;
  // Finds the half-open range [lo, hi): lo is the last point at or before the start of the extent,
  // or the first point when there is none, and hi is the first point at or after its end.
  std::size_t lo = p + 1;
  while (lo-- > 0 && d[lo].x > extension->location) {
  }
  if (lo == static_cast<std::size_t>(-1)) lo = 0;
  std::size_t hi = p;
  while (hi < d.size() && d[hi].x < extension->end()) ++hi;
  // Nothing has been blanked yet, so carrying on would pick the same maximum again; returning
  // false ends the segment.
  if (hi <= lo) return false;
  std::vector<XYPoint> q(d.begin() + static_cast<std::ptrdiff_t>(lo), d.begin() + static_cast<std::ptrdiff_t>(hi));
  const double baseline = baselineOf(q);
  const double height = peak.y - baseline;
  // The peak must also stand out above its own baseline. With a threshold of 0 or more this keeps
  // the divisor below positive.
  if (height <= threshold) return false;
  // Moves the maximum to 0 and scales its height to 1, while x stays in m/z units so that the
  // width measured next does too.
  for (XYPoint& point : q) point = {point.x - peak.x, (point.y - baseline) / height};
  const double width = halfHeightWidth(q);
  if (width > spectrum.xUncertaintyAtX(peak.x) && width < widestPeak) {
    // Dividing by the peak's own width makes narrow and wide peaks comparable, so their points can
    // share one set of bins.
    for (XYPoint& point : q) point.x /= width;
    peaks.normalizedPoints.insert(peaks.normalizedPoints.end(), q.begin(), q.end());
    peaks.mz.push_back(peak.x);
    peaks.widths.push_back(width);
  }
  // Blanks the peak so that the next call finds the next highest one. This also happens to peaks
  // rejected for their width, which would otherwise be found again.
  for (std::size_t i = lo; i < hi; ++i) d[i].y = 0.0;
  return true;
}

// The segments to search for peaks, in ascending order. A peak needs two points inside its
// segment, so beyond a span of everySegmentSearched segments only those that hold a point are
// searched: the work then follows the points and not the span of spectra whose points lie far
// apart. Up to it every segment is searched, which costs less than finding the ones with points.
std::vector<std::size_t> segmentsToSearch(const SpectrumAccess& spectrum, const Segments& segments) {
  std::vector<std::size_t> indexes;
  if (segments.count <= everySegmentSearched) {
    indexes.resize(segments.count);
    std::iota(indexes.begin(), indexes.end(), std::size_t{0});
    return indexes;
  }
  bool ascending = true;
  for (const XYPoint& point : spectrum.dataArrayBetweenXAndX(segments.start, segments.end)) {
    if (!(point.x >= segments.start && point.x <= segments.end)) continue;
    // The limit assigns points of the longer last segment to it: with a range of 130, a point 120
    // from the start gives 2 and becomes index 1.
    const auto index = static_cast<std::size_t>(
        std::min(std::floor((point.x - segments.start) / segments.width), static_cast<double>(segments.count - 1)));
    if (!indexes.empty() && index == indexes.back()) continue;
    // Points in ascending order give ascending indexes, so the sort and removal of duplicates
    // below run only when the order was broken.
    ascending = ascending && (indexes.empty() || index > indexes.back());
    indexes.push_back(index);
  }
  if (!ascending) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  }
  return indexes;
}

// The segments come from the caller and are the same for all spectra, while the threshold, a tenth
// of the largest intensity, is each spectrum's own.
void collectPeaksOfSpectrum(const SpectrumAccess& spectrum, const Segments& segments, CollectedPeaks& peaks) {
  const double threshold = spectrum.yMaxWithContext() / 10.0;
  for (const std::size_t k : segmentsToSearch(spectrum, segments)) {
    const double a = segments.start + static_cast<double>(k) * segments.width;
    const double b = k + 1 == segments.count ? segments.end : a + segments.width;
    // This is a local list, which takeNextPeak may blank peak by peak.
    std::vector<XYPoint> d = spectrum.dataArrayBetweenXAndX(a, b);
    const std::optional<SearchWindow> window = searchWindow(d, a, b);
    if (!window) continue;
    for (int n = 0; n < peaksPerSegment; ++n)
      if (!takeNextPeak(spectrum, d, *window, threshold, peaks)) break;
  }
}

// The mean normalised intensity of each bin, gaps filled from their neighbours.
std::vector<double> binnedMeans(std::span<const XYPoint> points) {
  std::vector<double> sums(binCount, 0.0);
  std::vector<std::size_t> counts(binCount, 0);
  for (const XYPoint& point : points) {
    // A point at 0 gives 1.3 / 0.15 = 8.67 and falls into bin 8. Points outside the bins, and NaN,
    // are left out.
    const double bin = std::floor((point.x - firstBinU) / binWidth);
    if (!(bin >= 0.0 && bin < static_cast<double>(binCount))) continue;
    sums[static_cast<std::size_t>(bin)] += point.y;
    ++counts[static_cast<std::size_t>(bin)];
  }
  std::vector<double> means(binCount, 0.0);
  std::vector<bool> filled(binCount, false);
  for (std::size_t i = 0; i < binCount; ++i)
    if (counts[i] > 0) {
      means[i] = sums[i] / static_cast<double>(counts[i]);
      filled[i] = true;
    }
  // Fills gaps from left to right, each bin using the one just filled. With 0.2 in bin 3 and 0.8
  // in bin 6, bin 4 becomes 0.4 and bin 5 becomes 0.6. Empty bins at the start take the first
  // known value, those at the end the last.
  for (std::size_t a = 0; a < binCount; ++a) {
    if (filled[a]) continue;
    std::size_t e = a + 1;
    while (e < binCount && !filled[e]) ++e;
    if (e < binCount)
      means[a] = a == 0 ? means[e] : means[a - 1] + (means[e] - means[a - 1]) / static_cast<double>(e - (a - 1));
    else if (a > 0)
      means[a] = means[a - 1];
    filled[a] = true;
  }
  return means;
}

// Three-point smoothing that keeps the maximum, scaled to [0, 1] above the minimum.
std::vector<double> smoothedShape(const std::vector<double>& means) {
  const auto top = static_cast<std::size_t>(std::max_element(means.begin(), means.end()) - means.begin());
  const double maximum = means[top];
  std::vector<double> s(binCount);
  s[0] = (means[0] + 2.0 * means[1]) / 3.0;
  for (std::size_t i = 1; i + 1 < binCount; ++i) s[i] = (means[i - 1] + means[i] + means[i + 1]) / 3.0;
  s[binCount - 1] = (2.0 * means[binCount - 2] + means[binCount - 1]) / 3.0;
  // Averaging would lower the maximum, so its original value is put back.
  s[top] = maximum;
  // A minimum of exactly 0 leaves the values unscaled, which also avoids 0 / 0 for a shape that is
  // 0 throughout.
  const double minimum = *std::min_element(s.begin(), s.end());
  if (minimum != 0.0)
    for (double& value : s) value = (value - minimum) / (maximum - minimum);
  return s;
}

// The shape's points with tails down to 0 added where an end is not 0.
XYValues shapeWithTails(const std::vector<double>& s) {
  // An end value of 0.2 gets the extra points 0.1 and 0. They continue the bin spacing, so one
  // start and one step still describe the shape, which has 18, 20 or 22 points.
  XYValues shape;
  const double firstU = firstBinU;
  const double lastU = firstBinU + binWidth * static_cast<double>(binCount - 1);
  if (s.front() != 0.0) {
    shape.xValues = {firstU - 2.0 * binWidth, firstU - binWidth};
    shape.yValues = {0.0, s.front() / 2.0};
  }
  for (std::size_t i = 0; i < binCount; ++i) {
    shape.xValues.push_back(firstBinU + binWidth * static_cast<double>(i));
    shape.yValues.push_back(s[i]);
  }
  if (s.back() != 0.0) {
    shape.xValues.insert(shape.xValues.end(), {lastU + binWidth, lastU + 2.0 * binWidth});
    shape.yValues.insert(shape.yValues.end(), {s.back() / 2.0, 0.0});
  }
  return shape;
}

double meanOf(std::span<const double> values) {
  return values.empty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// Tries finer samplings in turn and fails only when the model accepts none of them.
Expected<void> takeStandardGaussForm(SpectrumModel& model) {
  for (std::int64_t count : {18, 36, 72})
    if (model.takeGaussFormAsPeakShape(-1.3, 1.3, count)) return {};
  return unexpected(spectrumModelError(SpectrumModelErrorCode::standardModel, spectrumModelMessages::standardModelUse));
}

}  // namespace

// Without spectra or with too few peaks the model takes a Gauss form; otherwise the pooled points
// become a binned, smoothed shape with its spline derivatives. The first pointer must not be null,
// as its spectrum sets the segments; later null pointers are skipped.
Expected<void> SpectrumModel::characterizePeakShapeOfSpectra(std::span<const SpectrumAccess* const> spectra) {
  if (spectra.empty()) return takeStandardGaussForm(*this);
  CollectedPeaks peaks;
  if (std::optional<Segments> segments = segmentsOf(*spectra.front()))
    for (const SpectrumAccess* spectrum : spectra)
      if (spectrum) collectPeaksOfSpectrum(*spectrum, *segments, peaks);
  if (static_cast<std::int64_t>(peaks.mz.size()) < fewestPeaks) {
    mustSucceed(takeGaussFormAsPeakShape(-1.3, 1.3, 18));
    return {};
  }
  XYValues shape = shapeWithTails(smoothedShape(binnedMeans(peaks.normalizedPoints)));
  Expected<SplineData> checked = checkDataForSplineInterpolationFloatX(shape.xValues, shape.yValues);
  if (!checked) return unexpected(checked.error());
  Expected<std::vector<double>> secondDerivatives =
      splineWithFloatXValues(checked->xValues, checked->yValues, 0.0, 0.0);
  if (!secondDerivatives) return unexpected(secondDerivatives.error());

  PeakDescription description;
  description.startXEigenPeak = checked->xValues.front();
  description.deltaXEigenPeak = binWidth;
  // Moved only after the spline has been computed from these values.
  description.yEigenPeak = std::move(checked->yValues);
  description.y2EigenPeak = std::move(*secondDerivatives);
  // Peaks arrive by intensity within a segment and spectrum after spectrum, but
  // reduceYVarianceOfXFloats walks ascending m/z.
  mustSucceed(sort2CGFloatArray(peaks.mz, peaks.widths));
  description.peakWidthCalculatorID =
      errorTolerantPeakWidthFunctionDetermination(peaks.mz, peaks.widths)
          .value_or(PeakWidthCalculatorID{std::string(peakWidthKinds::constant), {fallbackConstantWidth}});
  // Set as the last step, so an error in the spline steps leaves the earlier description in place.
  setPeakDescription(std::move(description));
  return {};
}

// Removes outliers, then picks the kind of width function from a log-log line. An empty result
// makes the caller use the constant fallback width.
std::optional<PeakWidthCalculatorID> SpectrumModel::errorTolerantPeakWidthFunctionDetermination(
    std::span<const double> x, std::span<const double> widths) {
  const XYValues reduced = reduceYVarianceOfXFloats(x, widths, varianceIntervals);
  // Both logarithms need positive values, so other pairs are dropped together.
  XYValues kept;
  for (std::size_t i = 0; i < reduced.xValues.size(); ++i)
    if (reduced.xValues[i] > 0.0 && reduced.yValues[i] > 0.0) {
      kept.xValues.push_back(reduced.xValues[i]);
      kept.yValues.push_back(reduced.yValues[i]);
    }
  if (kept.xValues.size() < 2) return std::nullopt;
  std::vector<double> logX(kept.xValues.size());
  std::vector<double> logWidth(kept.xValues.size());
  for (std::size_t i = 0; i < logX.size(); ++i) {
    logX[i] = std::log(kept.xValues[i]);
    logWidth[i] = std::log(kept.yValues[i]);
  }
  const std::vector<double> unavailable(logX.size(), 0.0);
  StraightLine line;
  if (!fitToStraightLineWithCGFloatXValues(logX, logWidth, unavailable, false, line)) return std::nullopt;
  // Widths of 0.1 at m/z 100 and 0.4 at 200 give slope 2 and the power law; 0.1 and 0.2 give slope
  // 1 and the straight line; equal widths give 0 and the average. The power law keeps the
  // parameters of the logarithmic fit, while the other two are computed from the widths
  // themselves.
  if (line.slope >= genericWidthSlope)
    return PeakWidthCalculatorID{std::string(peakWidthKinds::generic),
                                 {static_cast<float>(line.abscissa), static_cast<float>(line.slope)}};
  if (line.slope < linearWidthSlope) return averageFunction(kept.xValues, kept.yValues);
  return straightLineFunction(kept.xValues, kept.yValues);
}

std::optional<PeakWidthCalculatorID> SpectrumModel::averageFunction(std::span<const double>,
                                                                    std::span<const double> y) {
  return PeakWidthCalculatorID{std::string(peakWidthKinds::constant), {static_cast<float>(meanOf(y))}};
}

std::optional<PeakWidthCalculatorID> SpectrumModel::straightLineFunction(std::span<const double> x,
                                                                         std::span<const double> y) {
  // Too few points give no function at all, and not the average, so the caller's fallback width
  // applies.
  if (std::min(x.size(), y.size()) < fewestPointsForALinearWidth) return std::nullopt;
  const std::vector<double> ones(x.size(), 1.0);
  StraightLine line;
  if (!fitToStraightLineWithCGFloatXValues(x, y, ones, false, line)) return std::nullopt;
  return PeakWidthCalculatorID{std::string(peakWidthKinds::linearIncreasing),
                               {static_cast<float>(line.abscissa), static_cast<float>(line.slope)}};
}

// Expects x in ascending order, because one index moves forward through all intervals. The pairs
// kept stay in that order.
XYValues SpectrumModel::reduceYVarianceOfXFloats(std::span<const double> x, std::span<const double> y,
                                                 std::int64_t numberOfIntervals) {
  const std::size_t n = std::min(x.size(), y.size());
  XYValues result;
  if (numberOfIntervals <= 0 || n == 0) return result;
  const double step = (x[n - 1] - x[0]) / static_cast<double>(numberOfIntervals);
  std::size_t next = 0;
  for (std::int64_t j = 0; j < numberOfIntervals; ++j) {
    const double bound = x[0] + static_cast<double>(j + 1) * step;
    const std::size_t begin = next;
    while (next < n && x[next] < bound) ++next;
    const std::span<const double> intervalY = y.subspan(begin, next - begin);
    Expected<StatisticalVariation> variation = statisticalVariationOfCGFloatValues(intervalY);
    // In intervals of more than two points, values further than one standard deviation from the
    // average are dropped. Of the widths 0.1, 0.1, 0.1 and 0.5, averaging 0.2, only 0.5 goes. One
    // or two points say too little about scatter and are kept.
    for (std::size_t i = begin; i < next; ++i) {
      if (intervalY.size() > 2 && variation && !(std::fabs(y[i] - variation->average) <= variation->standardDeviation))
        continue;
      result.xValues.push_back(x[i]);
      result.yValues.push_back(y[i]);
    }
  }
  return result;
}

}  // namespace tessivane
