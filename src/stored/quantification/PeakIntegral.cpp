// PeakIntegral - the area of a chromatographic peak in extracted data.
#include "stored/quantification/PeakIntegral.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "numerics/Search.h"

namespace tessivane {
namespace {

constexpr double tailThresholdRatio = 0.05;
constexpr std::size_t tailRunLength = 3;
constexpr double fallbackDeltaTime = 1.0 / 60.0;

// Tests index and the two points before it. The guard keeps index - k from wrapping below zero, so
// the lowest index that can pass is 2. The negated comparison makes a NaN intensity break the run.
bool isTailRunGoingDown(std::span<const double> y, std::size_t index, double threshold) {
  if (index + 1 < tailRunLength) return false;
  for (std::size_t k = 0; k < tailRunLength; ++k)
    if (!(y[index - k] < threshold)) return false;
  return true;
}

// The mirror image: index and the two points after it, so the highest index that can pass is
// y.size() - 3.
bool isTailRunGoingUp(std::span<const double> y, std::size_t index, double threshold) {
  if (index + tailRunLength > y.size()) return false;
  for (std::size_t k = 0; k < tailRunLength; ++k)
    if (!(y[index + k] < threshold)) return false;
  return true;
}

// The decrement in the condition makes start the first index tested and 0 the last, without the
// unsigned index wrapping inside the loop.
std::size_t leftEnd(std::span<const double> y, std::size_t start, double threshold) {
  for (std::size_t index = start + 1; index-- > 0;)
    if (isTailRunGoingDown(y, index, threshold)) return index;
  return 0;
}

// Needs a non-empty y, or y.size() - 1 would wrap; integratePeak returns early without points.
std::size_t rightEnd(std::span<const double> y, std::size_t start, double threshold) {
  for (std::size_t index = start; index < y.size(); ++index)
    if (isTailRunGoingUp(y, index, threshold)) return index;
  return y.size() - 1;
}

// The points (0, 10), (1, 20) and (3, 0) give 15 + 20 = 35. With first equal to last the sum is 0.
double trapezoidSum(std::span<const double> x, std::span<const double> y, std::size_t first, std::size_t last) {
  double sum = 0.0;
  for (std::size_t k = first + 1; k <= last; ++k) sum += (y[k - 1] + y[k]) * (x[k] - x[k - 1]) * 0.5;
  return sum;
}

}  // namespace

std::optional<PeakIntegral> integratePeak(Interval timeRange, std::span<const double> times,
                                          std::span<const double> intensities, double deltaTimeMin) {
  const std::size_t count = std::min(times.size(), intensities.size());
  if (count == 0) return std::nullopt;
  const auto x = times.first(count);
  const auto y = intensities.first(count);

  const std::size_t i0 = bisectioningFloatData(x, timeRange.location, IndexRange{0, count});
  // Searched from i0 on, so that the end does not come before the start and i1 - i0 + 1 stays
  // positive.
  const std::size_t i1 = bisectioningFloatData(x, timeRange.end(), IndexRange{i0, count - i0});
  const std::size_t maxIndex = maxIndexOfCGFloatArray(y, IndexRange{i0, i1 - i0 + 1});
  // A maximum of 2000 gives a threshold of 100. A threshold of 0 lets no intensity of 0 or more
  // count as tail, so the ends run out to the first and last points.
  const double threshold = maxIndex < count ? tailThresholdRatio * y[maxIndex] : 0.0;

  const std::size_t left = leftEnd(y, i0, threshold);
  const std::size_t right = rightEnd(y, i1, threshold);
  PeakIntegral integral;
  integral.integratedRange = Interval{x[left], x[right] - x[left]};
  double quantity = 0.0;
  // A single point spans no time and its trapezoid sum would be 0, so it gets a nominal width: 600
  // with deltaTimeMin 0 gives 600 / 60 = 10.
  if (left == right)
    quantity = y[left] * (deltaTimeMin > 0.0 ? deltaTimeMin : fallbackDeltaTime);
  else
    quantity = trapezoidSum(x, y, left, right);
  // Rounded before the narrowing to float, which holds every whole number only up to 16777216;
  // 16777217 becomes 16777216.
  integral.quantity = static_cast<float>(std::round(quantity));
  return integral;
}

}  // namespace tessivane
