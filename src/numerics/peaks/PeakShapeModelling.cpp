// PeakShapeModelling - the fit of the peak function to a measured chromatographic peak.
#include "numerics/peaks/PeakShapeModelling.h"

#include <algorithm>
#include <cmath>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/Binning.h"
#include "numerics/ErrorCodes.h"
#include "numerics/FloatLimits.h"
#include "numerics/Interpolation.h"
#include "numerics/Search.h"
#include "numerics/peaks/PeakShapeFitContext.h"
#include "numerics/peaks/PeakShapeParameterEstimation.h"
#include "numerics/peaks/PeakWidthMeasurement.h"

namespace tessivane {
namespace {

// Turns the raw points of one chromatographic peak into peak parameters. The highest point is
// found first, start values are measured around it, and a resampled window goes into a fit context
// that serves both runs. The second run happens only when the first is rejected, and starts from
// the same values because the evaluation restored them. If both fail, the answer is built from the
// start values and marked invalid rather than returned as an error.
constexpr std::int64_t modellingErrorCode = NumericsErrorCodes::code("fitNotMade");
constexpr double fittedTauThreshold = 1e-6;

Error tooFewPointsToModelError() {
  return customErrorWithDomainCodeErrorMessage(
      std::string(tessivaneErrorDomain), modellingErrorCode,
      "Error in peak shape modelling. The data contains too few points to allow modelling.");
}

Error startValuesError() {
  return customErrorWithDomainCodeErrorMessage(
      std::string(tessivaneErrorDomain), modellingErrorCode,
      "Error in peak shape modelling. The starting parameters of the peak could not be determined.");
}

bool isNumberRecord(const ChromPeakModelParameters& p) {
  return !std::isnan(p.center) && !std::isnan(p.sigma) && !std::isnan(p.amplitude) && !std::isnan(p.tau);
}

// x of the first greatest binned y; 0 without binned values.
double binnedMaximumX(const XYValues& binned) {
  // Starting from the lowest value lets negative data yield a maximum too. The strict comparison
  // keeps the first of equal values and passes over NaN.
  double best = lowestFloat;
  double bestX = 0.0;
  const std::size_t count = std::min(binned.xValues.size(), binned.yValues.size());
  for (std::size_t i = 0; i < count; ++i)
    if (binned.yValues[i] > best) {
      best = binned.yValues[i];
      bestX = binned.xValues[i];
    }
  return bestX;
}

// The index of the highest raw point within a third of a peak width around the binned maximum.
std::size_t locateMaximum(std::span<const double> x, std::span<const double> y, double width,
                          const PeakShapeModellingSetting& setting) {
  // Binning finds the peak without being misled by a single noisy point, and the raw data then
  // give the exact index. With a width of 0.3 and a binned maximum at 5.0, the raw search covers
  // about 4.9 to 5.1.
  const std::size_t n = y.size();
  const double binnedX = binnedMaximumX(binnedDataWithX(x, y, width, setting.minimalTimeStep));
  const std::size_t i0 = bisectioningFloatData(x, binnedX, IndexRange{0, n});
  const std::size_t lo = bisectioningFloatData(x, binnedX - width / 3.0, IndexRange{0, i0});
  // The second member of an IndexRange is a length, so this search runs from i0 to the end of the
  // data.
  const std::size_t hi = bisectioningFloatData(x, binnedX + width / 3.0, IndexRange{i0, n - i0});
  const std::size_t k = hi > lo ? maxIndexOfCGFloatArray(y, IndexRange{lo, hi - lo}) : lo;
  // The caller reads x[k], so an index past the end is pulled back to the last point.
  return k < n ? k : n - 1;
}

struct PeakRange {
  double location;
  double length;
};

PeakRange measuredPeakRange(std::span<const double> x, std::span<const double> y, double center,
                            const PeakShapeModellingSetting& setting) {
  if (Expected<PeakWidthMeasurement> measured = measurePeakWidthWithXData(x, y, center, 0.2))
    return {measured->peakRange.location, measured->peakRange.length};
  // Without a measured width the expected one is used, reaching further to the right than to the
  // left: a centre of 10 and a width of 0.4 give 9.8 to 10.3.
  const double width = setting.peakWidthAt(center);
  return {center - 0.5 * width, 1.25 * width};
}

// The window's points resampled onto 50 equidistant x values; none for fewer than two points.
XYValues resampledWindow(std::span<const double> x, std::span<const double> y, std::size_t k, const PeakRange& range) {
  const std::size_t n = y.size();
  // The window extends the range by 0.3 lengths on the left and 0.5 on the right, which leaves
  // room for a tail. A range from 9.8 with length 0.5 becomes 9.65 to 10.55.
  const std::size_t low = bisectioningFloatData(x, range.location - 0.3 * range.length, IndexRange{0, k});
  const std::size_t high = bisectioningFloatData(x, range.location + 1.5 * range.length, IndexRange{k, n - k});
  // Adding to low instead of subtracting from high avoids wrap-around of the unsigned indices.
  if (high < low + 2) return {};
  return interpolatedRegularSpacedData(x.subspan(low, high - low), y.subspan(low, high - low),
                                       peakShapeModellingPointCount);
}

// A plain Gaussian of the start centre and sigma whose height is the mean of the data around the
// centre.
ChromPeakModelParameters gaussianFallback(std::span<const double> x, std::span<const double> y,
                                          const ChromPeakModelParameters& start) {
  // At either end of the data only one neighbour exists, so two points are averaged instead of
  // three. If the search answers n, no branch applies and the height stays 0.
  const std::size_t n = y.size();
  const std::size_t i = bisectioningFloatData(x, start.center, IndexRange{0, n});
  double height = 0.0;
  if (n == 1)
    height = y[0];
  else if (i == 0)
    height = (y[0] + y[1]) / 2.0;
  else if (i == n - 1)
    height = (y[i] + y[i - 1]) / 2.0;
  else if (i < n)
    height = (y[i - 1] + y[i] + y[i + 1]) / 3.0;
  return {start.center, start.sigma, height, 0.0, false};
}

// A tau at or below the threshold is held at its start value during a run, so a peak without a
// measurable tail is fitted with three free coefficients at most.
bool fitsTau(const ChromPeakModelParameters& p) {
  return p.tau > fittedTauThreshold;
}

}  // namespace

Expected<ChromPeakModelParameters> executePeakShapeModelling(std::span<const double> xValues,
                                                             std::span<const double> yValues,
                                                             const PeakShapeModellingSetting& setting,
                                                             MarquardtFit* workObjects) {
  if (xValues.size() < 3 || yValues.size() < 3) return unexpected(tooFewPointsToModelError());
  const std::size_t n = std::min(xValues.size(), yValues.size());
  const std::span<const double> x = xValues.first(n);
  const std::span<const double> y = yValues.first(n);
  double width = setting.peakWidthAt(x[0]);
  // The negated comparison also catches a NaN width. This corrected width serves only the search
  // for the maximum; the start values use the width expected at the point found.
  if (!(width >= 0.01)) width = 0.1;
  const std::size_t k = locateMaximum(x, y, width, setting);
  const ChromPeakModelParameters start = measurePeakShapeParameters(x, y, x[k], setting.peakWidthAt(x[k]));
  if (!isNumberRecord(start)) return unexpected(startValuesError());
  const XYValues window = resampledWindow(x, y, k, measuredPeakRange(x, y, start.center, setting));
  Expected<PeakShapeFitContext> context =
      PeakShapeFitContext::makePeakShapeFitContext(window.xValues, window.yValues, start, workObjects);
  if (!context) return unexpected(context.error());
  // The values equal those of start, but valid is false in the record read back.
  const ChromPeakModelParameters p = context->coefficientsRecord().value_or(start);
  context->setVariability({fitsTau(p), true, true, true});
  context->runPeakShapeFit();
  const PeakShapeFitEvaluation runA = context->evaluatePeakShapeFit(p);
  if (runA.accepted) return runA.parameters;
  // Index 2 is the centre. Holding it leaves sigma, amplitude and possibly tau to be fitted.
  context->setVariability({fitsTau(runA.parameters), true, false, true});
  context->runPeakShapeFit();
  const PeakShapeFitEvaluation runB = context->evaluatePeakShapeFit(runA.parameters);
  if (runB.accepted) return runB.parameters;
  // With tau at 0 the start amplitude is already the apex height, so the record can be returned as
  // it is. For a tailed start the amplitude is an area, which is why the fallback reads a new
  // height from the data.
  if (runB.parameters.tau == 0.0) return runB.parameters;
  return gaussianFallback(x, y, p);
}

}  // namespace tessivane
