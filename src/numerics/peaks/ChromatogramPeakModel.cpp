// ChromatogramPeakModel - state, peak shape, extent, area, outline, width estimate and work objects.
#include "numerics/peaks/ChromatogramPeakModel.h"

#include <algorithm>
#include <cmath>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/ErrorCodes.h"
#include "numerics/LogCategory.h"
#include "numerics/Splines.h"
#include "numerics/peaks/ChromatogramContext.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"

namespace tessivane {
namespace {

// Works out how far a modelled peak extends on either side of its centre, then integrates or
// outlines its shape over that interval. The time step comes from the chromatogram, which is
// looked up through the context for each calculation, with fixed steps standing in when there is
// none. Peak widths come from a table that is reloaded through the same lookup while it is empty;
// the pointer to that table is shared state, read and replaced under the mutex.
constexpr double smallestExtensionStep = 1.0 / 120.0;
constexpr double defaultAreaStep = 1.0 / 60.0;
constexpr double longestWalk = 2.5;              // minutes on either side before the bisection
constexpr double longestExtension = 10.0;        // minutes
constexpr double fallbackPeakWidth = 0.2;        // minutes
constexpr double largestPeakGrid = 1'000'000.0;  // points over one extension

// A threshold at or above the peak height would leave no extent, so a ratio of 1 or more, or NaN,
// becomes 0.9; small ones are raised to 0.05. Thus 1.5 gives 0.9, 0.5 stays and 0.01 gives 0.05.
double extensionRatio(double ratio) {
  const double used = ratio < 1.0 ? ratio : 0.9;
  return used < 0.05 ? 0.05 : used;
}

// The chromatogram's time step, or one second; a step so small that the grid over the extension
// would outgrow the grid limit is widened to the limit.
double areaStep(double deltaTime, double length) {
  // For a length of 10 minutes a step of 0.000001 would need 10,000,000 points, so it is widened
  // to 0.00001.
  const double step = deltaTime > 0.0 ? deltaTime : defaultAreaStep;
  return length / step > largestPeakGrid ? length / largestPeakGrid : step;
}

}  // namespace

ChromatogramPeakModel::ChromatogramPeakModel(std::shared_ptr<ChromatogramContext> managedObjectContext,
                                             std::string chromatogramID,
                                             ChromatographicPeakWidthTable peakWidthParameters)
    : managedObjectContext_(std::move(managedObjectContext)),
      chromatogramID_(std::move(chromatogramID)),
      peakWidthParameters_(std::make_shared<const ChromatographicPeakWidthTable>(std::move(peakWidthParameters))) {}

void ChromatogramPeakModel::setManagedObjectContext(std::shared_ptr<ChromatogramContext> context) {
  managedObjectContext_ = std::move(context);
}

void ChromatogramPeakModel::setChromatogramID(std::string chromatogramID) {
  chromatogramID_ = std::move(chromatogramID);
}

// Swaps in a new table instead of changing the old one, so a reader still holding the earlier
// pointer is not disturbed. Clearing the flag lets the message about missing widths be logged
// again.
void ChromatogramPeakModel::setPeakWidthParameters(ChromatographicPeakWidthTable table) {
  auto replacement = std::make_shared<const ChromatographicPeakWidthTable>(std::move(table));
  std::lock_guard lock(peakWidthParametersMutex_);
  peakWidthParameters_ = std::move(replacement);
  missingWidthsLogged_ = false;
}

std::shared_ptr<const ChromatographicPeakWidthTable> ChromatogramPeakModel::peakWidthParameters() const {
  {
    std::lock_guard lock(peakWidthParametersMutex_);
    if (hasPeakWidthEntries(*peakWidthParameters_)) return peakWidthParameters_;
  }
  // The lookup may wait for the context's queue: never under the lock.
  const std::shared_ptr<PeakModelChromatogram> chromatogram = this->chromatogram();
  if (!chromatogram) {
    std::lock_guard lock(peakWidthParametersMutex_);
    // Read again under the lock, since another thread may have set a table during the lookup.
    return peakWidthParameters_;
  }
  const std::shared_ptr<const SpectrumModel> spectrumModel = chromatogram->spectrumModel();
  auto reloaded = std::make_shared<const ChromatographicPeakWidthTable>(
      spectrumModel ? spectrumModel->chromatographicPeakWidthParameters() : ChromatographicPeakWidthTable{});
  std::lock_guard lock(peakWidthParametersMutex_);
  // The lock was released during the lookup, so this second test keeps a table set meanwhile from
  // being overwritten by the reloaded one.
  if (!hasPeakWidthEntries(*peakWidthParameters_)) peakWidthParameters_ = std::move(reloaded);
  return peakWidthParameters_;
}

std::shared_ptr<PeakModelChromatogram> ChromatogramPeakModel::chromatogram() const {
  if (!managedObjectContext_) return nullptr;
  return managedObjectContext_->existingChromatogramWithID(chromatogramID_);
}

// Answers 0 for every unusable step (no chromatogram, no value, negative or not finite), which
// callers replace with their own smallest or default step.
double ChromatogramPeakModel::chromatogramDeltaTime() const {
  const std::shared_ptr<PeakModelChromatogram> chromatogram = this->chromatogram();
  if (!chromatogram) return 0.0;
  const double deltaTime = chromatogram->deltaTimeMin().value_or(0.0);
  return std::isfinite(deltaTime) && deltaTime > 0.0 ? deltaTime : 0.0;
}

// The whole steps of the given size from the centre to where the peak falls to the threshold: a
// walk in strides of about a minute, then a bisection inside the last stride.
std::int64_t ChromatogramPeakModel::stepsAboveThreshold(const ChromPeakModelParameters& parameters, double step,
                                                        double threshold, bool leading) const {
  const double center = parameters.center;
  const double direction = leading ? -1.0 : 1.0;
  // A NaN shape value compares as not above, so it ends the walk instead of prolonging it.
  const auto isAbove = [&](std::int64_t steps) {
    return peakShapeValue(center + direction * static_cast<double>(steps) * step, parameters) > threshold;
  };
  // A step of 0.25 gives strides of 4 steps. The caller keeps step at 1/120 or more, which bounds
  // the stride, and ceil makes it at least 1.
  const auto stride = static_cast<std::int64_t>(std::ceil(1.0 / step));
  std::int64_t low = 0;
  std::int64_t high = 0;
  for (;;) {
    const double offset = static_cast<double>(low + stride) * step;
    const double x = center + direction * offset;
    // With the centre at 0.6, a step of 0.25 and a first stride reaching -0.4, high becomes
    // ceil(2.4) = 3, the grid point at -0.15.
    if (leading && x < 0.0) {
      // The walk reached the start of the time axis: the grid step at or before time 0 (none for a
      // centre already before it, however far).
      high = std::max(low, static_cast<std::int64_t>(std::ceil(std::max(center, 0.0) / step)));
      break;
    }
    // A stride that lands beyond the longest walk, or exactly on time 0, is taken as the outer
    // bound without looking at the shape. At a step of 0.25 the offsets run 1, 2, 3; since 3
    // exceeds 2.5, the search closes between steps 8 and 12, and a peak that never falls gets 12.
    if ((leading && x == 0.0) || offset > longestWalk || !isAbove(low + stride)) {
      high = low + stride;
      break;
    }
    low += stride;
  }
  // Throughout, low is the centre or a step found above the threshold, and high is the outer
  // bound. The loop ends when they are adjacent or equal, as middle then equals low.
  for (std::int64_t middle = low + (high - low) / 2; middle != low; middle = low + (high - low) / 2) {
    if (isAbove(middle))
      low = middle;
    else
      high = middle;
  }
  // high is 0 only on the leading side of a centre at or before time 0; answering 1 keeps the
  // interval from collapsing.
  return high == 0 ? 1 : high;
}

Interval ChromatogramPeakModel::peakExtensionForParametersAtPeakHeightRatio(const ChromPeakModelParameters& parameters,
                                                                            double ratio) const {
  const double step = std::max(chromatogramDeltaTime(), smallestExtensionStep);
  const double center = parameters.center;
  // A centre that is not finite would make the step counts meaningless, so an empty interval is
  // answered before any search.
  if (!std::isfinite(center)) return Interval{center, 0.0};
  const double height = peakShapeValue(center, parameters);
  const double threshold = extensionRatio(ratio) * height;
  std::int64_t leadingSteps = 1;
  std::int64_t trailingSteps = 1;
  // False for a zero, negative or NaN height, which leaves one step on each side. It also ensures
  // that the centre itself is above the threshold, which the bisection relies on.
  if (height > threshold) {
    leadingSteps = stepsAboveThreshold(parameters, step, threshold, true);
    trailingSteps = stepsAboveThreshold(parameters, step, threshold, false);
  }
  const double location = center - static_cast<double>(leadingSteps) * step;
  const double end = center + static_cast<double>(trailingSteps) * step;
  // The cap cuts the trailing end and leaves the start in place: with a step of 6 minutes and one
  // step per side, 12 becomes 10.
  return Interval{location, std::min(end - location, longestExtension)};
}

Interval ChromatogramPeakModel::peakExtensionForParameters(const ChromPeakModelParameters& parameters) const {
  return peakExtensionForParametersAtPeakHeightRatio(parameters, 0.05);
}

// Trapezoid sum over the part of the peak above 5% of its height, so the tails beyond are not
// counted. The answer is rounded to a whole number: a sum of 0.4 gives 0.
double ChromatogramPeakModel::integrateModeledPeakShapeWithParameters(
    const ChromPeakModelParameters& parameters) const {
  const Interval extension = peakExtensionForParameters(parameters);
  const double step = areaStep(chromatogramDeltaTime(), extension.length);
  // The grid points are also counted: far from time 0 (a fit that ran away) a step no longer moves x,
  // and the comparison with the end alone would never end the walk.
  const double wholeSteps = std::floor(extension.length / step);
  // The extra step allows for rounding in the division; the comparison inside the loop decides
  // whether that point still counts. A step count that is not finite gives no steps and an area of
  // 0.
  const std::int64_t lastStep = std::isfinite(wholeSteps) ? static_cast<std::int64_t>(wholeSteps) + 1 : 0;
  double area = 0.0;
  double previous = peakShapeValue(extension.location, parameters);
  for (std::int64_t i = 1; i <= lastStep; ++i) {
    const double x = extension.location + static_cast<double>(i) * step;
    if (!(x <= extension.end())) break;
    const double value = peakShapeValue(x, parameters);
    area += (previous + value) * step / 2.0;
    previous = value;
  }
  return std::round(area);
}

std::vector<XYPoint> ChromatogramPeakModel::peakShapePathForParameters(
    const std::optional<ChromPeakModelParameters>& parameters) const {
  if (!parameters) return {};
  const Interval extension = peakExtensionForParameters(*parameters);
  const double step = areaStep(chromatogramDeltaTime(), extension.length);
  // Rounding up lets the outline reach or pass the end of the extension, whereas the area stops at
  // the last grid point inside it: a length of 1.1 with a step of 0.25 gives 5 steps, ending 1.25
  // after the start.
  const double steps = std::ceil(extension.length / step);
  // The negated test also turns away NaN, which must not reach the cast below.
  if (!(steps >= 2.0)) return {};
  const auto count = static_cast<std::size_t>(steps);
  std::vector<XYPoint> path;
  path.reserve(count + 3);
  double x = extension.location;
  // The outline starts and ends with a point at y = 0, so that it closes on the baseline; these
  // two and the first curve point are the 3 extra places reserved.
  path.push_back({x, 0.0});
  path.push_back({x, peakShapeValue(x, *parameters)});
  for (std::size_t i = 0; i < count; ++i) {
    x += step;
    path.push_back({x, peakShapeValue(x, *parameters)});
  }
  path.push_back({x, 0.0});
  return path;
}

double ChromatogramPeakModel::peakWidthEstimationAtTime(double time) const {
  // Holding the shared pointer keeps this table alive during the interpolation even if another
  // thread replaces it.
  const std::shared_ptr<const ChromatographicPeakWidthTable> table = peakWidthParameters();
  double width = 0.0;
  if (hasPeakWidthEntries(*table)) {
    width = splineInterpolationWithFloatXValues(table->xValues, table->yValues, table->secondDerivative, time);
  } else {
    // exchange lets only one caller log, until setPeakWidthParameters clears the flag.
    if (!missingWidthsLogged_.exchange(true)) logInfo(numericsLogCategory, "Chromatogram's peak model has no parameters");
    if (const std::shared_ptr<PeakModelChromatogram> chromatogram = this->chromatogram())
      width = measureChromatographicPeakWidthInAt(*chromatogram, time).value_or(0.0);
  }
  // Zero, negative and NaN widths all fail this test and give 0.2 minutes, so the estimate is
  // always positive.
  return width > 0.0 ? width : fallbackPeakWidth;
}

Expected<MarquardtFit> ChromatogramPeakModel::allocateWorkObjectsForFittingFunctionWithNumberOfFunctionCoefficients(
    std::int64_t numberOfCoefficients) {
  if (numberOfCoefficients < 1)
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), NumericsErrorCodes::code("fitNotMade"),
        "Error in allocating objects for fitting functions. The number of function coefficients must be greater "
        "than 0."));
  return MarquardtFit::allocate(numberOfCoefficients);
}

Expected<MarquardtFit> ChromatogramPeakModel::allocateWorkObjectsForFittingFunction() {
  // A count of 4 passes the lower-bound test, so an error here can only come from
  // MarquardtFit::allocate.
  return allocateWorkObjectsForFittingFunctionWithNumberOfFunctionCoefficients(4);
}

}  // namespace tessivane
