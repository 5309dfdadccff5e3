// ChromatographicPeakFunction - the exponentially modified Gaussian of chromatographic peaks, with
// its admissible parameter ranges, and the same function with partial derivatives in the form the
// Levenberg-Marquardt step calls.
//
// Plain functions of doubles: no state, no allocation, callable from any thread.
#pragma once

#include <cstdint>

#include "foundations/ChromPeakModelParameters.h"

namespace tessivane {

// The coefficients of the rational approximation erfc(u) ~ (a1 t + a2 t^2 + a3 t^3) e^(-u^2) with
// t = 1 / (1 + pe u), u >= 0.
inline constexpr double peakFunctionPe = 0.47047;
inline constexpr double peakFunctionA1 = 0.3480242;
inline constexpr double peakFunctionA2 = -0.0958798;
inline constexpr double peakFunctionA3 = 0.7478556;

// What the function answers everywhere for parameters outside their ranges: the largest
// single-precision number divided by 1000, rounded to single precision.
inline constexpr double peakFunctionPenalty = 3.4028234346940236e35;

// At or below this time constant the peak is a plain Gaussian of height amplitude.
inline constexpr double plainGaussianTau = 1e-8;

// The peak function f(x). For tau > 1e-8 the parameters must satisfy tau <= 2, 0 <= sigma <= 5 and
// center >= 0 (else the penalty value); amplitude is then the area of the peak. A result that is
// not a normal number is answered as 0.
double peakShapeValue(double x, const ChromPeakModelParameters& parameters);

// The peak function with its partial derivatives for the fit: a[1] = tau, a[2] = sigma,
// a[3] = center, a[4] = amplitude (1-based, as dyda). Writes nothing unless na is 4. A
// ModelFunction of the Levenberg-Marquardt step.
void chromatographicPeakFitFunction(double x, const double* a, double* y, double* dyda, std::int64_t na);

}  // namespace tessivane
