// StraightLineFit - the least-squares straight line with parameter uncertainties and goodness of fit.
#include "numerics/StraightLineFit.h"

#include <cmath>
#include <fmt/format.h>

#include "numerics/IncompleteGamma.h"
#include "numerics/NumericalError.h"

namespace tessivane {

// Fits a line by weighted sums in three passes: the weighted means, the slope from centred x, and
// the residuals for chi-square. Without standard deviations every sigma is 1 and the uncertainties
// are scaled afterwards by the observed scatter. The result is stored before the goodness of fit
// is computed, so a failure there does not lose it.
Expected<void> fitToStraightLineWithCGFloatXValues(std::span<const double> x, std::span<const double> y,
                                                    std::span<const double> standardDeviations,
                                                    bool standardDeviationsAvailable, StraightLine& line) {
  const std::size_t n = x.size();
  if (n < 2) return unexpected(numericalRoutineError(fmt::format("fit: {} points, at least 2 needed", n)));
  if (y.size() < n || (standardDeviationsAvailable && standardDeviations.size() < n))
    return unexpected(numericalRoutineError("fit: fewer y values or standard deviations than x values"));
  const bool weighted = standardDeviationsAvailable;
  auto sigma = [&](std::size_t i) { return weighted ? standardDeviations[i] : 1.0; };

  double s = 0.0, sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // A supplied sigma must not be 0, as it is a divisor here and in both later loops.
    const double w = 1.0 / (sigma(i) * sigma(i));
    s += w;
    sx += w * x[i];
    sy += w * y[i];
  }
  // Centring x on its weighted mean (t) makes intercept and slope uncorrelated in the sums.
  const double meanX = sx / s;
  // stt is the weighted spread of x; the slope needs at least two different x values to keep it
  // above 0.
  double stt = 0.0, b = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = (x[i] - meanX) / sigma(i);
    stt += t * t;
    b += t * y[i] / sigma(i);
  }
  b /= stt;
  // For (0, 1), (1, 3), (2, 5) unweighted, b = 4 / 2 = 2 and a = (9 - 3 * 2) / 3 = 1.
  const double a = (sy - sx * b) / s;
  double sigmaA = std::sqrt((1.0 + sx * sx / (s * stt)) / s);
  double sigmaB = std::sqrt(1.0 / stt);
  double chiSquare = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double residual = (y[i] - a - b * x[i]) / sigma(i);
    chiSquare += residual * residual;
  }
  if (!weighted) {
    const double scatter = std::sqrt(chiSquare / static_cast<double>(n - 2));
    sigmaA *= scatter;
    sigmaB *= scatter;
  }
  line = StraightLine{a, b, sigmaA, sigmaB, chiSquare, 1.0};
  if (!weighted || n <= 2) return {};
  // Takes half the degrees of freedom and half of chi-square: 5 points with chi-square 3 pass 1.5
  // and 1.5.
  Expected<double> q = incompleteGammaComplement(0.5 * static_cast<double>(n - 2), 0.5 * chiSquare);
  if (!q) return unexpected(q.error());
  line.goodnessOfFit = *q;
  return {};
}

}  // namespace tessivane
