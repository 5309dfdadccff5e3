// Smoothing - Savitzky-Golay smoothing of unevenly sampled data and moving averages.
#include "numerics/Smoothing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fmt/format.h>

#include "numerics/FourierTransform.h"
#include "numerics/Interpolation.h"
#include "numerics/LinearSolvers.h"
#include "numerics/NumericalError.h"
#include "numerics/Spacing.h"

namespace tessivane {
namespace {

// Beyond this the normal equations (sums of k^(2 order)) overflow and their matrix grows
// quadratically; smoothing polynomials are of low order.
constexpr std::int64_t maximumSavitzkyGolayOrder = 64;

// The filter weights c_-nl ... c_nl (index k + nl): the value at 0 of the least-squares polynomial of
// the given order through a window of 2 nl + 1 points. The normal equations are A b = e_0 with
// A[i][j] = S_(i+j), S_p = sum_k k^p, and then c_k = sum_j b_j k^j.
Expected<std::vector<double>> savitzkyGolayWeights(std::int64_t nl, std::int64_t order) {
  const auto size = static_cast<std::size_t>(order + 1);
  std::vector<double> powerSums(2 * size - 1, 0.0);
  for (std::int64_t k = -nl; k <= nl; ++k) {
    double power = 1.0;  // 0^0 = 1
    for (double& sum : powerSums) {
      sum += power;
      power *= static_cast<double>(k);
    }
  }
  std::vector<double> normal(size * size);
  for (std::size_t i = 0; i < size; ++i)
    for (std::size_t j = 0; j < size; ++j) normal[i * size + j] = powerSums[i + j];
  Expected<LUDecomposition> lu = decomposeLU(std::move(normal), size);
  if (!lu) return unexpected(lu.error());
  std::vector<double> b(size, 0.0);
  b[0] = 1.0;
  solveLU(*lu, b);
  std::vector<double> weights(static_cast<std::size_t>(2 * nl + 1));
  for (std::int64_t k = -nl; k <= nl; ++k) {
    double value = 0.0;  // Horner's scheme for sum_j b_j k^j
    for (std::size_t j = size; j-- > 0;) value = value * static_cast<double>(k) + b[j];
    weights[static_cast<std::size_t>(k + nl)] = value;
  }
  return weights;
}

// The data on the grid x_0 + j h (j < cells), linear between the bracketing points, zero beyond the
// last point and in the padding up to `length`.
std::vector<double> dataOnGrid(std::span<const double> x, std::span<const double> y, double h, std::size_t cells,
                               std::size_t length) {
  std::vector<double> grid(length, 0.0);
  const std::size_t n = x.size();
  std::size_t k = 0;
  for (std::size_t j = 0; j < cells; ++j) {
    const double gridX = x[0] + static_cast<double>(j) * h;
    while (k + 1 < n && gridX > x[k + 1]) ++k;
    if (k + 1 >= n) break;
    const double width = x[k + 1] - x[k];
    grid[j] = width > 0.0 ? y[k] + (gridX - x[k]) * (y[k + 1] - y[k]) / width : 0.5 * (y[k] + y[k + 1]);
  }
  return grid;
}

// Circular convolution s_j = sum_k c_k g_(j+k) through the transforms: the product of the two
// spectra, in the packed layout, transformed back.
void convolveInPlace(std::vector<double>& grid, const std::vector<double>& weights, std::size_t nl) {
  const std::size_t n = grid.size();
  std::vector<double> response(n, 0.0);
  response[0] = weights[nl];
  for (std::size_t k = 1; k <= nl; ++k) {
    response[k] = weights[nl - k];
    response[n - k] = weights[nl + k];
  }
  realFourierTransform(grid, TransformDirection::forward);
  realFourierTransform(response, TransformDirection::forward);
  const double scale = 2.0 / static_cast<double>(n);
  grid[0] *= response[0] * scale;
  grid[1] *= response[1] * scale;
  for (std::size_t k = 2; k < n; k += 2) {
    const double re = grid[k] * response[k] - grid[k + 1] * response[k + 1];
    const double im = grid[k] * response[k + 1] + grid[k + 1] * response[k];
    grid[k] = re * scale;
    grid[k + 1] = im * scale;
  }
  realFourierTransform(grid, TransformDirection::inverse);
}

// The smoothed grid read at each x: linear within the first cell whose end is not below x.
std::vector<double> readBack(std::span<const double> x, const std::vector<double>& smoothed, double h) {
  std::vector<double> values(x.size(), 0.0);
  const std::size_t last = smoothed.size() - 1;
  std::size_t cell = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    while (cell < last && x[i] > x[0] + static_cast<double>(cell + 1) * h) ++cell;
    if (x[i] > x[0] + static_cast<double>(cell + 1) * h) continue;
    const double next = cell < last ? smoothed[cell + 1] : smoothed[cell];
    values[i] = smoothed[cell] + (x[i] - (x[0] + static_cast<double>(cell) * h)) / h * (next - smoothed[cell]);
  }
  return values;
}

// The running mean of steps 1 and 3 to 5 over values with at least `width` (odd) entries.
std::vector<double> movingAverage(std::span<const double> y, std::size_t width) {
  const std::size_t n = y.size();
  const std::size_t half = (width - 1) / 2;
  std::vector<double> out(n);
  double sum = 0.0;
  // Start: symmetric windows y_0 ... y_2i, growing to the full width.
  for (std::size_t i = 0; i <= half; ++i) {
    sum += i == 0 ? y[0] : y[2 * i - 1] + y[2 * i];
    out[i] = sum / static_cast<double>(2 * i + 1);
  }
  for (std::size_t i = half + 1; i + half < n; ++i) {
    sum += y[i + half] - y[i - half - 1];
    out[i] = sum / static_cast<double>(width);
  }
  // End: symmetric windows y_(2i-n+1) ... y_(n-1), shrinking to the last value.
  for (std::size_t i = std::max(n - half, half + 1); i < n; ++i) {
    double tail = 0.0;
    for (std::size_t k = 2 * i + 1 - n; k < n; ++k) tail += y[k];
    out[i] = tail / static_cast<double>(2 * (n - i) - 1);
  }
  return out;
}

bool allFinite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

std::size_t oddWidth(std::int64_t boxWidth) {
  return static_cast<std::size_t>(boxWidth % 2 == 0 ? boxWidth + 1 : boxWidth);
}

}  // namespace

Expected<std::vector<double>> savitzkyGolaySmoothingOfFloatX(std::span<const double> xValues,
                                                             std::span<const double> yValues, std::int64_t nl,
                                                             std::int64_t order) {
  const std::size_t n = std::min(xValues.size(), yValues.size());
  if (static_cast<std::int64_t>(n) <= nl) return std::vector<double>(yValues.begin(), yValues.begin() + n);
  if (order > 2 * nl || order < 0 || nl < 0) return unexpected(numericalRoutineError("bad args in savgol"));
  if (order > maximumSavitzkyGolayOrder)
    return unexpected(numericalRoutineError(fmt::format("savgol: polynomial order {} above {}", order, maximumSavitzkyGolayOrder)));
  const std::span<const double> x = xValues.first(n);
  const std::span<const double> y = yValues.first(n);

  // One value that is not finite would spread through the transforms to every smoothed value.
  if (!allFinite(x) || !allFinite(y)) return unexpected(numericalRoutineError("savgol: values that are not finite"));
  const double h = smallestSpacing(x) / 2.0;
  const double cells = std::floor((x[n - 1] - x[0]) / h + 1.0);
  if (!(cells >= 1.0) || !isUsableGridLength(cells + static_cast<double>(nl)))
    return unexpected(numericalRoutineError(fmt::format(
        "savgol: x values from {} to {} at half spacing {} make no grid of at most {} points", x[0], x[n - 1], h,
        maximumGridLength)));
  const auto gridCells = static_cast<std::size_t>(cells);
  const std::size_t length = std::bit_ceil(std::max({gridCells + static_cast<std::size_t>(nl),
                                                     static_cast<std::size_t>(2 * nl + 1), std::size_t{2}}));

  Expected<std::vector<double>> weights = savitzkyGolayWeights(nl, order);
  if (!weights) return unexpected(weights.error());
  std::vector<double> grid = dataOnGrid(x, y, h, gridCells, length);
  convolveInPlace(grid, *weights, static_cast<std::size_t>(nl));
  return readBack(x, grid, h);
}

std::vector<double> boxSmoothingOfCGFloatData(std::span<const double> values, std::int64_t boxWidth) {
  if (values.empty() || boxWidth <= 1 || values.size() < oddWidth(boxWidth))
    return std::vector<double>(values.begin(), values.end());
  return movingAverage(values, oddWidth(boxWidth));
}

std::vector<double> boxSmoothingOfFloatX(std::span<const double> x, std::span<const double> y, std::int64_t boxWidth) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 3 || boxWidth <= 1) return std::vector<double>(y.begin(), y.end());
  const RegularGridData grid = interpolatedRegularSpacedDataFromXValues(x.first(n), y.first(n), -1);
  const std::size_t width = oddWidth(boxWidth);
  if (grid.yValues.size() <= width) return std::vector<double>(y.begin(), y.end());
  const std::vector<double> smoothed = movingAverage(grid.yValues, width);
  const auto lastCell = static_cast<double>(smoothed.size() - 1);
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double cell = std::trunc((x[i] - grid.startX) / grid.deltaX);
    values[i] = smoothed[static_cast<std::size_t>(cell > 0.0 ? std::min(cell, lastCell) : 0.0)];
  }
  return values;
}

}  // namespace tessivane
