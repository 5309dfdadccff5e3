// PeakWidthMeasurement - the width of a chromatographic peak measured in the data without a model:
// resampled onto an equidistant grid, noise filtered, apex near a position, crossings of a fraction
// of the apex height. Stateless; measurements may run in parallel.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"

namespace tessivane {

struct PeakWidthMeasurement {
  double peakMax = 0.0;  // x of the apex of the filtered, resampled signal
  Interval peakRange;    // from the left to the right crossing of the level
};

struct ResamplingGrid {
  double firstX = 0.0;
  double lastX = 0.0;
  double step = 0.0;  // midway between the smallest positive spacing and the mean spacing
};

struct PeakCrossings {
  double left = 0.0;
  double right = 0.0;
};

// Errors ("Tessivane_Error" 171): fewer than 10 points ("The peak width could not be determined.
// Too few points in the chromatographic spectrum."), and no crossings, or x values that give no
// usable grid ("No reasonable peak could be found at <position> in the chromatogram spectrum.").
// The height ratio is clamped to [0.1, 0.9].
[[nodiscard]] Expected<PeakWidthMeasurement> measurePeakWidthIn(std::span<const XYPoint> points, double position,
                                                                double heightRatio);

// The same over x and y values paired by index (the smaller count counts).
[[nodiscard]] Expected<PeakWidthMeasurement> measurePeakWidthWithXData(std::span<const double> x,
                                                                       std::span<const double> y, double position,
                                                                       double heightRatio);

// Requires: at least one point.
ResamplingGrid resamplingGrid(std::span<const XYPoint> points);

// The positions left and right of the apex where y falls to heightRatio times the apex's y (a
// single low point between higher ones does not end the peak); nullopt when there are none or the
// apex's y is not above 0.
std::optional<PeakCrossings> peakBoundaries(std::span<const XYPoint> points, std::size_t apexIndex, double heightRatio);

}  // namespace tessivane
