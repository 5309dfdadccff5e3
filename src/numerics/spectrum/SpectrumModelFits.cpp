// SpectrumModel - the fit of the model peak to the points of one m/z peak, the Gauss fit of a
// peak's width and the box smoothing of spectrum data.
#include <algorithm>
#include <cmath>

#include "numerics/FloatLimits.h"
#include "numerics/Smoothing.h"
#include "numerics/spectrum/FitConvergence.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumModelErrors.h"

namespace tessivane {
namespace {

// Fits the model's eigen peak to measured points, fits a Gaussian to find a peak's width, and
// smooths intensities with a box. The peak-shape fit loads the non-zero points, takes start values
// from the highest point and the background, runs up to three passes in fitPeakShapeInPasses and
// then evaluates the fitted curve on a grid. Its working state lives in FitWorkObjects, which a
// caller can hand in again for many peaks; peakShapeFittedToData wraps the fit, makes such storage
// when none is given and turns failures into errors. Coefficients are ordered intensity,
// background, shift throughout the peak-shape fit.
constexpr double largestShiftInWidths = 0.25;
// sqrt(ln 20) in single precision: the half width of a Gaussian exp(-(x/a)^2) at 1/20 of its height.
constexpr double halfWidthAtOneTwentieth = 1.7308183908462524;

// The first of several equally high points wins. Empty data gives x 0 with lowestFloat as height,
// so a caller must rule out that case before using the result.
XYPoint highestPoint(std::span<const XYPoint> data) {
  XYPoint highest{0.0, lowestFloat};
  for (const XYPoint& point : data)
    if (point.y > highest.y) highest = point;
  return highest;
}

// Copies the points of non-zero intensity into the fit's data with their standard deviations.
void loadFitData(MarquardtFit& fit, std::span<const XYPoint> data) {
  // The work objects may still hold the points of an earlier peak. The three vectors must stay the
  // same length, one entry per point kept.
  fit.xValues.clear();
  fit.yValues.clear();
  fit.yStandardDeviation.clear();
  for (const XYPoint& point : data) {
    if (point.y == 0.0) continue;
    fit.xValues.push_back(point.x);
    fit.yValues.push_back(point.y);
    // The deviation is 2% of the intensity but at least 1: an intensity of 10000 gets 200, while
    // everything up to 50 gets 1. The floor keeps weak points from gaining an extreme weight.
    fit.yStandardDeviation.push_back(std::max(1.0f, 0.02f * static_cast<float>(point.y)));
  }
}

// Every failure other than a singular matrix is reported as a storage mismatch.
PeakShapeFitFailure failureOfStep(MarquardtFailure failure) {
  return failure == MarquardtFailure::singularMatrix ? PeakShapeFitFailure::singularMatrix
                                                     : PeakShapeFitFailure::storageMismatch;
}

// The passes of the peak-shape fit: all coefficients, then with the shift held, then the shift
// alone when the first pass failed for another reason than a runaway shift.
std::expected<void, PeakShapeFitFailure> fitPeakShapeInPasses(MarquardtFit& fit, const PeakModel& peakModel,
                                                              double startIntensity, double startBackground) {
  // Captures the peak model by reference, so the step must not outlive this call.
  const QuietMarquardtStep step = [&](MarquardtFit& f) {
    return stepFitDataToShape(f, peakShapeModelFunction, peakModel);
  };
  auto run = [&]() -> std::expected<void, PeakShapeFitFailure> {
    if (MarquardtOutcome outcome = runQuietControlledFit(fit, ConvergenceControl::twoStep, step); !outcome)
      return std::unexpected(failureOfStep(outcome.error()));
    return {};
  };
  std::expected<void, PeakShapeFitFailure> outcome = run();
  // Replaces the outcome even when the pass itself succeeded or failed for another reason. With a
  // width of 0.04 a shift beyond 0.01 in either direction counts as a runaway.
  if (std::fabs(fit.fitCoefficients[shiftCoefficient]) > largestShiftInWidths * peakModel.width)
    outcome = std::unexpected(PeakShapeFitFailure::centerShifting);
  if (outcome) return outcome;
  const bool shiftRanAway = outcome.error() == PeakShapeFitFailure::centerShifting;
  // After a runaway shift the intensity and background reached so far serve as the next start.
  // After any other failure they may be unusable, so both return to their start values.
  if (!shiftRanAway) {
    fit.fitCoefficients[intensityCoefficient] = startIntensity;
    fit.fitCoefficients[backgroundCoefficient] = startBackground;
  }
  fit.fitCoefficients[shiftCoefficient] = 0.0;
  // Holding the shift at zero leaves at most the intensity and the background to fit. A background
  // that was already held stays held.
  fit.coefficientVariability[shiftCoefficient] = 0;
  outcome = run();
  // A runaway shift ends here with the peak centred on the highest point. Otherwise one more pass
  // follows, provided this one succeeded.
  if (shiftRanAway || !outcome) return outcome;
  // Intensity and background keep the values of the second pass, and only the shift may move,
  // starting from zero.
  fit.coefficientVariability = {0, 0, 1};
  return run();
}

Error peakShapeFitError(PeakShapeFitFailure failure, const MarquardtFit& fit) {
  // There is no default case, so a compiler can warn when a new failure is not handled; the return
  // after the switch covers values outside the enumeration.
  switch (failure) {
    case PeakShapeFitFailure::noPeakDescription:
      return spectrumModelError(SpectrumModelErrorCode::noPeakDescription, spectrumModelMessages::noPeakDescription);
    case PeakShapeFitFailure::noNonZeroPoints:
      return spectrumModelError(SpectrumModelErrorCode::fitAllocation, spectrumModelMessages::noNonZeroPoints);
    case PeakShapeFitFailure::centerShifting:
      return spectrumModelError(SpectrumModelErrorCode::centerShifting, spectrumModelMessages::centerShifting);
    case PeakShapeFitFailure::storageMismatch:
      return marquardtFailureError(fit, MarquardtFailure::storageMismatch);
    case PeakShapeFitFailure::singularMatrix:
      return marquardtFailureError(fit, MarquardtFailure::singularMatrix);
  }
  return marquardtFailureError(fit, MarquardtFailure::storageMismatch);
}

}  // namespace

// Convenience form that returns its own copy of the modelled points. The background is both input
// and output: a value given is the start of the fit, and a successful fit overwrites it.
Expected<PeakShapeFit> SpectrumModel::peakShapeFittedToData(std::span<const XYPoint> data,
                                                            std::span<const XYPoint> gridData, IndexRange range,
                                                            std::optional<double>& background,
                                                            FitWorkObjects* workObjects) const {
  // Declared outside the branch because workObjects points into it until the function returns.
  std::optional<FitWorkObjects> ownWorkObjects;
  if (!workObjects) {
    // No storage is made for a fit that cannot start.
    if (!peakDescription_.hasEigenPeak())
      return unexpected(
          spectrumModelError(SpectrumModelErrorCode::noPeakDescription, spectrumModelMessages::noPeakDescription));
    Expected<FitWorkObjects> allocated = FitWorkObjects::allocateWithNumberOfFunctionCoefficients(3);
    if (!allocated) return unexpected(allocated.error());
    ownWorkObjects = std::move(*allocated);
    workObjects = &*ownWorkObjects;
  }
  const std::expected<PeakShapeFitSummary, PeakShapeFitFailure> fit =
      fitPeakShapeIntoWorkObjects(data, gridData, range, background, *workObjects);
  if (!fit) return unexpected(peakShapeFitError(fit.error(), workObjects->fit));
  // Only the first modeledPointCount points belong to this fit; the buffer may be longer and hold
  // leftovers of an earlier, larger one.
  const auto modeled = workObjects->peakShapeData.begin();
  return PeakShapeFit{std::vector<XYPoint>(modeled, modeled + static_cast<std::ptrdiff_t>(fit->modeledPointCount)),
                      fit->modeledIntensityValue, fit->modeledXShift};
}

// Does the fit without building Error objects or copying the points out, which suits callers that
// fit many peaks with the same storage. On success the modelled curve is in
// workObjects.peakShapeData, valid up to the returned count and overwritten by the next fit.
std::expected<PeakShapeFitSummary, PeakShapeFitFailure> SpectrumModel::fitPeakShapeIntoWorkObjects(
    std::span<const XYPoint> data, std::span<const XYPoint> gridData, IndexRange range,
    std::optional<double>& background, FitWorkObjects& workObjects) const {
  if (!peakDescription_.hasEigenPeak()) return std::unexpected(PeakShapeFitFailure::noPeakDescription);
  MarquardtFit& fit = workObjects.fit;
  const XYPoint highest = highestPoint(data);
  loadFitData(fit, data);
  // Also catches empty data, before the placeholder from highestPoint is used as a peak centre.
  if (fit.xValues.empty()) return std::unexpected(PeakShapeFitFailure::noNonZeroPoints);

  // The width is taken once, at the highest point, and serves both the fit and the output curve;
  // the fitted shift does not change it.
  const double width = peakWidthAtX(highest.x);
  const PeakDescription& d = peakDescription_;
  // Holds bare pointers into the peak description, which must stay unchanged during the fit. The
  // smaller of the two sizes is passed so that neither array is read past its end.
  const PeakModel peakModel{highest.x,
                            width,
                            d.startX(),
                            d.deltaX(),
                            nullptr,
                            d.yEigenPeak.data(),
                            d.y2EigenPeak.data(),
                            static_cast<std::int64_t>(std::min(d.yEigenPeak.size(), d.y2EigenPeak.size()))};
  // Without a given background the mean of the first and last non-zero points is used. With 120
  // and 80 at the edges the start is 100, and a highest point of 1100 then gives a start intensity
  // of 1000.
  const double startBackground = background ? static_cast<double>(static_cast<float>(*background))
                                            : (fit.yValues.front() + fit.yValues.back()) / 2.0;
  const double startIntensity = highest.y - startBackground;
  fit.fitCoefficients = {startIntensity, startBackground, 0.0};
  // A fixed background keeps its start value through the passes, while intensity and shift remain
  // free in the first one.
  fit.coefficientVariability = {1, workObjects.fixBackground ? 0 : 1, 1};

  if (std::expected<void, PeakShapeFitFailure> fitted = fitPeakShapeInPasses(fit, peakModel, startIntensity,
                                                                             startBackground);
      !fitted)
    return std::unexpected(fitted.error());

  // The floor applies after the fit, to a fixed background as well, and the intensity is not
  // fitted again to match it.
  if (fit.fitCoefficients[backgroundCoefficient] < 1.0) fit.fitCoefficients[backgroundCoefficient] = 1.0;
  const double a1 = fit.fitCoefficients[intensityCoefficient];
  const double a2 = std::fabs(fit.fitCoefficients[backgroundCoefficient]);
  const double a3 = fit.fitCoefficients[shiftCoefficient];
  // Clamping the start first keeps the subtraction in the next line from wrapping around. For a
  // grid of 100 points, location 95 with length 10 gives 5 points, and location 120 gives none.
  const std::size_t first = std::min(range.location, gridData.size());
  const std::size_t count = std::min(range.length, gridData.size() - first);
  std::vector<XYPoint>& output = workObjects.peakShapeData;
  // The buffer grows but is never shrunk here, so repeated fits avoid new allocations and the
  // count has to be returned separately.
  if (output.size() < count) output.resize(count);
  const EigenPeakSamples eigenPeak = eigenPeakSamples();
  for (std::size_t i = 0; i < count; ++i) {
    const double x = gridData[first + i].x;
    // Subtracting the shift from x moves the curve towards higher m/z when the shift is positive.
    output[i] = {x, a2 + a1 * modelPeakIntensity(eigenPeak, highest.x, width, x - a3)};
  }
  // Written only on success, so after a failure the caller's background is unchanged. It is
  // rounded to single precision, as is a background that comes in.
  background = static_cast<double>(static_cast<float>(a2));
  return PeakShapeFitSummary{count, static_cast<float>(a1), static_cast<float>(a3)};
}

// Returns the full width at one twentieth of the height, not at half height: a fitted width
// coefficient of 0.01 gives about 0.0346. Too few points, failed allocation and a failed fit all
// return an empty optional, with no reason given.
std::optional<float> SpectrumModel::peakFitAgainstGaussCurve(std::span<const double> x, std::span<const double> y,
                                                             double peakMaximumX, double peakMaximumY,
                                                             double fullWidthAtHalfHeight) {
  const std::size_t n = std::min(x.size(), y.size());
  // Three free coefficients cannot be determined from fewer than three points.
  if (n < 3) return std::nullopt;
  Expected<FitWorkObjects> workObjects = FitWorkObjects::allocateWithNumberOfFunctionCoefficients(3);
  if (!workObjects) return std::nullopt;
  MarquardtFit& fit = workObjects->fit;
  fit.xValues.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  fit.yValues.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  // Equal deviations give each point the same weight, unlike the peak-shape fit, where the
  // deviation grows with the intensity.
  fit.yStandardDeviation.assign(n, 1.0);
  // The order here is height, centre, width. Half the full width is only a rough start: for
  // exp(-(x/a)^2) the exact a is about 0.6 times the full width at half height.
  fit.fitCoefficients = {peakMaximumY, peakMaximumX, fullWidthAtHalfHeight / 2.0};
  fit.coefficientVariability = {1, 1, 1};
  Expected<void> fitted = runControlledFit(fit, ConvergenceControl::singleStep,
                                           [](MarquardtFit& f) { return fitDataToFunction(f, sumOfGaussians); });
  if (!fitted) return std::nullopt;
  // The Gaussian is the same curve for a negative width coefficient.
  return static_cast<float>(2.0 * halfWidthAtOneTwentieth * std::fabs(fit.fitCoefficients[2]));
}

// Smooths the intensities only; each result keeps the x of the point at the same position.
std::vector<XYPoint> SpectrumModel::boxSmoothingOfSpectrumData(std::span<const XYPoint> points,
                                                               std::uint64_t boxWidth) {
  std::vector<double> y(points.size());
  std::transform(points.begin(), points.end(), y.begin(), [](const XYPoint& point) { return point.y; });
  // The width is capped before the cast, since a value above INT64_MAX would otherwise turn
  // negative.
  const std::vector<double> smoothed =
      boxSmoothingOfCGFloatData(y, static_cast<std::int64_t>(std::min<std::uint64_t>(boxWidth, INT64_MAX)));
  // Sized by the shorter of the two, so a smoothed series of another length cannot cause a read
  // past either end.
  std::vector<XYPoint> result(std::min(points.size(), smoothed.size()));
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = {points[i].x, smoothed[i]};
  return result;
}

}  // namespace tessivane
