// Spacing - the smallest spacing of x values and the limits on grids sized from it.
#pragma once

#include <cstddef>
#include <span>

namespace tessivane {

// The spacing answered when x values have no positive consecutive difference.
inline constexpr double noSpacing = 3.4028234663852886e38;

// Grids whose length follows from a data spacing stop here (resampling to a wanted count is
// limited to 1,000,000 points on its own terms).
inline constexpr double maximumGridLength = 10'000'000.0;

// The smallest positive difference between consecutive values, or noSpacing.
double smallestSpacing(std::span<const double> x);

// True when count (a floating-point cell count) is a usable grid length: finite, at least 0 and
// not above limit.
bool isUsableGridLength(double count, double limit = maximumGridLength);

}  // namespace tessivane
