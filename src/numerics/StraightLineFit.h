// StraightLineFit - the least-squares straight line y = a + b x with parameter uncertainties and
// goodness of fit.
#pragma once

#include <span>

#include "platform/core/Error.h"

namespace tessivane {

struct StraightLine {
  double abscissa = 0.0;  // intercept a
  double slope = 0.0;     // b
  double abscissaUncertainty = 0.0;
  double slopeUncertainty = 0.0;
  double chiSquare = 0.0;
  double goodnessOfFit = 1.0;  // q
};

// Fits y = a + b x to the points, weighted by 1/sigma^2 when standardDeviationsAvailable, else
// unweighted with the uncertainties scaled by the scatter of the points. Only the goodness of fit
// (weighted, more than two points) can fail; its error is answered with every other result already
// in line and q left at 1. Fewer than two points, or y or sigma shorter than x, are errors.
[[nodiscard]] Expected<void> fitToStraightLineWithCGFloatXValues(std::span<const double> x,
                                                                  std::span<const double> y,
                                                                  std::span<const double> standardDeviations,
                                                                  bool standardDeviationsAvailable,
                                                                  StraightLine& line);

}  // namespace tessivane
