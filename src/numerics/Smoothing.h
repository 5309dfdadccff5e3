// Smoothing - Savitzky-Golay smoothing of unevenly sampled data and moving averages.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

// Savitzky-Golay smoothing (value, no derivative) with a window of halfWindow grid points on each
// side and a polynomial of the given order. The data (x ascending) are put on a grid of half their
// smallest spacing, convolved with the filter in the frequency domain and read back at every x.
// With no more points than halfWindow the y values are answered unchanged. Errors: "bad args in
// savgol" (order above 2 halfWindow or negative, negative halfWindow), "Singular matrix in routine
// ludcmp", values that are not finite, and x values that make no grid or one of more than maximumGridLength points.
[[nodiscard]] Expected<std::vector<double>> savitzkyGolaySmoothingOfFloatX(std::span<const double> x,
                                                                           std::span<const double> y,
                                                                           std::int64_t halfWindow,
                                                                           std::int64_t polynomialOrder);

// Moving average over boxWidth values (made odd by adding 1), the window shrinking symmetrically at
// both ends. A width <= 1 or fewer values than the width answer the values unchanged.
std::vector<double> boxSmoothingOfCGFloatData(std::span<const double> values, std::int64_t boxWidth);

// The moving average of the data resampled at their smallest spacing, read back at every x from the
// grid cell that holds it. Fewer than three points, a width <= 1 or a grid of no more than the
// width answer y unchanged.
std::vector<double> boxSmoothingOfFloatX(std::span<const double> x, std::span<const double> y, std::int64_t boxWidth);

}  // namespace tessivane
