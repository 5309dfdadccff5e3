// ChromatographicPeakFunction - the exponentially modified Gaussian and its partial derivatives.
#include "numerics/peaks/ChromatographicPeakFunction.h"

#include <cmath>

namespace tessivane {
namespace {

constexpr double squareRootOfTwo = 1.4142135623730951;
constexpr double c = peakFunctionPe / squareRootOfTwo;

double polynomial(double t) {
  return t * (peakFunctionA1 + t * (peakFunctionA2 + t * peakFunctionA3));
}

double polynomialSlope(double t) {
  return peakFunctionA1 + t * (2.0 * peakFunctionA2 + t * 3.0 * peakFunctionA3);
}

bool isOutsideRanges(double center, double sigma, double tau) {
  return tau > 2.0 || sigma < 0.0 || sigma > 5.0 || center < 0.0;
}

// The terms the value and the derivatives of the modified case share.
struct ModifiedTerms {
  double z;
  double w;
  double t;
  double p;
  double exponential;  // e^(w^2/2); only used where w > 0
  double g;            // (A / tau) e^(-z^2/2)

  ModifiedTerms(double x, double center, double sigma, double amplitude, double tau)
      : z((x - center) / sigma), w(z - sigma / tau), t(w > 0.0 ? 1.0 / (1.0 + c * w) : 1.0 / (1.0 - c * w)),
        p(polynomial(t)), exponential(w > 0.0 ? std::exp(0.5 * w * w) : 0.0),
        g(amplitude / tau * std::exp(-0.5 * z * z)) {}

  double value() const { return w > 0.0 ? g * (exponential - 0.5 * p) : 0.5 * g * p; }

  // The derivative by a parameter q, given dG/dq and dw/dq.
  double derivative(double dG, double dw) const {
    const double slopeTerm = c * t * t * polynomialSlope(t) * 0.5;
    if (w > 0.0) return dG * (exponential - 0.5 * p) + g * dw * (w * exponential + slopeTerm);
    return dG * 0.5 * p + g * dw * slopeTerm;
  }
};

double normalOrZero(double value) {
  return std::isnormal(value) ? value : 0.0;
}

double modifiedValue(double x, double center, double sigma, double amplitude, double tau) {
  if (isOutsideRanges(center, sigma, tau)) return peakFunctionPenalty;
  if (std::fabs(sigma) < plainGaussianTau) return 0.0;
  return normalOrZero(ModifiedTerms(x, center, sigma, amplitude, tau).value());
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

void modifiedDerivatives(double x, double tau, double sigma, double center, double amplitude, double* dyda) {
  dyda[4] = modifiedValue(x, center, sigma, 1.0, tau);
  if (std::fabs(sigma) < plainGaussianTau) {
    // The formulas divide by sigma; a vanishing width leaves only the range penalties.
    dyda[1] = tau > 2.0 ? peakFunctionPenalty : 0.0;
    dyda[2] = sigma < 0.0 ? -peakFunctionPenalty : 0.0;
    dyda[3] = center < 0.0 ? -peakFunctionPenalty : 0.0;
    return;
  }
  const ModifiedTerms terms(x, center, sigma, amplitude, tau);
  const double g = terms.g;
  const double z = terms.z;
  dyda[1] = tau > 2.0 ? peakFunctionPenalty : terms.derivative(-g / tau, sigma / (tau * tau));
  if (sigma > 5.0)
    dyda[2] = peakFunctionPenalty;
  else
    dyda[2] = sigma < 0.0 ? -peakFunctionPenalty : terms.derivative(g * z * z / sigma, -z / sigma - 1.0 / tau);
  dyda[3] = center < 0.0 ? -peakFunctionPenalty : terms.derivative(g * z / sigma, -1.0 / sigma);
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
  *y = modifiedValue(x, center, sigma, amplitude, tau);
  modifiedDerivatives(x, tau, sigma, center, amplitude, dyda);
}

}  // namespace tessivane
