// MarquardtFit - one Levenberg-Marquardt step of a nonlinear least-squares fit.
#include "numerics/MarquardtFit.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <utility>

#include "numerics/LinearSolvers.h"
#include "numerics/NumericalError.h"

namespace tessivane {
namespace {

// Damping of a fit's first step. An accepted step takes it to 0.0001, a rejected one to 0.01.
constexpr double startLambda = 0.001;

// Storage may be larger than the fit needs, so one allocation can serve fits with fewer
// coefficients. The indexes are 1-based, hence the high index itself must reach ma.
bool coefficientsFitStorage(const MarquardtFit& fit) {
  const auto ma = static_cast<std::int64_t>(fit.fitCoefficients.size());
  return ma >= 1 && ma <= fit.dimension() && fit.covariance.rowHighIndex() >= ma && fit.alpha.rowHighIndex() >= ma &&
         fit.beta.highIndex() >= ma && fit.increments.highIndex() >= ma && fit.rightHandSide.rowHighIndex() >= ma &&
         fit.derivatives.highIndex() >= ma;
}

bool flagsFitCoefficients(const MarquardtFit& fit) {
  return fit.coefficientVariability.size() >= fit.fitCoefficients.size();
}

// Surplus y values and deviations are harmless, since the sums run over the x values.
bool dataFitTogether(const MarquardtFit& fit) {
  return fit.yValues.size() >= fit.xValues.size() && fit.yStandardDeviation.size() >= fit.xValues.size();
}

bool storageFits(const MarquardtFit& fit) {
  return coefficientsFitStorage(fit) && flagsFitCoefficients(fit) && dataFitTogether(fit);
}

// Repeats the tests in the order of storageFits to name the first mismatch; the last message is
// what remains when the first two pass.
Error storageError(const MarquardtFit& fit) {
  if (!coefficientsFitStorage(fit))
    return numericalRoutineError(
        fmt::format("mrqmin: {} coefficients do not fit storage for {}", fit.fitCoefficients.size(), fit.dimension()));
  if (!flagsFitCoefficients(fit)) return numericalRoutineError("mrqmin: fewer coefficient flags than coefficients");
  return numericalRoutineError("mrqmin: fewer y values or standard deviations than x values");
}

// The curvature matrix alpha (lower triangle mirrored), the gradient beta and chi-square at the
// coefficients in fit.trialCoefficients, over the fitted coefficients only.
template <typename Evaluate>
void marquardtCoefficients(MarquardtFit& fit, NumericMatrix& alpha, NumericVector& beta, double& chiSquare,
                           Evaluate evaluate) {
  const auto ma = static_cast<std::int64_t>(fit.fitCoefficients.size());
  // alpha and beta are packed: they hold only the mfit fitted coefficients, in order, without gaps
  // for held ones.
  const std::int64_t mfit = fit.numberOfFittedCoefficients();
  const auto& fitted = fit.coefficientVariability;
  for (std::int64_t j = 1; j <= mfit; ++j) {
    for (std::int64_t k = 1; k <= j; ++k) alpha(j, k) = 0.0;
    beta[j] = 0.0;
  }
  chiSquare = 0.0;
  double* dyda = fit.derivatives.indexedData();
  for (std::size_t i = 0; i < fit.xValues.size(); ++i) {
    double modelY = 0.0;
    evaluate(fit.xValues[i], fit.trialCoefficients.indexedData(), &modelY, dyda, ma);
    // The standard deviation must not be zero; 0.5 gives a point the weight 4.
    const double weight = 1.0 / (fit.yStandardDeviation[i] * fit.yStandardDeviation[i]);
    const double dy = fit.yValues[i] - modelY;
    // l and m run over all coefficients, j and k over the fitted ones. With flags 1, 0, 1 the
    // third coefficient becomes j = 2 and adds its products with the first and itself to alpha(2,
    // 1) and alpha(2, 2).
    std::int64_t j = 0;
    for (std::int64_t l = 1; l <= ma; ++l) {
      if (fitted[l - 1] == 0) continue;
      const double weighted = dyda[l] * weight;
      ++j;
      std::int64_t k = 0;
      for (std::int64_t m = 1; m <= l; ++m)
        if (fitted[m - 1] != 0) alpha(j, ++k) += weighted * dyda[m];
      beta[j] += dy * weighted;
    }
    chiSquare += dy * dy * weight;
  }
  for (std::int64_t j = 2; j <= mfit; ++j)
    for (std::int64_t k = 1; k < j; ++k) alpha(k, j) = alpha(j, k);
}

// Spreads the mfit x mfit covariance over ma x ma: held coefficients get zero rows and columns,
// fitted ones move to their own positions.
void sortCovarianceMatrix(NumericMatrix& covariance, std::int64_t ma, const std::vector<std::int64_t>& fitted,
                          std::int64_t mfit) {
  // Clears what lies outside the packed block, which may be left from earlier work; the swaps
  // below then move these zeros to the held coefficients.
  for (std::int64_t i = mfit + 1; i <= ma; ++i)
    for (std::int64_t j = 1; j <= i; ++j) covariance(i, j) = covariance(j, i) = 0.0;
  std::int64_t k = mfit;
  // Goes from the last coefficient down because a packed position never lies beyond its final one.
  // With flags 1, 0, 1, row and column 2 swap with the cleared 3, then 1 stays, leaving zeros at
  // 2.
  for (std::int64_t j = ma; j >= 1; --j) {
    if (fitted[j - 1] == 0) continue;
    for (std::int64_t i = 1; i <= ma; ++i) std::swap(covariance(i, k), covariance(i, j));
    for (std::int64_t i = 1; i <= ma; ++i) std::swap(covariance(k, i), covariance(j, i));
    --k;
  }
}

// Solves the damped equations around the last accepted point, tries the resulting coefficients and
// keeps them only if chi-square falls. alpha, beta and bestChiSquare carry that accepted point
// from step to step, so an ordinary step evaluates the model over the data once and the first step
// twice.
template <typename Evaluate>
MarquardtOutcome marquardtStep(MarquardtFit& fit, Evaluate evaluate) {
  if (!storageFits(fit)) return std::unexpected(MarquardtFailure::storageMismatch);
  const auto ma = static_cast<std::int64_t>(fit.fitCoefficients.size());
  const std::int64_t mfit = fit.numberOfFittedCoefficients();
  if (fit.lambda < 0.0) {
    fit.lambda = startLambda;
    for (std::int64_t k = 1; k <= ma; ++k) fit.trialCoefficients[k] = fit.fitCoefficients[k - 1];
    marquardtCoefficients(fit, fit.alpha, fit.beta, fit.chiSquare, evaluate);
    fit.bestChiSquare = fit.chiSquare;
  }
  // The damped normal equations: the diagonal grows with lambda, which turns the step from
  // Gauss-Newton towards gradient descent.
  for (std::int64_t j = 1; j <= mfit; ++j) {
    // The solver overwrites its matrix with the inverse, so it works on a copy; alpha must survive
    // for the retry after a rejected step.
    for (std::int64_t k = 1; k <= mfit; ++k) fit.covariance(j, k) = fit.alpha(j, k);
    fit.covariance(j, j) = fit.alpha(j, j) * (1.0 + fit.lambda);
    fit.rightHandSide(j, 1) = fit.beta[j];
  }
  // On failure covariance keeps the partly reduced block that marquardtFailureError prints.
  if (!gaussJordanSolve(fit.covariance, mfit, fit.rightHandSide))
    return std::unexpected(MarquardtFailure::singularMatrix);
  for (std::int64_t j = 1; j <= mfit; ++j) fit.increments[j] = fit.rightHandSide(j, 1);
  // Without damping the inverse just computed is the covariance matrix. The step ends with no
  // trial, and alpha is spread as well, so the next fit on this storage has to start with a
  // negative lambda.
  if (fit.lambda == 0.0) {
    sortCovarianceMatrix(fit.covariance, ma, fit.coefficientVariability, mfit);
    sortCovarianceMatrix(fit.alpha, ma, fit.coefficientVariability, mfit);
    return {};
  }
  // Advances only for fitted coefficients, matching the packed increments; held ones keep their
  // value.
  std::int64_t j = 0;
  for (std::int64_t l = 1; l <= ma; ++l)
    fit.trialCoefficients[l] = fit.fitCoefficients[l - 1] + (fit.coefficientVariability[l - 1] != 0 ? fit.increments[++j] : 0.0);
  // covariance and increments serve here as scratch for the trial's curvature and gradient. The
  // increments are already used up, and covariance holds no covariance after such a step.
  marquardtCoefficients(fit, fit.covariance, fit.increments, fit.chiSquare, evaluate);
  // An equal or NaN chi-square counts as a rejection.
  if (fit.chiSquare < fit.bestChiSquare) {
    fit.lambda *= 0.1;
    fit.bestChiSquare = fit.chiSquare;
    for (std::int64_t r = 1; r <= mfit; ++r) {
      for (std::int64_t c = 1; c <= mfit; ++c) fit.alpha(r, c) = fit.covariance(r, c);
      fit.beta[r] = fit.increments[r];
    }
    for (std::int64_t l = 1; l <= ma; ++l) fit.fitCoefficients[l - 1] = fit.trialCoefficients[l];
  } else {
    // alpha and beta stay untouched, so the next step solves the same equations with ten times the
    // damping and makes a shorter trial step.
    fit.lambda *= 10.0;
    fit.chiSquare = fit.bestChiSquare;
  }
  return {};
}

}  // namespace

Expected<MarquardtFit> MarquardtFit::allocate(std::int64_t numberOfCoefficients) {
  const std::int64_t n = numberOfCoefficients;
  MarquardtFit fit;
  auto covariance = NumericMatrix::allocate(1, n, 1, n);
  if (!covariance) return unexpected(covariance.error());
  auto alpha = NumericMatrix::allocate(1, n, 1, n);
  if (!alpha) return unexpected(alpha.error());
  auto rightHandSide = NumericMatrix::allocate(1, n, 1, 1);
  if (!rightHandSide) return unexpected(rightHandSide.error());
  // These four share the range 1 to n and one error path.
  NumericVector* vectors[] = {&fit.trialCoefficients, &fit.beta, &fit.increments, &fit.derivatives};
  for (NumericVector* vector : vectors) {
    auto allocated = NumericVector::allocate(1, n);
    if (!allocated) return unexpected(allocated.error());
    *vector = std::move(*allocated);
  }
  fit.covariance = std::move(*covariance);
  fit.alpha = std::move(*alpha);
  fit.rightHandSide = std::move(*rightHandSide);
  fit.fitCoefficients.assign(static_cast<std::size_t>(n), 0.0);
  // Zero flags mean that every coefficient is held; the caller has to set those to be fitted.
  fit.coefficientVariability.assign(static_cast<std::size_t>(n), 0);
  return fit;
}

// Flags beyond the number of coefficients are not counted.
std::int64_t MarquardtFit::numberOfFittedCoefficients() const {
  const std::size_t ma = std::min(fitCoefficients.size(), coefficientVariability.size());
  return std::count_if(coefficientVariability.begin(), coefficientVariability.begin() + static_cast<std::ptrdiff_t>(ma),
                       [](std::int64_t flag) { return flag != 0; });
}

// Has to be called before the next step on the same fit, which would overwrite the state the text
// is read from.
Error marquardtFailureError(const MarquardtFit& fit, MarquardtFailure failure) {
  switch (failure) {
    case MarquardtFailure::storageMismatch:
      return storageError(fit);
    case MarquardtFailure::singularMatrix:
      return gaussjSingularMatrixError(fit.covariance, fit.numberOfFittedCoefficients());
  }
  // Reached only by a value outside the enumerators, as both named cases return above.
  return storageError(fit);
}

namespace {

Expected<void> withError(const MarquardtFit& fit, MarquardtOutcome outcome) {
  // The message is built only here, so callers of stepFitDataToShape avoid its cost.
  if (!outcome) return unexpected(marquardtFailureError(fit, outcome.error()));
  return {};
}

}  // namespace

Expected<void> fitDataToFunction(MarquardtFit& fit, ModelFunction model) {
  return withError(fit, marquardtStep(fit, model));
}

// Adapts the shape model to the evaluation signature of marquardtStep. The lambda may hold
// peakModel by reference because it is used only during this call.
MarquardtOutcome stepFitDataToShape(MarquardtFit& fit, ShapeModelFunction model, const PeakModel& peakModel) {
  return marquardtStep(fit, [&](double x, const double* a, double* y, double* dyda, std::int64_t na) {
    model(x, a, y, dyda, na, peakModel);
  });
}

Expected<void> fitDataToShape(MarquardtFit& fit, ShapeModelFunction model, const PeakModel& peakModel) {
  return withError(fit, stepFitDataToShape(fit, model, peakModel));
}

void sumOfGaussians(double x, const double* a, double* y, double* dyda, std::int64_t na) {
  *y = 0.0;
  // An incomplete last triple is left out: na = 7 uses the triples at 1 and 4 and writes no
  // derivative for a[7].
  for (std::int64_t i = 1; i + 2 <= na; i += 3) {
    // The width a[i + 2] must not be zero. Height 2, centre 5 and width 1 at x = 6 give t = 1, e =
    // 0.368 and a contribution of 0.736.
    const double t = (x - a[i + 1]) / a[i + 2];
    const double e = std::exp(-t * t);
    *y += a[i] * e;
    dyda[i] = e;
    // Derivatives by centre and width follow from the chain rule through t; in the example above
    // both are 2 * 2 * 0.368 = 1.47.
    dyda[i + 1] = 2.0 * a[i] * e * t / a[i + 2];
    dyda[i + 2] = 2.0 * a[i] * e * t * t / a[i + 2];
  }
}

}  // namespace tessivane
