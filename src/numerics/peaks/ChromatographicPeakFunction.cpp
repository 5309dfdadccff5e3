// ChromatographicPeakFunction - the exponentially modified Gaussian and its partial derivatives.
#include "numerics/peaks/ChromatographicPeakFunction.h"

#include <cmath>
#include <numbers>

namespace tessivane {
namespace {

// Evaluates the exponentially modified Gaussian, alone or with its partial derivatives, and a
// plain Gaussian instead when tau is at most 1e-8. Both entry points pick the branch by tau. The
// modified branch checks the parameter ranges, handles a vanishing sigma apart and then takes
// value and derivatives from the same ModifiedTerms, so the two stay consistent; the Gaussian
// branch checks no ranges. The helpers take center, sigma, amplitude and tau in differing orders,
// all as doubles, so a swapped argument still compiles.
constexpr double c = peakFunctionPe / std::numbers::sqrt2;

// Horner form without a constant term. The three coefficients add up to 1, so t = 1 gives 1 and
// the two branches of unitValue meet at w = 0: 1 - 0.5 from one side, 0.5 from the other.
double polynomial(double t) {
  return t * (peakFunctionA1 + t * (peakFunctionA2 + t * peakFunctionA3));
}

double polynomialSlope(double t) {
  return peakFunctionA1 + t * (2.0 * peakFunctionA2 + t * 3.0 * peakFunctionA3);
}

bool isOutsideRanges(double center, double sigma, double tau) {
  return tau > 2.0 || sigma < 0.0 || sigma > 5.0 || center < 0.0;
}

// The terms the value and the derivatives of the modified case share, for unit amplitude (the
// function is linear in the amplitude).
struct ModifiedTerms {
  double z;
  double w;
  double t;
  double p;
  double exponential;  // e^(w^2/2); only used where w > 0
  double g;            // (1 / tau) e^(-z^2/2)

  ModifiedTerms(double x, double center, double sigma, double tau)
      : z((x - center) / sigma),
        w(z - sigma / tau),
        t(w > 0.0 ? 1.0 / (1.0 + c * w) : 1.0 / (1.0 - c * w)),
        p(polynomial(t)),
        exponential(w > 0.0 ? std::exp(0.5 * w * w) : 0.0),
        g(std::exp(-0.5 * z * z) / tau) {}

  // t is built from the magnitude of w because the approximation holds only from 0 up. For w > 0
  // the approximated tail is subtracted from the whole; otherwise the tail itself is the result.
  double unitValue() const { return w > 0.0 ? g * (exponential - 0.5 * p) : 0.5 * g * p; }

  // The derivative by a parameter q of the peak of amplitude A, given dG/dq / G and dw/dq.
  double derivative(double amplitude, double relativeDG, double dw) const {
    // By the chain rule dt/dw is -c t^2 for w > 0 and +c t^2 otherwise. The polynomial enters
    // unitValue with opposite signs in the two cases too, so one positive term serves both.
    const double slopeTerm = c * t * t * polynomialSlope(t) * 0.5;
    const double bigG = amplitude * g;
    if (w > 0.0) return bigG * (relativeDG * (exponential - 0.5 * p) + dw * (w * exponential + slopeTerm));
    return bigG * (relativeDG * 0.5 * p + dw * slopeTerm);
  }
};

// Turns infinities, NaN and subnormal numbers into 0. Far behind the peak, at w = 40, e^800
// overflows to infinity while g underflows to 0; their product is NaN and is answered as 0.
double normalOrZero(double value) {
  return std::isnormal(value) ? value : 0.0;
}

double modifiedValue(double x, double center, double sigma, double amplitude, double tau) {
  if (isOutsideRanges(center, sigma, tau)) return peakFunctionPenalty;
  if (std::fabs(sigma) < plainGaussianTau) return 0.0;
  return normalOrZero(amplitude * ModifiedTerms(x, center, sigma, tau).unitValue());
}

double gaussianValue(double x, double center, double sigma, double amplitude) {
  if (std::fabs(sigma) < plainGaussianTau) return 0.0;
  const double z = (x - center) / sigma;
  return amplitude * std::exp(-0.5 * z * z);
}

void gaussianDerivatives(double x, double sigma, double center, double amplitude, double* dyda) {
  dyda[1] = 0.0;
  if (std::fabs(sigma) < plainGaussianTau) {
    dyda[2] = dyda[3] = dyda[4] = 0.0;
    return;
  }
  const double z = (x - center) / sigma;
  const double e = std::exp(-0.5 * z * z);
  dyda[2] = amplitude * (z * z / sigma) * e;
  dyda[3] = amplitude * (z / sigma) * e;
  dyda[4] = e;
}

// Writes the value and the derivatives of the modified case.
void modifiedValueAndDerivatives(double x, double tau, double sigma, double center, double amplitude, double* y,
                                 double* dyda) {
  const bool outside = isOutsideRanges(center, sigma, tau);
  if (std::fabs(sigma) < plainGaussianTau) {
    // The formulas divide by sigma; a vanishing width leaves only the range penalties.
    *y = dyda[4] = outside ? peakFunctionPenalty : 0.0;
    dyda[1] = tau > 2.0 ? peakFunctionPenalty : 0.0;
    dyda[2] = sigma < 0.0 ? -peakFunctionPenalty : 0.0;
    dyda[3] = center < 0.0 ? -peakFunctionPenalty : 0.0;
    return;
  }
  const ModifiedTerms terms(x, center, sigma, tau);
  const double unit = terms.unitValue();
  *y = outside ? peakFunctionPenalty : normalOrZero(amplitude * unit);
  dyda[4] = outside ? peakFunctionPenalty : normalOrZero(unit);
  const double z = terms.z;
  // A parameter beyond its own limit gets a penalty as its derivative, positive above an upper
  // limit and negative below a lower one; the others keep their formulas even when the value is
  // the penalty.
  dyda[1] = tau > 2.0 ? peakFunctionPenalty : terms.derivative(amplitude, -1.0 / tau, sigma / (tau * tau));
  if (sigma > 5.0)
    dyda[2] = peakFunctionPenalty;
  else
    dyda[2] = sigma < 0.0 ? -peakFunctionPenalty : terms.derivative(amplitude, z * z / sigma, -z / sigma - 1.0 / tau);
  dyda[3] = center < 0.0 ? -peakFunctionPenalty : terms.derivative(amplitude, z / sigma, -1.0 / sigma);
}

}  // namespace

double peakShapeValue(double x, const ChromPeakModelParameters& parameters) {
  if (parameters.tau <= plainGaussianTau)
    return gaussianValue(x, parameters.center, parameters.sigma, parameters.amplitude);
  return modifiedValue(x, parameters.center, parameters.sigma, parameters.amplitude, parameters.tau);
}

void chromatographicPeakFitFunction(double x, const double* a, double* y, double* dyda, std::int64_t na) {
  if (na != 4) return;
  const double tau = a[1];
  const double sigma = a[2];
  const double center = a[3];
  const double amplitude = a[4];
  if (tau <= plainGaussianTau) {
    *y = gaussianValue(x, center, sigma, amplitude);
    gaussianDerivatives(x, sigma, center, amplitude, dyda);
    return;
  }
  modifiedValueAndDerivatives(x, tau, sigma, center, amplitude, y, dyda);
}

}  // namespace tessivane
