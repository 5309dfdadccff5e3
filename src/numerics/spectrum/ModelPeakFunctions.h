// ModelPeakFunctions - the model m/z peak: the eigen peak spline scaled to a centre and a width,
// its slope, and the shape model function that fits it to measured points.
//
// Plain functions without allocation; they run in the inner loops of the fits.
#pragma once

#include <cstdint>
#include <span>

#include "numerics/PeakModel.h"

namespace tessivane {

// The eigen peak sampled at u = startX + i deltaX with its spline's second derivatives.
struct EigenPeakSamples {
  std::span<const double> values;
  std::span<const double> secondDerivatives;
  double startX = 0.0;
  double deltaX = 0.0;
};

// The model peak of centre x0 and width w at x: the spline through the eigen peak at
// u = (x - x0) / w; 0 outside the eigen peak's grid. A width not above 0 is reported and gives 0.
double modelPeakIntensity(const EigenPeakSamples& eigenPeak, double x0, double width, double x);

// modelPeakIntensity at every x of values, in place: the same values, computed side by side.
void modelPeakIntensities(const EigenPeakSamples& eigenPeak, double x0, double width, std::span<double> values);

// d/dx of modelPeakIntensity; 0 outside the grid and for a width not above 0.
double modelPeakSlope(const EigenPeakSamples& eigenPeak, double x0, double width, double x);

// The eigen peak of a shape description (its values, second derivatives, startX and deltaX).
EigenPeakSamples eigenPeakOf(const PeakModel& peakModel);

// y = |a2| + a1 f(x - a3) with f the model peak of peakModel; a and dyda are 1-based
// (intensity, background, shift of the maximum). Any count other than 3 is reported; with fewer
// than 3 nothing is computed.
void peakShapeModelFunction(double x, const double* a, double* y, double* dyda, std::int64_t na, PeakModel peakModel);

}  // namespace tessivane
