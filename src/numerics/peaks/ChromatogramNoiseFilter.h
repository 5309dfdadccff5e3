// ChromatogramNoiseFilter - removes the slowly varying baseline of equidistant chromatogram points
// block by block and sets what stays below a noise threshold to zero. Stateless.
#pragma once

#include <span>
#include <vector>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"

namespace tessivane {

// The points with the same x values and filtered y values: per block of 15 minutes of x, the
// constant and the highest-frequency terms of the block's Fourier transform are removed and
// negative results set to 0; then values not above the smaller of the top-tenth threshold and a
// five-hundredth of the maximum become 0. Fewer than two points, or x values that do not advance
// from the first to the second point, are answered unchanged.
std::vector<XYPoint> noiseFilteredPoints(std::span<const XYPoint> points);

// The y values of the points in range (clipped to the points), in order.
std::vector<double> windowYValues(std::span<const XYPoint> points, IndexRange range);

}  // namespace tessivane
