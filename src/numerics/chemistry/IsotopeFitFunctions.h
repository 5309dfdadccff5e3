// IsotopeFitFunctions - the functions of the isotope fits: the model function of the isotope
// shape fit and the squared deviation of scaled model isotopes from observed ones with its slope.
#pragma once

#include <cstdint>

#include "numerics/PeakModel.h"

namespace tessivane {

// y = |a2| + a1 S(x - a3), S the spline through the pattern slice of peakModel (over its m/z
// values, or startX + i deltaX when deltaX is not 0); a and dyda are 1-based (intensity,
// background, shift of the first isotope). A count other than 3 is reported; with fewer nothing
// is computed.
void isotopeShapeModelFunction(double x, const double* a, double* y, double* dyda, std::int64_t na,
                               PeakModel peakModel);

// For parameters b of n values (model ratios, then observed intensities): the sum over the first
// half of (b_k s - b_(k+n/2))^2; 0 for n < 2.
double isotopeScaleDeviation(double scale, const double* parameters, std::int64_t count);
// Its derivative in s.
double isotopeScaleDeviationSlope(double scale, const double* parameters, std::int64_t count);

}  // namespace tessivane
