// SpectrumModel - the m/z axis kind and coefficients from the spacing of measured m/z values.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "numerics/FloatLimits.h"
#include "numerics/NumericalError.h"
#include "numerics/Sorting.h"
#include "numerics/Statistics.h"
#include "numerics/StraightLineFit.h"
#include "numerics/spectrum/FitConvergence.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"

namespace tessivane {
namespace {

// Tested between spectra and not within one, so the total can exceed it: 150 spacings from the
// first spectrum and 120 from the second give 270, and the third is no longer searched.
constexpr std::size_t enoughSpacingPoints = 200;
// With 10 spacings or fewer no fit is tried and the default linear axis is used.
constexpr std::size_t fewestSpacingPointsForAFit = 11;

// Slopes of ln(spacing) over ln(m/z) that separate the axis kinds.
constexpr double timeOfFlightSlope = 0.2;
// Constant spacing has slope 0 and spacing proportional to sqrt(m/z) has slope 0.5. Both limits
// are tested with "less than", so exactly 0.2 counts as time-of-flight and exactly 0.8 as generic.
constexpr double fourierTransformSlope = 0.8;

// Spacing a sqrt(x) of a time-of-flight analyser; a is the only coefficient.
void timeOfFlightSpacingFunction(double x, const double* a, double* y, double* dyda, std::int64_t) {
  // The coefficient arrays are used from index 1. As the model is linear in a[1], the derivative
  // is the root itself.
  const double root = std::sqrt(x);
  *y = a[1] * root;
  dyda[1] = root;
}

double mean(std::span<const double> values) {
  if (values.empty()) return 0.0;
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The level is never below 10: an average of 100 with deviation 40 and a factor of 0.5 gives 120,
// while an average of 4 with deviation 2 gives 5 and is raised to 10. Without statistics the plain
// mean takes their place.
double intensityLevel(std::span<const double> y, double deviations) {
  Expected<StatisticalVariation> variation = statisticalVariationOfCGFloatValues(y);
  const double level = variation ? variation->average + deviations * variation->standardDeviation : mean(y);
  return std::max(10.0, level);
}

// Collects (x_j, x_(j+1) - x_j) for the points of one spectrum above its level, most intense first.
void collectSpacings(std::span<const double> x, std::span<const double> y, double deviations, XSpacingStructure& s) {
  // Points without a partner in the other list are ignored, so a spectrum with no intensities adds
  // no spacings.
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return;
  const double level = intensityLevel(y.first(n), deviations);
  // Sorting works on a copy, with the original positions carried along, because the spacing needs
  // the neighbour in m/z order and not in intensity order.
  std::vector<double> intensities(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<std::int64_t> indexes(n);
  std::iota(indexes.begin(), indexes.end(), 0);
  if (!sort2CGFloatArray(intensities, indexes)) return;
  // Walks the ascending order from its end and stops at the first intensity that is not above the
  // level; the ones before it are no larger.
  for (std::size_t k = n; k-- > 0 && intensities[k] > level;) {
    const auto j = static_cast<std::size_t>(indexes[k]);
    // The last point has no right neighbour. Zero or negative m/z is skipped because the logarithm
    // is taken later, and the negated test also skips NaN.
    if (j + 1 >= n || !(x[j] > 0.0)) continue;
    const double spacing = x[j + 1] - x[j];
    // Drops repeated and descending m/z values, whose spacing has no logarithm.
    if (!(spacing > 0.0)) continue;
    s.xValues.push_back(x[j]);
    s.deltaXValues.push_back(spacing);
  }
}

// The split callback yields the x and y values of spectrum k, which lets both input layouts share
// this code. An empty optional means no spectra at all; spectra without usable spacings still give
// a structure, with empty lists.
template <typename Spectra, typename Split>
std::optional<XSpacingStructure> spacingStructure(const Spectra& spectra, double deviations, Split split) {
  if (spectra.empty()) return std::nullopt;
  XSpacingStructure s;
  double xMin = largestFloat;
  // Every spectrum takes part in the minimum, even those the spacing search below no longer
  // reaches. Only the first value is read, so the m/z values are expected in ascending order.
  for (std::size_t k = 0; k < spectra.size(); ++k) {
    const std::vector<double> x = split(k).xValues;
    if (!x.empty()) xMin = std::min(xMin, x.front());
  }
  s.xMin = static_cast<float>(std::max(0.0, xMin));
  for (std::size_t k = 0; k < spectra.size() && s.xValues.size() < enoughSpacingPoints; ++k) {
    const XYValues values = split(k);
    collectSpacings(values.xValues, values.yValues, deviations, s);
  }
  if (!sort2CGFloatArray(s.xValues, s.deltaXValues)) return s;
  return s;
}

}  // namespace

std::optional<XSpacingStructure> SpectrumModel::extractXDataStructure(std::span<const std::vector<double>> xData,
                                                                      std::span<const std::vector<double>> yData) {
  return spacingStructure(xData, 0.5, [&](std::size_t k) {
    return XYValues{xData[k], k < yData.size() ? yData[k] : std::vector<double>{}};
  });
}

std::optional<XSpacingStructure> SpectrumModel::extractXValueStructure(std::span<const std::vector<XYPoint>> spectra) {
  // Uses a level of one standard deviation above the average, stricter than the half deviation
  // used for separate x and y lists.
  return spacingStructure(spectra, 1.0, [&](std::size_t k) {
    XYValues values;
    for (const XYPoint& point : spectra[k]) {
      values.xValues.push_back(point.x);
      values.yValues.push_back(point.y);
    }
    return values;
  });
}

// Only mass spectra have their axis kind determined from the data; the other types get a linear
// axis with the mean spacing as its step.
void SpectrumModel::modelXAxisForXValues(std::span<const double> x, std::span<const double> y, TypeOfSpectrum type) {
  const std::vector<std::vector<double>> xData{std::vector<double>(x.begin(), x.end())};
  const std::vector<std::vector<double>> yData{std::vector<double>(y.begin(), y.end())};
  if (type == TypeOfSpectrum::massSpectrum) {
    ignoreResult(determineXAxisFunctionPrototype(xData, yData),
                 "a failed determination leaves the model a usable axis: the default linear one or the one it had");
    return;
  }
  const std::optional<XSpacingStructure> s = extractXDataStructure(xData, yData);
  const double xMin = s ? static_cast<double>(s->xMin) : 0.0001;
  const double spacing = s ? mean(s->deltaXValues) : 0.01;
  // A smallest x of 100 and a mean spacing of 0.02 give {90, 0.02}; a smallest x of 4 gives a
  // start of 0.
  setXAxisModelCoefficients({std::max(0.0, xMin - 10.0), spacing});
  putLinearAxisInEffect();
}

void SpectrumModel::putDefaultLinearAxisInEffect() {
  setXAxisModelCoefficients({0.0, 0.01});
  putLinearAxisInEffect();
}

// Fits the spacing a sqrt(x), then converts a into a step of sqrt(x) per index. The caller
// reanchors the axis afterwards, so x0 is only a provisional start.
Expected<void> SpectrumModel::fitTimeOfFlightAxis(const XSpacingStructure& spacing, double x0) {
  Expected<FitWorkObjects> workObjects = FitWorkObjects::allocateWithNumberOfFunctionCoefficients(1);
  if (!workObjects) return unexpected(workObjects.error());
  MarquardtFit& fit = workObjects->fit;
  fit.xValues = spacing.xValues;
  fit.yValues = spacing.deltaXValues;
  // Equal deviations weight all spacings alike.
  fit.yStandardDeviation.assign(spacing.xValues.size(), 1.0);
  fit.fitCoefficients = {1.0};
  fit.coefficientVariability = {1};
  Expected<void> fitted = runControlledFit(fit, ConvergenceControl::singleStep, [](MarquardtFit& f) {
    return fitDataToFunction(f, timeOfFlightSpacingFunction);
  });
  if (!fitted) return fitted;
  // If sqrt(x) grows by c1 per index, x grows by about 2 c1 sqrt(x), so c1 is a / 2. With a =
  // 0.0002 and x0 = 400 the coefficients are {20, 0.0001}, and the spacing at the start is 0.004.
  setXAxisModelCoefficients({std::sqrt(x0), fit.fitCoefficients[0] / 2.0});
  return setAxisFunctions(xAxisFunctionNames::xForIndexQuadratic, xAxisFunctionNames::indexForXQuadratic);
}

// A model that already has a peak description keeps its axis kind and scale; only the start is
// moved to suit the new data.
Expected<void> SpectrumModel::determineXAxisFunctionPrototype(std::span<const std::vector<double>> xData,
                                                              std::span<const std::vector<double>> yData) {
  if (xData.empty()) {
    if (!peakDescription_.hasEntries()) putDefaultLinearAxisInEffect();
    return {};
  }
  const std::optional<XSpacingStructure> s = extractXDataStructure(xData, yData);
  const double xMin = s ? static_cast<double>(s->xMin) : largestFloat;
  // Index 0 lies ten below the smallest m/z, but not below 0 on the linear and quadratic axes, and
  // not below 1 on the generic one, a power of the m/z: a point at m/z 0 stays at 0 where it can.
  const double belowData = xMin - 10.0;
  const double x0 = std::max(1.0, belowData);
  Expected<void> outcome;
  if (!peakDescription_.hasEntries()) {
    if (!s || s->xValues.size() < fewestSpacingPointsForAFit) {
      putDefaultLinearAxisInEffect();
    } else {
      std::vector<double> logX(s->xValues.size());
      std::vector<double> logSpacing(s->xValues.size());
      for (std::size_t i = 0; i < logX.size(); ++i) {
        logX[i] = std::log(s->xValues[i]);
        logSpacing[i] = std::log(s->deltaXValues[i]);
      }
      const std::vector<double> ones(logX.size(), 1.0);
      StraightLine line;
      // A failed line fit returns before any coefficient is changed, so the model keeps the axis
      // it had.
      if (Expected<void> fitted = fitToStraightLineWithCGFloatXValues(logX, logSpacing, ones, false, line); !fitted)
        return fitted;
      const double slope = line.slope;
      const auto [lowest, highest] = std::minmax_element(logX.begin(), logX.end());
      if (!(*highest > *lowest) || !std::isfinite(slope) || !std::isfinite(line.abscissa)) {
        // Infinite m/z values, or all at one m/z, give no slope; keep a usable axis.
        putDefaultLinearAxisInEffect();
        // The error is stored and not returned at once, so that the default axis is still
        // reanchored below and remains usable for callers that ignore the result.
        outcome = unexpected(nrErrorWithMessage(
            "Error when determining the m/z axis. The spacing of the m/z values gives no finite slope; the default "
            "linear axis is used."));
      } else if (slope < timeOfFlightSlope) {
        setXAxisModelCoefficients({x0, mean(s->deltaXValues)});
        putLinearAxisInEffect();
      } else if (slope < fourierTransformSlope) {
        if (Expected<void> fitted = fitTimeOfFlightAxis(*s, x0); !fitted) return fitted;
      } else {
        // With spacing e^A x^slope the index grows by e^-A x^-slope per unit of m/z, which
        // integrates to e^-A x^c2 / c2. The second coefficient therefore turns powers of the m/z
        // into indexes. A slope of 1.5 gives c2 = -0.5, and x0 = 100 gives a first coefficient of
        // 0.1.
        const double c2 = 1.0 - slope;
        setXAxisModelCoefficients({std::pow(x0, c2), std::exp(-line.abscissa) / c2, c2});
        mustSucceed(setAxisFunctions(xAxisFunctionNames::xForIndexGeneric, xAxisFunctionNames::indexForXGeneric));
      }
    }
  }
  reanchorAxis(belowData);
  return outcome;
}

// Replaces only the first coefficient, in the form the axis kind stores it: plain, as a square
// root, or as a power. Step and exponent are kept.
void SpectrumModel::reanchorAxis(double belowData) {
  if (xAxisModelCoefficients_.empty()) return;
  std::vector<double> coefficients = xAxisModelCoefficients_;
  switch (static_cast<XAxisKind>(typeOfXAxis_)) {
    case XAxisKind::linear:
      coefficients[0] = std::max(0.0, belowData);
      break;
    case XAxisKind::quadratic:
      // A smallest m/z of 410 gives 400 and a root of 20; one of 5 gives -5, which is raised to 0
      // before the root is taken.
      coefficients[0] = std::sqrt(std::max(0.0, belowData));
      break;
    case XAxisKind::generic:
      // The exponent is the third coefficient, so a shorter list keeps its start. The limit of 1
      // matters because 0 raised to a negative exponent is infinite.
      if (coefficients.size() > 2) coefficients[0] = std::pow(std::max(1.0, belowData), coefficients[2]);
      break;
    case XAxisKind::other:
      break;
  }
  setXAxisModelCoefficients(std::move(coefficients));
}

}  // namespace tessivane
