// ChromatogramPeakModel - peak-shape modelling, width measurements and peak localisation.
#include <algorithm>
#include <cmath>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/ErrorCodes.h"
#include "numerics/LogCategory.h"
#include "numerics/Search.h"
#include "numerics/Smoothing.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/peaks/PeakLocalization.h"
#include "numerics/peaks/PeakModelSpectrum.h"
#include "numerics/peaks/PeakShapeModelling.h"
#include "numerics/peaks/PeakShapeParameterEstimation.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"

namespace tessivane {
namespace {

// Finds, models and measures chromatographic peaks by leaving the numerical work to free functions
// and giving them what depends on the chromatogram: its time step, the peak width expected at a
// time, and the m/z and time window of a trace. Localisation runs from the expected width through
// a smoothed window around the start point to the valleys on either side, and takes the maximum
// between them. With peak matching, those points are then modelled and the modelled extension
// replaces the valley range. A caller's MarquardtFit serves both as buffer for the window and as
// work space of the fit, so its contents do not survive a call.
constexpr double defaultModellingStep = 1.0 / 60.0;
constexpr double halfHeight = 0.5;
constexpr double timeWindowBefore = 15.0;  // minutes
constexpr double timeWindowLength = 30.0;  // minutes
constexpr double defaultMzHalfWidth = 0.05;
constexpr double localizationLeadTime = 1.0;      // minutes before the start point
constexpr double localizationWindowLength = 3.0;  // minutes
constexpr std::size_t shortestPeakIntervals = 10;

// The m/z range comes from the spectrum model's peak extension at mz. Without a model, or with a
// missing or zero-length extension, it is mz plus and minus 0.05: for 500 the interval starts at
// 499.95 and is 0.1 long, since an Interval holds a start and a length.
Interval mzWindow(const PeakModelChromatogram& chromatogram, double mz) {
  const std::shared_ptr<const SpectrumModel> spectrumModel = chromatogram.spectrumModel();
  const std::optional<Interval> extension =
      spectrumModel ? spectrumModel->peakExtensionWithMaximumAtX(mz) : std::optional<Interval>{};
  if (!extension || extension->length == 0.0) return Interval{mz - defaultMzHalfWidth, 2.0 * defaultMzHalfWidth};
  return *extension;
}

// The start is clipped to the run first and the length is measured from the clipped start, so time
// need not lie in the middle. In a run from 0 to 60 minutes, time 5 gives 0 to 30, while time 50
// starts at 35 and is cut to a length of 25.
Interval timeWindow(const PeakModelChromatogram& chromatogram, double time) {
  const Interval span = chromatogram.timeSpan();
  const double start = std::max(time - timeWindowBefore, span.location);
  const double end = span.end();
  return Interval{start, start + timeWindowLength < end ? timeWindowLength : end - start};
}

// Bounds of the peak in the smoothed window around start: the valleys on either side, searched
// once more beyond the first valley when the curve rises towards that side.
std::size_t leadingBound(std::span<const double> smoothed, std::size_t start) {
  const std::size_t found = boundarySearch(smoothed, start, SearchDirection::backward);
  // Without a valley on this side the peak is taken to reach the edge of the window.
  if (found == notFound) return 0;
  if (trendClassification(smoothed, start, SearchDirection::backward) != Trend::rising) return found;
  // The second search starts one point beyond the first valley. A valley at index 0 has nothing
  // before it, and found - 1 would wrap around because the index is unsigned.
  const std::size_t further = found == 0 ? notFound : boundarySearch(smoothed, found - 1, SearchDirection::backward);
  return further == notFound ? 0 : further;
}

std::size_t trailingBound(std::span<const double> smoothed, std::size_t start) {
  // Needs at least one smoothed value, as size() - 1 would wrap around for an empty curve.
  const std::size_t last = smoothed.size() - 1;
  const std::size_t found = boundarySearch(smoothed, start, SearchDirection::forward);
  if (found == notFound) return last;
  if (trendClassification(smoothed, start, SearchDirection::forward) != Trend::rising) return found;
  const std::size_t further = boundarySearch(smoothed, found + 1, SearchDirection::forward);
  return further == notFound ? last : further;
}

// The range of at least eleven points between the bounds, cut at the last point.
IndexRange peakRangeOf(std::size_t windowLocation, std::size_t leading, std::size_t trailing, std::size_t count) {
  // Only the trailing side is extended: bounds 4 and 9 become 4 and 14, which makes eleven points.
  if (trailing < leading + shortestPeakIntervals) trailing = leading + shortestPeakIntervals;
  // The bounds count from the start of the window, the result from the start of all points. With a
  // window at 100, bounds 4 and 14 and 110 points, the range starts at 104 and is cut to 6 points,
  // so near the end it can be shorter than eleven. count must not be 0.
  const std::size_t location = std::min(windowLocation + leading, count - 1);
  const std::size_t length = std::min(trailing - leading + 1, count - location);
  return IndexRange{location, length};
}

// Copies the times and intensities of the points in range into x and y (resized to fit).
void copyPoints(std::span<const XYPoint> points, IndexRange range, std::vector<double>& x, std::vector<double>& y) {
  x.resize(range.length);
  y.resize(range.length);
  for (std::size_t i = 0; i < range.length; ++i) {
    x[i] = points[range.location + i].x;
    y[i] = points[range.location + i].y;
  }
}

}  // namespace

Expected<ChromPeakModelParameters>
ChromatogramPeakModel::executePeakShapModellingWithXValuesYValuesFixedPeakMaxWorkObjects(
    std::span<const double> xValues, std::span<const double> yValues, std::optional<XYPoint>,
    MarquardtFit* workObjects) const {
  // The time step is stored in single precision.
  const double deltaTime = static_cast<float>(chromatogramDeltaTime());
  // An unknown time step arrives here as 0 and is replaced by 1/60 minute, one second. The width
  // callback captures this, so the setting must not be kept beyond the life of the model.
  const PeakShapeModellingSetting setting{deltaTime > 0.0 ? deltaTime : defaultModellingStep,
                                          [this](double time) { return peakWidthEstimationAtTime(time); }};
  return executePeakShapeModelling(xValues, yValues, setting, workObjects);
}

std::optional<ChromPeakModelParameters>
ChromatogramPeakModel::modelPeakShapeForXValuesAndYValuesWithFixedPeakMaxWorkObjects(
    std::span<const double> xValues, std::span<const double> yValues, std::optional<XYPoint> fixedPeakMax,
    MarquardtFit* workObjects) const {
  Expected<ChromPeakModelParameters> modelled =
      executePeakShapModellingWithXValuesYValuesFixedPeakMaxWorkObjects(xValues, yValues, fixedPeakMax, workObjects);
  if (modelled) return *modelled;
  // The cause is wrapped, but only the wrapper's message is logged and the caller just sees
  // nullopt. Callers that need the reason use
  // executePeakShapModellingWithXValuesYValuesFixedPeakMaxWorkObjects.
  const Error error = customErrorWithDomainCodeErrorMessage(modelled.error(), std::string(tessivaneErrorDomain),
                                                            NumericsErrorCodes::code("peakShapeNotModelled"),
                                                            "Modelling peak shape failed.");
  logError(numericsLogCategory, error.message());
  return std::nullopt;
}

Expected<PeakWidthMeasurement> ChromatogramPeakModel::measurePeakWidthInAtFor(std::span<const XYPoint> points,
                                                                              double position,
                                                                              double heightRatio) const {
  return measurePeakWidthIn(points, position, heightRatio);
}

Expected<PeakWidthMeasurement> ChromatogramPeakModel::measurePeakWidthWithXDataYDataAtFor(std::span<const double> x,
                                                                                          std::span<const double> y,
                                                                                          double position,
                                                                                          double heightRatio) const {
  return measurePeakWidthWithXData(x, y, position, heightRatio);
}

std::optional<double> ChromatogramPeakModel::measureChromatographicPeakWidthInAt(
    const PeakModelChromatogram& chromatogram, double time) const {
  const std::optional<PeakWidthTraceWindow> window = chromatographicPeakWidthTraceWindowAt(chromatogram, time);
  if (!window) return std::nullopt;
  const std::vector<XYPoint> points = chromatogram.chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
      window->mz.location, window->mz.end(), window->times.location, window->times.end(), 1);
  return chromatographicPeakWidthInTraceAt(points, time);
}

std::optional<ChromatogramPeakModel::PeakWidthTraceWindow> ChromatogramPeakModel::chromatographicPeakWidthTraceWindowAt(
    const PeakModelChromatogram& chromatogram, double time) const {
  const std::shared_ptr<PeakModelSpectrum> spectrum = chromatogram.spectrumAtTimePoint(time);
  if (!spectrum) return std::nullopt;
  // A spectrum without a start or end puts 0 in its place. The m/z to follow is taken from the
  // second extremum, hence the check for at least two before it is read.
  const std::vector<XYPoint> extrema =
      spectrum->yExtremaBetweenXAndX(spectrum->startX().value_or(0.0), spectrum->endX().value_or(0.0));
  if (extrema.size() < 2) return std::nullopt;
  return PeakWidthTraceWindow{mzWindow(chromatogram, extrema[1].x), timeWindow(chromatogram, time)};
}

std::optional<double> ChromatogramPeakModel::chromatographicPeakWidthInTraceAt(std::span<const XYPoint> trace,
                                                                              double time) const {
  // A failed measurement becomes nullopt and its error is dropped. The width is the length of the
  // measured range at half height, in the unit of the trace's x values.
  Expected<PeakWidthMeasurement> measured = measurePeakWidthIn(trace, time, halfHeight);
  if (!measured) return std::nullopt;
  return measured->peakRange.length;
}

ChromPeakModelParameters ChromatogramPeakModel::measurePeakShapeParametersWithXDataYDataAt(std::span<const double> x,
                                                                                           std::span<const double> y,
                                                                                           double time) const {
  // The expected width at this time goes along with the data; it can be the general fallback of
  // 0.2 minutes when nothing better is known.
  return measurePeakShapeParameters(x, y, time, peakWidthEstimationAtTime(time));
}

std::size_t ChromatogramPeakModel::localizePeakInChromatogramCloseToIndexUsingPeakMatchingWorkObjectsPeakIndexRange(
    std::span<const XYPoint> points, std::size_t startIndex, bool peakMatching, MarquardtFit* workObjects,
    IndexRange& peakIndexRange) const {
  // Set before the first return, so that leaving early for a start index outside the points or
  // outside the window hands back an empty range.
  peakIndexRange = IndexRange{startIndex, 0};
  const std::size_t n = points.size();
  // Also covers empty points, and keeps n - searchStart below from wrapping around.
  if (startIndex >= n) return notFound;
  const double time = points[startIndex].x;
  const double width = peakWidthEstimationAtTime(time);
  const std::size_t searchStart = startIndex > 0 ? startIndex - 1 : 0;
  const IndexRange oneWidth = pointIndexRangeOfData(points, Interval{time, width}, {searchStart, n - searchStart});
  // Counts the points in one expected width from the start time onwards. The minimum of 3 keeps
  // the smoothing box at one point or more when the data are sparse.
  const std::size_t pointsPerWidth = std::max<std::size_t>(3, oneWidth.length);
  // Normally reaches from 1 minute before the start point to 2 minutes after it. Close to time 0
  // the start is clipped but the length stays: a point at 0.4 gets 0 to 3 minutes.
  const IndexRange window = pointIndexRangeOfData(
      points, Interval{std::max(0.0, time - localizationLeadTime), localizationWindowLength}, IndexRange{0, n});
  // The comparison with window.location must come first, because the unsigned subtraction would
  // wrap around for a smaller start index.
  if (startIndex < window.location || startIndex - window.location >= window.length) return notFound;

  std::vector<double> ownX, ownY;
  std::vector<double>& windowX = workObjects != nullptr ? workObjects->xValues : ownX;
  std::vector<double>& windowY = workObjects != nullptr ? workObjects->yValues : ownY;
  copyPoints(points, window, windowX, windowY);
  // A third of the points per width, rounded up: 3 points give a box of 1, 10 points a box of 4.
  const auto boxWidth = static_cast<std::int64_t>((pointsPerWidth + 2) / 3);
  const std::vector<double> smoothed = boxSmoothingOfFloatX(windowX, windowY, boxWidth);
  const std::size_t start = startIndex - window.location;
  const IndexRange peakRange =
      peakRangeOf(window.location, leadingBound(smoothed, start), trailingBound(smoothed, start), n);

  // Smoothing only serves to find the bounds; the maximum is looked up in the unsmoothed points.
  std::size_t peakIndex = maxIndexOfYOfPointArray(points, peakRange);
  peakIndexRange = peakRange;
  if (peakMatching) {
    // The peak gets vectors of its own because the fit is handed the same work objects whose
    // buffers windowX and windowY may refer to.
    std::vector<double> peakX, peakY;
    copyPoints(points, peakRange, peakX, peakY);
    // When modelling fails, the range between the valleys and its maximum stay in force.
    if (const std::optional<ChromPeakModelParameters> modelled =
            modelPeakShapeForXValuesAndYValuesWithFixedPeakMaxWorkObjects(peakX, peakY, std::nullopt, workObjects)) {
      const Interval extension = peakExtensionForParametersAtPeakHeightRatio(*modelled, 0.1);
      // The extension is mapped onto all points, not just the window, so the range may reach
      // beyond the valleys and the maximum has to be looked up again.
      peakIndexRange = pointIndexRangeOfData(points, extension, IndexRange{0, n});
      peakIndex = maxIndexOfYOfPointArray(points, peakIndexRange);
    }
  }
  // The bounds test comes first so that an index outside the points is not used to read one. A
  // maximum with intensity 0 does not count as a peak.
  if (peakIndex >= n || points[peakIndex].y == 0.0) return notFound;
  return peakIndex;
}

bool ChromatogramPeakModel::isPeakBasedOnEnvironmentChecksInChromatogramPeakMaxIndexPeakIndexRange(
    std::span<const XYPoint> points, std::size_t peakMaxIndex, IndexRange peakIndexRange) {
  return isPeakBasedOnEnvironmentChecks(points, peakMaxIndex, peakIndexRange);
}

}  // namespace tessivane
