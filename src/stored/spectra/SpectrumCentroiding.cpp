// SpectrumCentroiding - centroid lists by integration and by peak fitting, and their one-peak steps.
#include "stored/spectra/SpectrumCentroiding.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

#include "numerics/FloatLimits.h"
#include "numerics/Search.h"
#include "numerics/Sorting.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"

namespace tessivane {
namespace {

// Compared with 1.1 times the peak width, this puts the change of method at a width of about
// 0.303: narrower peaks are integrated, wider ones fitted.
constexpr double widestPeakForIntegration = 0.333333;
constexpr double widthFactorOfMethodChoice = 1.1;
// The location is an offset that callers add to the peak's x, so a peak at 500 gets 499.95 to
// 500.05.
constexpr Interval extensionWithoutModel{-0.05, 0.1};  // around the peak's x
constexpr std::size_t pointsOfBackgroundEstimate = 5;
// Used both to build the background table and to guess a peak's entry in it; the two uses have to
// agree.
constexpr std::size_t peaksPerBackgroundEntry = 10;

bool byX(const XYPoint& a, const XYPoint& b) {
  return a.x < b.x;
}

double sumOfIntensities(std::span<const XYPoint> points) {
  return std::accumulate(points.begin(), points.end(), 0.0, [](double sum, const XYPoint& p) { return sum + p.y; });
}

// Sorts by m/z and scales the intensities so that they add up to total (when both are positive).
void sortAndRescaleToTotal(std::vector<XYPoint>& list, double total) {
  // The sort comes before the early return below, so the list is in m/z order even when it cannot
  // be scaled.
  std::sort(list.begin(), list.end(), byX);
  const double listSum = sumOfIntensities(list);
  // A list without intensity cannot carry the total.
  if (!(total > 0.0) || !(listSum > 0.0)) return;
  // A list that adds up to 80 for a total of 100 is multiplied by 1.25. The ratios between
  // centroids stay as they were.
  const double scale = total / listSum;
  for (XYPoint& point : list) point.y *= scale;
}

// Fills the intensity and index buffers from the points and sorts them by ascending intensity.
void sortIndexesByIntensity(std::span<const XYPoint> points, CentroidingWorkObjects& workObjects) {
  const std::size_t n = points.size();
  workObjects.yValues.resize(n);
  workObjects.indexValues.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    workObjects.yValues[k] = points[k].y;
    // The index travels with its intensity through the sort, so walking indexValues from the back
    // visits the points from the most intense down. Callers read the order from here, not from
    // yValues.
    workObjects.indexValues[k] = static_cast<std::int64_t>(k);
  }
  // The co-sort fails only when its fixed stack runs out, far beyond any spectrum's size; the
  // standard sort of the indexes then gives the same visit order.
  if (!sort2CGFloatArray(workObjects.yValues, workObjects.indexValues)) {
    // The indexes are numbered afresh and compared through points, so this order depends on
    // nothing the failed sort left in the two buffers.
    std::iota(workObjects.indexValues.begin(), workObjects.indexValues.end(), std::int64_t{0});
    std::stable_sort(workObjects.indexValues.begin(), workObjects.indexValues.end(),
                     [&](std::int64_t a, std::int64_t b) { return points[a].y < points[b].y; });
  }
}

// The index range clipped to the points.
IndexRange clippedRange(IndexRange range, std::size_t count) {
  // A start at or past the end becomes an empty range at count, which callers can loop over or
  // fill without harm. Otherwise the length is cut to what remains: {8, 5} over 10 points becomes
  // {8, 2}.
  if (range.location >= count) return {count, 0};
  return {range.location, std::min(range.length, count - range.location)};
}

// Writes without a bounds check, so the range has to be clipped to the points beforehand.
void blank(IndexRange range, std::vector<std::uint8_t>& blanked) {
  std::fill_n(blanked.begin() + static_cast<std::ptrdiff_t>(range.location), range.length, std::uint8_t{1});
}

// One entry per ten consecutive fitted peaks (in m/z order): their mean m/z (x) and mean
// background (y).
void fillBackgroundTable(std::span<const FittedPeak> peaks, std::vector<XYPoint>& table) {
  table.clear();
  for (std::size_t start = 0; start < peaks.size(); start += peaksPerBackgroundEntry) {
    const std::size_t end = std::min(start + peaksPerBackgroundEntry, peaks.size());
    XYPoint entry{0.0, 0.0};
    for (std::size_t k = start; k < end; ++k) {
      entry.x += peaks[k].centroidedPeak.x;
      entry.y += static_cast<double>(peaks[k].backgroundLevel);
    }
    // The last group may be short and is divided by its own size: 23 peaks give entries over 10,
    // 10 and 3 peaks.
    const auto count = static_cast<double>(end - start);
    table.push_back({entry.x / count, entry.y / count});
  }
}

// The background at x of the peak at position j (m/z order), interpolated between the table
// entries around x: the first entry's value below it, the line through the last two above it.
double backgroundAt(double x, std::size_t j, std::span<const XYPoint> table) {
  // The peak's position gives a first guess, which the two loops then move until x lies between
  // table[entry - 1] and table[entry]. For entries at 100, 200 and 300, x = 250 ends at entry 2, x
  // = 350 at 3 and x = 50 at 0.
  std::size_t entry = j / peaksPerBackgroundEntry + 1;
  while (entry < table.size() && x > table[entry].x) ++entry;
  while (entry > 0 && entry - 1 < table.size() && table[entry - 1].x > x) --entry;
  // Needs a table with at least one entry, as size() - 1 would wrap otherwise; the caller asks
  // only for peaks that the table was built from. Entry 3 of 3 is pulled back to the last pair,
  // whose line is extended, and entry 0 makes left and right the same.
  const std::size_t right = std::min(entry, table.size() - 1);
  const std::size_t left = right > 0 ? right - 1 : right;
  const XYPoint& l = table[left];
  const XYPoint& r = table[right];
  // Also covers a single entry and entries at the same m/z, for which the slope below would divide
  // by zero.
  if (l.y == r.y || l.x == r.x) return l.y;
  return l.y + (r.y - l.y) * (x - l.x) / (r.x - l.x);
}

// The centroids in m/z order, each area less the background of its modelled points (from the
// background table at its m/z), kept when still above the threshold; built in the work objects.
void collectBackgroundCorrectedCentroids(double threshold, CentroidingWorkObjects& workObjects) {
  std::vector<FittedPeak>& peaks = workObjects.fittedPeaks;
  // Peaks arrive in the order they were fitted, by falling intensity and possibly from two passes.
  // Both the grouping into table entries and the position j handed to backgroundAt rely on m/z
  // order.
  std::sort(peaks.begin(), peaks.end(),
            [](const FittedPeak& a, const FittedPeak& b) { return a.centroidedPeak.x < b.centroidedPeak.x; });
  fillBackgroundTable(peaks, workObjects.backgroundTable);
  workObjects.centroids.clear();
  for (std::size_t j = 0; j < peaks.size(); ++j) {
    XYPoint centroid = peaks[j].centroidedPeak;
    const double background = backgroundAt(centroid.x, j, workObjects.backgroundTable);
    // The min stops the area at 0. An area of 120 over 10 points loses 50 at a background of 5 and
    // leaves 70; at a background of 15 it would lose 150 and is left with 0, which a threshold of
    // 0 drops.
    centroid.y -= std::min(centroid.y, static_cast<double>(peaks[j].numberOfAddedYValues) * background);
    if (centroid.y > threshold) workObjects.centroids.push_back(centroid);
  }
}

}  // namespace

float SpectrumCentroiding::fitIntensityThresholdFromDefaults(bool isFragmentSpectrum) {
  return UserDefaults::standard().floatForKey(isFragmentSpectrum ? centroidedPeakIntensityThresholdForMSMSKey
                                                                 : centroidedPeakIntensityThresholdForMSKey);
}

// Falls back to a default model, so callers can use the pointer without a null test.
std::shared_ptr<const SpectrumModel> SpectrumCentroiding::model() const {
  std::shared_ptr<const SpectrumModel> model = spectrum_.spectrumModel();
  return model ? model : std::make_shared<const SpectrumModel>();
}

// Without an extension the width is 0, and widenedRangePoints then leaves that end of the range
// where it is.
double SpectrumCentroiding::peakWidthAtX(double x) const {
  const std::optional<Interval> extension = spectrum_.peakExtensionWithMaximumAtX(x);
  return extension ? extension->length : 0.0;
}

// Chooses the method by the peak width in the middle of the range and applies it to the whole
// range. An empty optional means that no peak extension is known there; an error can come only
// from the peak-fitting branch.
Expected<std::optional<std::vector<XYPoint>>> SpectrumCentroiding::centroidedDataPointsFromXToX(
    double x1, double x2, const CentroidingConditions& conditions, CentroidingWorkObjects& workObjects) const {
  const std::optional<Interval> extension = spectrum_.peakExtensionWithMaximumAtX((x1 + x2) / 2.0);
  if (!extension) return std::optional<std::vector<XYPoint>>();
  // A width of 0.25 gives 0.275 and is integrated; a width of 0.31 gives 0.341 and is fitted.
  if (widestPeakForIntegration > widthFactorOfMethodChoice * extension->length)
    return std::optional(centroidedDataPointsByIntegrationFromXToX(x1, x2, conditions, workObjects));
  Expected<std::vector<XYPoint>> fitted = centroidedDataPointsByPeakfittingFromXToX(x1, x2, conditions, workObjects);
  if (!fitted) return unexpected(fitted.error());
  return std::optional(std::move(*fitted));
}

// The points already are centroids, so they are only filtered and limited: no integration, no fit
// and no rescaling to a total.
std::vector<XYPoint> SpectrumCentroiding::centroidsOfCentroidedSpectrum(double lo, double hi,
                                                                        const CentroidingConditions& conditions) const {
  std::vector<XYPoint> points = spectrum_.dataArrayBetweenXAndX(lo, hi);
  const double threshold = conditions.intensityThreshold ? *conditions.intensityThreshold : lowestFloat;
  const auto aboveThreshold = [threshold](const XYPoint& p) { return p.y > threshold; };
  // A limit that is not above 0 asks for no limit, as it does for profile spectra.
  const std::int64_t limit = conditions.desiredNumberOfPoints.value_or(0);
  std::vector<XYPoint> kept;
  // Sorting by falling intensity makes the first point that fails the threshold the end of the
  // search. With a limit of 2, intensities 5, 9 and 7 keep 9 and 7; the sort at the end puts them
  // back in m/z order.
  if (limit > 0 && points.size() > static_cast<std::size_t>(limit)) {
    std::stable_sort(points.begin(), points.end(), [](const XYPoint& a, const XYPoint& b) { return a.y > b.y; });
    for (const XYPoint& point : points) {
      if (kept.size() == static_cast<std::size_t>(limit) || !aboveThreshold(point)) break;
      kept.push_back(point);
    }
  } else {
    std::copy_if(points.begin(), points.end(), std::back_inserter(kept), aboveThreshold);
  }
  std::sort(kept.begin(), kept.end(), byX);
  return kept;
}

// Each end moves out by the peak width found at that end, so that a peak across a border is read
// with its flank and not cut in two.
std::vector<XYPoint> SpectrumCentroiding::widenedRangePoints(double lo, double hi) const {
  return spectrum_.dataArrayBetweenXAndX(lo - peakWidthAtX(lo), hi + peakWidthAtX(hi));
}

std::vector<XYPoint> SpectrumCentroiding::centroidedDataPointsByIntegrationFromXToX(
    double x1, double x2, const CentroidingConditions& conditions, CentroidingWorkObjects& workObjects) const {
  const double lo = std::min(x1, x2);
  const double hi = std::max(x1, x2);
  if (spectrum_.centroided()) return centroidsOfCentroidedSpectrum(lo, hi, conditions);

  const std::int64_t limit = conditions.desiredNumberOfPoints.value_or(-1);
  std::vector<XYPoint> points = widenedRangePoints(lo, hi);
  if (points.empty()) return {};
  // Taken before the loop, which sets the points of each finished peak to 0. The centroids are
  // scaled to this sum at the end.
  const double total = sumOfIntensities(points);
  std::vector<XYPoint>& centroids = workObjects.centroids;
  centroids.clear();
  sortIndexesByIntensity(points, workObjects);
  workObjects.blankedIndexes.assign(points.size(), 0);

  // The buffers are sorted by ascending intensity, so counting down takes the strongest remaining
  // point first. Points covered by an earlier peak are blanked and skipped.
  for (std::size_t k = points.size(); k-- > 0;) {
    const auto index = static_cast<std::size_t>(workObjects.indexValues[k]);
    if (workObjects.blankedIndexes[index]) continue;
    // Read before the integration, because the point's intensity is set to 0 with its peak. The
    // first point below the threshold is still integrated, and the loop ends after it.
    const bool lastVisited = conditions.intensityThreshold && points[index].y < *conditions.intensityThreshold;
    if (const std::optional<IntegratedPeak> peak = centroidPeakByIntegrationAtIndexOfSpectrumData(index, points)) {
      // Points without intensity give no centroid (its m/z would read 0); they are only blanked.
      if (peak->centroidedPeak.y > 0.0) centroids.push_back(peak->centroidedPeak);
      const IndexRange used = clippedRange(peak->blankedOutPeakIndexRange, points.size());
      blank(used, workObjects.blankedIndexes);
      // Zeroed points add nothing to a later neighbour whose range overlaps this one, so no
      // intensity is counted twice. The visit order is not disturbed, since these points are
      // blanked as well.
      for (std::size_t j = used.location; j < used.end(); ++j) points[j].y = 0.0;
      if (limit > 0 && centroids.size() >= static_cast<std::size_t>(limit)) break;
    }
    if (lastVisited) break;
  }
  sortAndRescaleToTotal(centroids, total);
  return centroids;  // a copy of its own length; the buffer stays with the work objects
}

// Starts from the points inside the peak's extension, follows the falling flanks outwards and then
// takes the intensity-weighted mean m/z and the sum. The data are only read; zeroing the returned
// range is up to the caller.
std::optional<IntegratedPeak> SpectrumCentroiding::centroidPeakByIntegrationAtIndexOfSpectrumData(
    std::size_t index, std::span<const XYPoint> data) const {
  if (index >= data.size()) return std::nullopt;
  const double x = data[index].x;
  const std::optional<Interval> extension = spectrum_.peakExtensionWithMaximumAtX(x);
  if (!extension) return std::nullopt;
  const IndexRange range = indexRangeForXRangeOfDataIndexHint(data, *extension, index);
  if (range.location == notFound || range.location >= data.size()) return std::nullopt;

  // One point more than the range, so that the last point at or below the extension's end counts.
  std::size_t first = range.location;
  std::size_t last = std::min(range.location + range.length, data.size() - 1);
  // The flanks may reach two lengths beyond either end of the extension: for one from 10 to 11 the
  // bounds are 8 and 13.
  const double low = extension->location - 2.0 * extension->length;
  const double high = extension->location + 3.0 * extension->length;
  const double largestGap = 2.0 * spectrum_.xUncertaintyAtX(x);
  // A flank is followed while the intensity does not rise and the next point lies within two grid
  // steps. A rise marks the next peak, a wider gap means missing points.
  while (first > 0 && data[first - 1].y <= data[first].y && data[first].x - data[first - 1].x <= largestGap &&
         data[first - 1].x >= low)
    --first;
  while (last + 1 < data.size() && data[last + 1].y <= data[last].y && data[last + 1].x - data[last].x <= largestGap &&
         data[last + 1].x <= high)
    ++last;

  double sum = 0.0;
  double weightedSum = 0.0;
  for (std::size_t k = first; k <= last; ++k) {
    if (!(data[k].y > 0.0)) continue;
    sum += data[k].y;
    weightedSum += data[k].y * data[k].x;
  }
  // Points (100.0, 1) and (100.1, 3) give 400.3 / 4 = 100.075 with an area of 4. Without positive
  // intensity the division is skipped and both values are 0.
  const XYPoint centroid = sum > 0.0 ? XYPoint{weightedSum / sum, sum} : XYPoint{weightedSum, sum};
  return IntegratedPeak{centroid, {first, last - first + 1}};
}

// Fits peaks from the strongest point down and subtracts each from the points. Background shares
// are removed only after all fits, because the table they come from averages neighbouring peaks.
Expected<std::vector<XYPoint>> SpectrumCentroiding::centroidedDataPointsByPeakfittingFromXToX(
    double x1, double x2, const CentroidingConditions& conditions, CentroidingWorkObjects& workObjects) const {
  const double lo = std::min(x1, x2);
  const double hi = std::max(x1, x2);
  if (spectrum_.centroided()) return centroidsOfCentroidedSpectrum(lo, hi, conditions);

  const double threshold = conditions.intensityThreshold.value_or(0.0f);
  std::vector<XYPoint> points = widenedRangePoints(lo, hi);
  if (points.empty()) return std::vector<XYPoint>();
  const double total = sumOfIntensities(points);

  // Holds a set allocated for this call alone. fitting points into it, so it has to stay in scope
  // until both passes are done.
  std::optional<PeakFittingWorkObjects> ownFitting;
  PeakFittingWorkObjects* fitting = workObjects.peakFittingWorkObjects ? &*workObjects.peakFittingWorkObjects : nullptr;
  if (!fitting) {
    Expected<PeakFittingWorkObjects> allocated = PeakFittingWorkObjects::allocate();
    if (!allocated) return unexpected(allocated.error());
    ownFitting = std::move(*allocated);
    fitting = &*ownFitting;
  }
  // The first pass fits the background of every peak, also with work objects whose last list ended
  // with it held: held at another spectrum's level, the noise of this one would be fitted as peaks.
  fitting->fit.fixBackground = false;
  // The first pass writes each peak's background over the points it covers, and the second reads
  // it there. Points that no peak covered stay at 0.
  workObjects.backgroundLevels.assign(points.size(), 0.0);
  workObjects.fittedPeaks.clear();

  const PeakFittingPass pass{conditions, workObjects, *fitting};
  // A pass answers true only when the requested number of peaks is reached. Otherwise the second
  // pass works on what the first left in points and adds its peaks to the same list.
  if (!fitPeaksOfPass(points, pass, true)) ignoreResult(fitPeaksOfPass(points, pass, false), "the second pass is the last resort; its peaks, if any, are collected below");
  collectBackgroundCorrectedCentroids(threshold, workObjects);
  sortAndRescaleToTotal(workObjects.centroids, total);
  return workObjects.centroids;  // a copy of its own length
}

bool SpectrumCentroiding::fitPeaksOfPass(std::span<XYPoint> points, const PeakFittingPass& pass, bool firstPass) const {
  CentroidingWorkObjects& workObjects = pass.workObjects;
  const std::int64_t limit = pass.conditions.desiredNumberOfPoints.value_or(-1);
  const std::shared_ptr<const SpectrumModel> spectrumModel = model();
  // Sorted anew for each pass, since the first one has changed the intensities. The blanks are
  // cleared too, so that residuals under fitted peaks can be visited again.
  sortIndexesByIntensity(points, workObjects);
  workObjects.blankedIndexes.assign(points.size(), 0);
  for (std::size_t k = points.size(); k-- > 0;) {
    const auto index = static_cast<std::size_t>(workObjects.indexValues[k]);
    if (workObjects.blankedIndexes[index]) continue;
    if (!firstPass) {
      // The residual of a fitted peak is only worth a fit above the background found there.
      if (!(points[index].y > workObjects.backgroundLevels[index])) continue;
      // The second pass holds the background at the level the first found at this point, so the
      // fit cannot trade residual intensity against background.
      pass.fitting.backgroundEstimation = static_cast<float>(workObjects.backgroundLevels[index]);
      pass.fitting.fit.fixBackground = true;
    }
    // Has to be read before the fit, which overwrites the intensity at this point.
    const bool lastVisited =
        pass.conditions.intensityThreshold && points[index].y < *pass.conditions.intensityThreshold;
    if (const std::optional<FittedPeak> peak =
            centroidPeakByPeakFittingAtIndexOfSpectrumData(index, points, pass.fitting)) {
      workObjects.fittedPeaks.push_back(*peak);
      // Blanks the full extension of the model peak around the fitted centre, so no other point
      // under this peak starts a fit of its own in the same pass.
      const Interval extension = spectrumModel->completeModelPeakExtensionWithMaximumAtX(peak->centroidedPeak.x);
      const IndexRange covered =
          clippedRange(indexRangeForXRangeOfDataIndexHint(points, extension, index), points.size());
      blank(covered, workObjects.blankedIndexes);
      if (firstPass)
        std::fill_n(workObjects.backgroundLevels.begin() + static_cast<std::ptrdiff_t>(covered.location),
                    covered.length, static_cast<double>(peak->backgroundLevel));
      if (limit > 0 && workObjects.fittedPeaks.size() >= static_cast<std::size_t>(limit)) return true;
    }
    if (lastVisited) break;
  }
  return false;
}

// Fits one model peak around the point and takes it out of data, so later fits see only the
// remainder. A failed fit returns before data is touched, and backgroundEstimation then keeps its
// earlier value.
std::optional<FittedPeak> SpectrumCentroiding::centroidPeakByPeakFittingAtIndexOfSpectrumData(
    std::size_t index, std::span<XYPoint> data, PeakFittingWorkObjects& workObjects) const {
  if (index >= data.size()) return std::nullopt;
  const double x = data[index].x;
  const Interval extension = spectrum_.peakExtensionWithMaximumAtX(x).value_or(
      Interval{x + extensionWithoutModel.location, extensionWithoutModel.length});
  const IndexRange peakRange = clippedRange(indexRangeForXRangeOfDataIndexHint(data, extension, index), data.size());
  if (peakRange.length == 0) return std::nullopt;

  double startBackground = 0.0;
  // The level left by the last successful fit is the starting value. Only without one is it
  // estimated, from the points within ten peak widths on either side.
  if (workObjects.backgroundEstimation) {
    startBackground = *workObjects.backgroundEstimation;
  } else {
    const double width = extension.length;
    const IndexRange around = indexRangeForXRangeOfDataIndexHint(data, {x - 10.0 * width, 20.0 * width}, index);
    if (around.location != notFound && around.length > 0)
      startBackground = backgroundEstimationForIndexRangeOfData(around, data, workObjects.fit.yValuesForBackground);
  }
  // Goes into the fit as the starting value and is read back afterwards as the fitted background.
  std::optional<double> background = static_cast<double>(static_cast<float>(startBackground));

  const std::shared_ptr<const SpectrumModel> spectrumModel = model();
  // peakRange holds the points of the peak itself, while this wider choice follows the complete
  // model peak; the modelled points are laid over data from its start.
  const IndexRange fitRange = clippedRange(
      indexRangeForXRangeOfDataIndexHint(data, spectrumModel->completeModelPeakExtensionWithMaximumAtX(x), index),
      data.size());
  // Fits fail at many of the points visited; the quiet fit builds no error for them.
  const std::expected<PeakShapeFitSummary, PeakShapeFitFailure> fit = spectrumModel->fitPeakShapeIntoWorkObjects(
      data.subspan(peakRange.location, peakRange.length), data, fitRange, background, workObjects.fit);
  if (!fit) return std::nullopt;

  const double fittedBackground = background.value_or(0.0);
  workObjects.backgroundEstimation = static_cast<float>(fittedBackground);
  const std::span<const XYPoint> modeled(workObjects.fit.peakShapeData.data(), fit->modeledPointCount);
  // The model may have more points than data has left after fitRange.location. The inner min keeps
  // the subtraction from wrapping when the range starts at the end.
  const std::size_t count = std::min(modeled.size(), data.size() - std::min(fitRange.location, data.size()));
  const double peakX = x + static_cast<double>(fit->modeledXShift);
  // A peak at or below the intensity threshold is still returned, with area 0, so the caller
  // blanks its points and records its background.
  XYPoint centroid{peakX, 0.0};
  if (static_cast<double>(fit->modeledIntensityValue) > static_cast<double>(fitIntensityThreshold_)) {
    const double area = sumOfIntensities(modeled);
    centroid = {spectrumModel->centroidedXForModelPeakMaximumAtX(peakX), area};
    for (std::size_t j = 0; j < count; ++j) {
      double& y = data[fitRange.location + j].y;
      // The remainder never falls below the background: 50 less a modelled 45 leaves 5, which is
      // raised to a background of 8.
      y = std::max(y - modeled[j].y, fittedBackground);
    }
  } else {
    for (std::size_t j = 0; j < count; ++j) data[fitRange.location + j].y = fittedBackground;
  }
  // The area sums the background of every modelled point, so that many background shares come off it.
  return FittedPeak{centroid, static_cast<float>(fittedBackground), static_cast<std::int64_t>(count)};
}

// Centroids the points of a given range without a fit. The background is estimated and returned
// even when index lies outside the range or the data; the centroid then keeps its default and data
// stays unchanged.
ManualCentroid SpectrumCentroiding::manuallyCentroidPeakAtIndexOfSpectrumData(
    std::size_t index, std::span<XYPoint> data, IndexRange peakRange, PeakFittingWorkObjects& workObjects) const {
  ManualCentroid result;
  const bool indexInData = index < data.size();
  double background = 0.0;
  if (indexInData) {
    const double x = data[index].x;
    const Interval extension = spectrum_.peakExtensionWithMaximumAtX(x).value_or(
        Interval{x + extensionWithoutModel.location, extensionWithoutModel.length});
    const IndexRange around =
        indexRangeForXRangeOfDataIndexHint(data, {x - 10.0 * extension.length, 20.0 * extension.length}, index);
    if (around.location != notFound && around.length > 0)
      background = backgroundEstimationForIndexRangeOfData(around, data, workObjects.fit.yValuesForBackground);
  }
  result.background = static_cast<float>(background);
  const bool indexInPeak = indexInData && peakRange.location <= index && peakRange.end() > index;
  if (!indexInPeak) return result;

  const IndexRange points = clippedRange(peakRange, data.size());
  double sum = 0.0;
  double weightedSum = 0.0;
  std::int64_t used = 0;
  for (std::size_t k = points.location; k < points.end(); ++k) {
    if (data[k].y > background) {
      sum += data[k].y;
      // The position is weighted by the intensity above the background, while sum keeps the full
      // intensity, so the returned area still includes the background.
      weightedSum += (data[k].y - background) * data[k].x;
      ++used;
    }
    // Each point of the range is set to the background, also those below it, which removes the
    // peak from the caller's data.
    data[k].y = background;
  }
  result.numberOfPointsUsed = used;
  if (used == 0) return result;
  // With background 2, points (100, 5) and (101, 8) give a sum of 13, a divisor of 13 - 4 = 9 and
  // a position of 906 / 9, about 100.67.
  const double divisor = sum - background * static_cast<double>(used);
  result.centroidedPeak = divisor > 0.0 ? XYPoint{weightedSum / divisor, sum} : XYPoint{weightedSum, sum};
  return result;
}

// Averages the five lowest intensities of the range, or all of them when there are fewer, and
// never answers less than 1. Every case that cannot be estimated answers 1 as well.
double SpectrumCentroiding::backgroundEstimationForIndexRangeOfData(IndexRange range, std::span<const XYPoint> data,
                                                                    std::vector<double>& yValuesForBackground) {
  constexpr double lowestBackground = 1.0;
  if (data.empty() || range.location >= data.size() - 1) return lowestBackground;
  const std::size_t lastIndex = data.size() - 1;
  // A range that runs past the last point is cut at the end of the data.
  const std::size_t count = range.end() <= lastIndex ? range.length : data.size() - range.location;
  const std::size_t lowest = std::min(count, pointsOfBackgroundEstimate);
  if (lowest == 0) return lowestBackground;
  yValuesForBackground.resize(count);
  for (std::size_t k = 0; k < count; ++k) yValuesForBackground[k] = data[range.location + k].y;
  // A selection is enough, as the mean needs the smallest values at the front but not their order.
  if (!selectIndexSmallestElementFromFloatArray(yValuesForBackground, lowest)) return lowestBackground;
  const double mean = std::accumulate(yValuesForBackground.begin(),
                                      yValuesForBackground.begin() + static_cast<std::ptrdiff_t>(lowest), 0.0) /
                      static_cast<double>(lowest);
  // Lowest values 2, 2, 3, 4 and 4 give 3; five zeros give 1.
  return std::max(lowestBackground, mean);
}

}  // namespace tessivane
