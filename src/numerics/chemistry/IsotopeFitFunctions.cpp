// IsotopeFitFunctions - the functions of the isotope fits.
#include "numerics/chemistry/IsotopeFitFunctions.h"

#include <cmath>
#include <span>
#include <vector>

#include "numerics/LogCategory.h"
#include "numerics/NumericalError.h"
#include "numerics/Splines.h"
#include "platform/core/Log.h"

namespace tessivane {
namespace {

// Supplies isotope fits with function values and derivatives. The shape function evaluates a
// spline through the pattern slice at a shifted x and fills in the partial derivatives for its
// three parameters; the scale functions walk one array split into halves and give a sum of squares
// and its slope. The spline struct only views its arrays, which must outlive the evaluation.
struct SliceSpline {
  std::span<const double> x;
  std::span<const double> y;
  std::span<const double> y2;
};

// A failed spline evaluation counts as 0, which leaves only the background in the model value.
double valueOr0(const Expected<double>& value) { return value ? *value : 0.0; }

}  // namespace

void isotopeShapeModelFunction(double x, const double* a, double* y, double* dyda, std::int64_t na,
                               PeakModel peakModel) {
  if (na != 3) {
    logError(numericsLogCategory,
             nrErrorWithMessage("Error in calculating the peak shape fit. There are precisely three "
                                "parameters to fit, the peak intensity, the background and the shift "
                                "of the x-axis first isotope.")
                 .message());
  }
  // Fewer than 3 parameters or an empty slice leave y and dyda untouched; more than 3 are reported
  // but the first three are still used.
  if (na < 3 || peakModel.eigenPeakCount < 1) return;
  const auto count = static_cast<std::size_t>(peakModel.eigenPeakCount);
  // Declared outside the branch because sliceX may view it until the spline has been evaluated.
  std::vector<double> uniformX;
  std::span<const double> sliceX(peakModel.eigenPeakXValues, count);
  if (peakModel.deltaX != 0.0) {
    uniformX.resize(count);
    for (std::size_t i = 0; i < count; ++i) uniformX[i] = peakModel.startX + static_cast<double>(i) * peakModel.deltaX;
    sliceX = uniformX;
  }
  const SliceSpline spline{sliceX, {peakModel.eigenPeakValues, count}, {peakModel.eigenPeakSecondDerivatives, count}};
  const double shifted = x - a[3];
  const double value = valueOr0(splint(spline.x, spline.y, spline.y2, shifted));
  const double slope = valueOr0(splintdxdy(spline.x, spline.y, spline.y2, shifted));
  *y = std::fabs(a[2]) + a[1] * value;
  dyda[1] = value;
  // The slope of |a2|; at exactly 0, where it has none, 1 is taken.
  dyda[2] = a[2] >= 0.0 ? 1.0 : -1.0;
  // The shift enters as x - a3, so the chain rule brings in the minus sign.
  dyda[3] = -a[1] * slope;
}

double isotopeScaleDeviation(double scale, const double* parameters, std::int64_t count) {
  if (count < 2) return 0.0;
  // An odd count ignores the last value: 5 values give the pairs 0 with 2 and 1 with 3.
  const std::int64_t half = count / 2;
  double sum = 0.0;
  for (std::int64_t k = 0; k < half; ++k) {
    const double difference = parameters[k] * scale - parameters[k + half];
    sum += difference * difference;
  }
  return sum;
}

double isotopeScaleDeviationSlope(double scale, const double* parameters, std::int64_t count) {
  if (count < 2) return 0.0;
  const std::int64_t half = count / 2;
  double sum = 0.0;
  // For the values 1, 2, 3, 5 and scale 2, the terms are 2 * 1 * (2 - 3) and 2 * 2 * (4 - 5),
  // together -6, while the deviation itself is 1 + 1 = 2.
  for (std::int64_t k = 0; k < half; ++k) sum += 2.0 * parameters[k] * (parameters[k] * scale - parameters[k + half]);
  return sum;
}

}  // namespace tessivane
