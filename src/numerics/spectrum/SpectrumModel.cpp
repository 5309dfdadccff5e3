// SpectrumModel - state, m/z grid, Gauss shape and the geometry of model peaks.
#include "numerics/spectrum/SpectrumModel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/ErrorSupport.h"
#include "numerics/Spacing.h"
#include "numerics/spectrum/GridXTable.h"
#include "numerics/spectrum/SpectrumModelErrors.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"

namespace tessivane {
namespace {

// 1 / (4 ln 2): the standard shape is about 0.6 wide at half height.
constexpr float gaussWidthConstant = 0.36067375923116873f;
// Compared with the eigen peak's samples as they are stored, so it is a fraction of the height
// only while the highest sample is 1.
constexpr double defaultExtensionThreshold = 0.1;
// Tried in this order over the same range; the first count that yields a spline is taken, so the
// coarsest shape has precedence.
constexpr std::int64_t standardShapePointCounts[] = {18, 36, 72};

// Sample positions, kept as doubles because they are scaled by the sample distance. They may lie
// outside the array: lower can be negative and upper can reach or pass the sample count.
struct ExtensionIndexes {
  double lower = 0.0;
  double upper = 0.0;
};

// Walks outward from g, the fractional sample position of the maximum, to the first sample on each
// side that is not above the threshold. For y = 0, 0.5, 1, 0.5, 0 with g = 2 and threshold 0.1 the
// borders are 0 and 4.
ExtensionIndexes eigenPeakExtensionIndexes(std::span<const double> y, double g, double threshold) {
  const auto n = static_cast<double>(y.size());
  const double floorG = std::floor(g);
  ExtensionIndexes indexes;
  if (floorG < 0.0) {
    indexes.lower = floorG + 1.0;
  } else {
    // The start is pulled back to the last sample when the maximum lies behind the array; the walk
    // ends at sample 0 even if that is still above the threshold.
    double k = std::min(floorG, n - 1.0);
    while (k > 0.0 && y[static_cast<std::size_t>(k)] > threshold) k -= 1.0;
    indexes.lower = k;
  }
  // A negative g starts at sample 0, since a negative k must not reach the unsigned cast. Without
  // a low enough sample the walk ends at n, one step behind the last sample.
  double k = std::max(0.0, std::ceil(g));
  while (k < n && y[static_cast<std::size_t>(k)] > threshold) k += 1.0;
  indexes.upper = k;
  return indexes;
}

}  // namespace

void registerSpectrumModelDefaults(UserDefaults& defaults) {
  defaults.registerDefaults(Value::Dictionary{{std::string(mzPeakWideningFactorKey), defaultMzPeakWideningFactor}});
}

SpectrumModel::SpectrumModel() {
  putLinearAxisInEffect();
}

SpectrumModel SpectrumModel::standardSpectrumModel(ReportSink* sink) {
  SpectrumModel model;
  // Written straight to the fields, so xAxisModelCoefficients() stays empty and this grid does not
  // count as a stored one.
  model.coefficients_ = {0.0, 0.01, 1.0};
  model.putLinearAxisInEffect();
  for (std::int64_t count : standardShapePointCounts)
    if (model.takeGaussFormAsPeakShape(-1.3, 1.3, count)) return model;
  // Reached when no point count gave a spline; the model then has its axis but no eigen peak.
  const Error error =
      spectrumModelError(SpectrumModelErrorCode::standardModel, spectrumModelMessages::standardModelGeneration);
  presentErrorWithMessage(error, std::nullopt, sink ? *sink : processReportSink());
  return model;
}

SpectrumModel SpectrumModel::centroidedSpectrumModel(ReportSink* sink) {
  SpectrumModel model = standardSpectrumModel(sink);
  // x = (i / c1 + c0)^(1 / c2): neighbouring grid points lie x^(-c2) / (c1 c2) of their m/z apart,
  // the relative spacing times x^(-c2), a factor that falls from 1 at m/z 1 to 0.9 at m/z 20000.
  // Index 0 lies at m/z 0.5, below every ion, so that the grid holds the m/z of a whole run (a
  // spectrum summed up to m/z 5000 takes fewer than 10^7 grid points).
  constexpr double exponent = 0.01;
  // c0 = 0.5^0.01, about 0.99309, brings index 0 back to 0.5 when raised to the power 100; c1 is 1
  // / (0.01 * 1e-6) = 1e8.
  model.setXAxisModelCoefficients(
      {std::pow(centroidGridStart, exponent), 1.0 / (exponent * centroidGridRelativeSpacing), exponent});
  mustSucceed(model.setAxisFunctions(xAxisFunctionNames::xForIndexGeneric, xAxisFunctionNames::indexForXGeneric));
  return model;
}

// --- m/z grid ------------------------------------------------------------------------------------

void SpectrumModel::setAxisFields(std::span<const double> coefficients) {
  // A short vector changes only the leading fields; the others keep their values.
  if (coefficients.size() > 0) coefficients_.c0 = coefficients[0];
  if (coefficients.size() > 1) coefficients_.c1 = coefficients[1];
  if (coefficients.size() > 2) coefficients_.c2 = coefficients[2];
}

void SpectrumModel::setXAxisModelCoefficients(std::vector<double> coefficients) {
  // Setting equal coefficients again must not discard a calibration, so nothing is touched in that
  // case.
  if (coefficients == xAxisModelCoefficients_) return;
  xAxisModelCoefficients_ = std::move(coefficients);
  xAxisModelCoefficientsCalibrated_.clear();
  setAxisFields(xAxisModelCoefficients_);
}

const std::vector<double>& SpectrumModel::calibratedXAxisModelCoefficients() const {
  return xAxisModelCoefficientsCalibrated_.empty() ? xAxisModelCoefficients_ : xAxisModelCoefficientsCalibrated_;
}

void SpectrumModel::setCalibratedXAxisModelCoefficients(std::vector<double> coefficients) {
  if (coefficients == xAxisModelCoefficientsCalibrated_) return;
  xAxisModelCoefficientsCalibrated_ = std::move(coefficients);
  // The axis functions read these fields, so every index conversion now follows the calibration
  // while the uncalibrated vector stays stored.
  setAxisFields(xAxisModelCoefficientsCalibrated_);
}

Expected<void> SpectrumModel::setXForIndexSelector(std::string_view name) {
  std::optional<XForIndexFunction> function = xForIndexFunctionNamed(name);
  if (!function) return unexpected(Error::invalidArgument(fmt::format("\"{}\" is not an index-to-m/z function", name)));
  xForIndexSelector_ = name;
  xForIndex_ = *function;
  typeOfXAxis_ = static_cast<std::int64_t>(xAxisKindOfXForIndexName(name));
  return {};
}

Expected<void> SpectrumModel::setIndexForXSelector(std::string_view name) {
  std::optional<IndexForXFunction> function = indexForXFunctionNamed(name);
  if (!function) return unexpected(Error::invalidArgument(fmt::format("\"{}\" is not an m/z-to-index function", name)));
  indexForXSelector_ = name;
  indexForX_ = *function;
  return {};
}

Expected<void> SpectrumModel::setAxisFunctions(std::string_view xForIndexName, std::string_view indexForXName) {
  // Both names are looked up before either is set, so an unknown one cannot leave a new function
  // beside the old inverse. That two known names belong to the same axis kind is up to the caller.
  if (!xForIndexFunctionNamed(xForIndexName) || !indexForXFunctionNamed(indexForXName))
    return unexpected(Error::invalidArgument(
        fmt::format("\"{}\" and \"{}\" are not a pair of m/z axis functions", xForIndexName, indexForXName)));
  mustSucceed(setXForIndexSelector(xForIndexName));
  mustSucceed(setIndexForXSelector(indexForXName));
  return {};
}

void SpectrumModel::putLinearAxisInEffect() {
  mustSucceed(setAxisFunctions(xAxisFunctionNames::xForIndexLinear, xAxisFunctionNames::indexForXLinear));
}

double SpectrumModel::xUncertaintyAtX(double x) const {
  std::uint64_t index = indexForX(x);
  // At index 0 the full first grid step is measured, wherever x itself lies.
  const double base = index == 0 ? xForIndex(0) : x;
  constexpr auto lastIndex = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The largest signed index is not incremented, as one more would turn negative in the cast
  // below.
  const std::uint64_t next = index < lastIndex ? index + 1 : index;
  // On the standard axis x = 0.01 i, the grid point 5.00 gives 5.01 - 5.00 = 0.01. The clamp keeps
  // a negative difference out of the peak widths.
  return std::max(0.0, xForIndex(static_cast<std::int64_t>(next)) - base);
}

// --- peak shape and width ------------------------------------------------------------------------

void SpectrumModel::setPeakDescription(PeakDescription description) {
  // The description goes in first because the width function and the caches are derived from it. A
  // function set earlier through setPeakWidthCalculation is replaced here.
  peakDescription_ = std::move(description);
  peakWidthCalculation_ = peakWidthCalculationBlockFromID(peakDescription_);
  updateEigenPeakCaches();
}

std::optional<PeakWidthFunction> SpectrumModel::peakWidthCalculationBlockFromID(const PeakDescription& description) {
  if (!description.peakWidthCalculatorID) return std::nullopt;
  return PeakWidthFunction::fromCalculatorID(*description.peakWidthCalculatorID);
}

MassCalibration& SpectrumModel::massCalibration() {
  // Models are copied and moved by value, so the calibration is pointed at this object on each
  // non-const access; the const overload does not do this.
  massCalibration_.setSpectrumModel(this);
  return massCalibration_;
}

Expected<void> SpectrumModel::takeGaussFormAsPeakShape(double startX, double endX, std::int64_t numberOfPoints) {
  const double low = std::min(startX, endX);
  const double high = std::max(startX, endX);
  // A negative count becomes 0 instead of a huge unsigned size.
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(numberOfPoints, 0));
  // Both ends are samples, so 18 points from -1.3 to 1.3 lie 2.6 / 17, about 0.153, apart.
  const double step = (high - low) / static_cast<double>(numberOfPoints - 1);
  std::vector<double> u(count);
  std::vector<double> y(count);
  for (std::size_t i = 0; i < count; ++i) {
    u[i] = low + static_cast<double>(i) * step;
    // At u = 0.3, t is about 0.832 and y about 0.5, which is the half height; at u = 1.3 the shape
    // has fallen to about 2e-6.
    const float t = static_cast<float>(u[i]) / gaussWidthConstant;
    y[i] = std::exp(-t * t);
  }
  Expected<SplineData> checked = checkDataForSplineInterpolationFloatX(u, y);
  if (!checked) return unexpected(checked.error());
  Expected<std::vector<double>> secondDerivatives =
      splineWithFloatXValues(checked->xValues, checked->yValues, 0.0, 0.0);
  if (!secondDerivatives) return unexpected(secondDerivatives.error());
  PeakDescription description;
  // These are the samples the second derivatives were computed from, and the two arrays must stay
  // paired. They are moved out only now that the spline step has read them.
  description.yEigenPeak = std::move(checked->yValues);
  description.y2EigenPeak = std::move(*secondDerivatives);
  description.startXEigenPeak = low;
  description.deltaXEigenPeak = step;
  description.peakWidthCalculatorID = PeakWidthCalculatorID{std::string(peakWidthKinds::constant), {0.1f}};
  setPeakDescription(std::move(description));
  return {};
}

// --- model peaks ---------------------------------------------------------------------------------

float SpectrumModel::mzPeakWideningFactor() {
  const UserDefaults& defaults = UserDefaults::standard();
  // Asking for the object first tells an absent key from a stored 0.
  if (!defaults.objectForKey(mzPeakWideningFactorKey)) return static_cast<float>(defaultMzPeakWideningFactor);
  return defaults.floatForKey(mzPeakWideningFactorKey);
}

double SpectrumModel::peakWidthAtX(double x) const {
  const double modelWidth = peakWidthCalculation_ ? (*peakWidthCalculation_)(x) : 0.0;
  // Two grid steps are the least width, so a peak spans several grid points and has a width even
  // without a width function. On the standard model 2 * 0.01 is below the constant 0.1, so the
  // width is 0.1 times the factor.
  return std::max(2.0 * xUncertaintyAtX(x), modelWidth) * static_cast<double>(mzPeakWideningFactor());
}

std::optional<Interval> SpectrumModel::eigenPeakExtensionForThreshold(double threshold) const {
  const std::vector<double>& y = peakDescription_.yEigenPeak;
  const double deltaX = peakDescription_.deltaX();
  if (y.empty() || !(deltaX != 0.0) || !std::isfinite(deltaX)) return std::nullopt;
  // NaN is replaced first because clamp would pass it on. The limit 0.99 lies below a normalised
  // maximum of 1.
  const double t = std::isnan(threshold) ? 0.0 : std::clamp(threshold, 0.0, 0.99);
  const double startX = peakDescription_.startX();
  // The sample position where u = 0, from startX + g * deltaX = 0; the standard 18-point shape has
  // g = 8.5.
  const double g = -startX / deltaX;
  if (!std::isfinite(g)) return std::nullopt;
  const ExtensionIndexes indexes = eigenPeakExtensionIndexes(y, g, t);
  // For that shape and threshold 0.1 the borders are samples 4 and 13, which gives location -0.688
  // and length 1.376.
  return Interval{startX + indexes.lower * deltaX, (indexes.upper - indexes.lower) * deltaX};
}

std::optional<Interval> SpectrumModel::extensionAroundMaximum(double x,
                                                              const std::optional<Interval>& eigenExtension) const {
  if (!eigenExtension) return std::nullopt;
  const double width = peakWidthAtX(x);
  // Scales from peak widths to m/z: location -0.688 and length 1.376 at x = 500 and width 0.1
  // become 499.931 and 0.138.
  return Interval{x + eigenExtension->location * width, eigenExtension->length * width};
}

std::optional<Interval> SpectrumModel::peakExtensionWithMaximumAtX(double x, double threshold) const {
  return extensionAroundMaximum(x, eigenPeakExtensionForThreshold(threshold));
}

std::optional<Interval> SpectrumModel::peakExtensionWithMaximumAtX(double x) const {
  return extensionAroundMaximum(x, eigenPeakExtension_);
}

std::optional<Interval> SpectrumModel::peakExtensionWithCentroidAtX(double x, double threshold) const {
  // The model centroid lies at x + width * centroid, so mirroring it about x gives the maximum x -
  // width * centroid. With x = 500, width 0.1 and centroid 0.2 the maximum is 499.98, and the
  // extension takes its width there.
  return peakExtensionWithMaximumAtX(2.0 * x - centroidedXForModelPeakMaximumAtX(x), threshold);
}

std::optional<Interval> SpectrumModel::peakExtensionWithCentroidAtX(double x) const {
  return peakExtensionWithMaximumAtX(2.0 * x - centroidedXForModelPeakMaximumAtX(x));
}

Interval SpectrumModel::completeModelPeakExtensionWithMaximumAtX(double x) const {
  if (!peakDescription_.hasEigenPeak()) return {};
  const double width = peakWidthAtX(x);
  // The same rounding to single precision is used for the centroid and the model peak, so the
  // three agree on the geometry.
  const auto startX = static_cast<double>(static_cast<float>(peakDescription_.startX()));
  const auto deltaX = static_cast<double>(static_cast<float>(peakDescription_.deltaX()));
  const auto n = static_cast<double>(peakDescription_.yEigenPeak.size());
  // The length counts n sample steps, one more than the gaps between the samples.
  return {x + startX * width, n * deltaX * width};
}

void SpectrumModel::updateEigenPeakCaches() {
  eigenPeakExtension_ = eigenPeakExtensionForThreshold(defaultExtensionThreshold);
  // Cleared before the early return, so that no centroid of an earlier shape survives an empty
  // one.
  centroid_ = {};
  const std::vector<double>& y = peakDescription_.yEigenPeak;
  if (y.empty()) return;
  const auto startX = static_cast<double>(static_cast<float>(peakDescription_.startX()));
  const auto deltaX = static_cast<double>(static_cast<float>(peakDescription_.deltaX()));
  double weightedSum = 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    // Negative samples weigh by their size, so they cannot cancel the sum that divides below.
    weightedSum += (startX + static_cast<double>(i) * deltaX) * std::fabs(y[i]);
    sum += std::fabs(y[i]);
  }
  centroid_ = {sum > 0.0 ? weightedSum / sum : 0.0, sum};
}

double SpectrumModel::centroidedXForModelPeakMaximumAtX(double x) const {
  // Without a shape the answer is 0, not x, so it must not be taken for an m/z.
  if (!peakDescription_.hasEigenPeak()) return 0.0;
  return x + peakWidthAtX(x) * centroid_.x;
}

EigenPeakSamples SpectrumModel::eigenPeakSamples() const {
  return {peakDescription_.yEigenPeak, peakDescription_.y2EigenPeak, peakDescription_.startX(),
          peakDescription_.deltaX()};
}

std::optional<CentroidedModelPeak> SpectrumModel::modelPeakForCentroidedDataPoint(XYPoint point,
                                                                                  const GridXTable* gridX) const {
  if (!peakDescription_.hasEigenPeak()) return std::nullopt;
  auto xOfIndex = [&](std::uint64_t index) {
    return gridX != nullptr && gridX->covers(index) ? gridX->x(index) : xForIndex(static_cast<std::int64_t>(index));
  };
  const double width = peakWidthAtX(point.x);
  // Steps back from the measured centroid to the maximum, using the width at the centroid for the
  // whole peak.
  const double maximumX = point.x - centroid_.x * width;
  const auto startX = static_cast<double>(static_cast<float>(peakDescription_.startX()));
  const auto deltaX = static_cast<double>(static_cast<float>(peakDescription_.deltaX()));
  const double firstX = maximumX + width * startX;
  // The last sample lies n - 1 steps behind the first.
  const double lastX = firstX + static_cast<double>(peakDescription_.yEigenPeak.size() - 1) * width * deltaX;
  const std::uint64_t first = indexForX(firstX);
  std::uint64_t last = indexForX(lastX);
  // Takes in one more grid point when the last sample would otherwise lie beyond the range.
  if (lastX > xOfIndex(last)) ++last;
  // A degenerate grid would ask for an unbounded number of values.
  if (last <= first || !isUsableGridLength(static_cast<double>(last - first) + 1.0))
    return CentroidedModelPeak{{first, 0}, {}};
  CentroidedModelPeak peak{{first, last - first + 1}, std::vector<double>(last - first + 1)};
  // The array first holds the m/z of each grid point; modelPeakIntensities then replaces them in
  // place with intensities.
  for (std::uint64_t i = first; i <= last; ++i) peak.yValues[i - first] = xOfIndex(i);
  modelPeakIntensities(eigenPeakSamples(), maximumX, width, peak.yValues);
  double sum = 0.0;
  for (const double value : peak.yValues) sum += value;
  // Values 1, 2, 1 for a point of intensity 8 become 2, 4, 2. A sum that is not positive leaves
  // them unscaled.
  if (sum > 0.0)
    for (double& value : peak.yValues) value *= point.y / sum;
  return peak;
}

}  // namespace tessivane
