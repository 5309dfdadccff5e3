// PeakShapeParameterEstimation - the parameters of the chromatographic peak function estimated
// directly from the data around a retention time: apex of the smoothed data, intensity-weighted
// centre, and the widths at 20 % and at 1/e of the apex height. Stateless.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "foundations/ChromPeakModelParameters.h"
#include "numerics/XYPoint.h"

namespace tessivane {

// Estimates the parameters from the points within four peak widths (peakWidth = the expected width
// at time) of time. A window of fewer than three points answers {time, 0, 0, 0, invalid}; failed
// width measurements fall back to the apex as centre and 0.1 as sigma. The smaller count of x and
// y counts.
ChromPeakModelParameters measurePeakShapeParameters(std::span<const double> x, std::span<const double> y, double time,
                                                    double peakWidth);

// The first and the last point as they are, the second to last the mean of itself and the last,
// every other point the mean of itself and its two neighbours. Requires: count >= 3.
std::vector<XYPoint> threePointSmoothedPoints(std::span<const double> x, std::span<const double> y, std::size_t count);

}  // namespace tessivane
