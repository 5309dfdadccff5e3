// ChromatogramNoiseFilter - blockwise baseline removal and the noise threshold.
#include "numerics/peaks/ChromatogramNoiseFilter.h"

#include <algorithm>
#include <cmath>

#include "numerics/Binning.h"
#include "numerics/FourierTransform.h"

namespace tessivane {
namespace {

// Cleans a chromatogram in two passes: each block is transformed, stripped of two coefficients,
// transformed back and clipped at zero into a shared buffer, and then one threshold taken from the
// whole buffer zeroes the small values. The time step is read from the first two points alone, so
// the others must have the same spacing.
constexpr double blockSpan = 15.0;  // minutes of retention time per block

// A step of 0.25 gives 60 points. The comparison is made in double, before the cast, so a tiny
// step with a huge quotient cannot overflow the integer.
std::size_t blockWidth(double deltaX, std::size_t count) {
  const double width = std::ceil(blockSpan / deltaX);
  return width >= static_cast<double>(count) ? count : static_cast<std::size_t>(width);
}

// Writes the positive part of the block's values without their constant and alternating terms.
void filterBlock(std::span<const XYPoint> points, IndexRange block, std::vector<double>& filtered) {
  std::vector<double> transformed = windowYValues(points, block);
  fourierTranformWithEquidistantXAndCGFloatYValues(transformed);
  transformed[0] = 0.0;
  transformed[1] = 0.0;
  reverseFourierTranformWithEquidistantXAndCGFloatYValues(transformed);
  for (std::size_t i = 0; i < block.length; ++i)
    if (transformed[i] > 0.0) filtered[block.location + i] = transformed[i];
}

// With a maximum of 1000 the limit is 2: a top-tenth threshold of 50 is lowered to 2, while one of
// 1.5 stays.
double noiseThreshold(std::span<const double> filtered) {
  const TenPercentThreshold threshold = tenPercentHighestThresholdValue(filtered);
  const double limit = threshold.maximum / 500.0;
  return threshold.tenPercentThreshold > limit ? limit : threshold.tenPercentThreshold;
}

}  // namespace

std::vector<double> windowYValues(std::span<const XYPoint> points, IndexRange range) {
  const std::size_t end = std::min(range.end(), points.size());
  std::vector<double> values;
  for (std::size_t i = range.location; i < end; ++i) values.push_back(points[i].y);
  return values;
}

std::vector<XYPoint> noiseFilteredPoints(std::span<const XYPoint> points) {
  const std::size_t n = points.size();
  if (n < 2) return {points.begin(), points.end()};
  const double deltaX = points[1].x - points[0].x;
  // The negated comparison also catches NaN.
  if (!(deltaX > 0.0) || !std::isfinite(deltaX)) return {points.begin(), points.end()};
  const std::size_t width = blockWidth(deltaX, n);
  std::vector<double> filtered(n, 0.0);
  // The last block takes what is left: 250 points at width 60 make four full blocks and one of 10.
  for (std::size_t start = 0; start < n; start += width)
    filterBlock(points, IndexRange{start, std::min(width, n - start)}, filtered);
  const double threshold = noiseThreshold(filtered);
  std::vector<XYPoint> output(n);
  for (std::size_t i = 0; i < n; ++i) output[i] = {points[i].x, filtered[i] > threshold ? filtered[i] : 0.0};
  return output;
}

}  // namespace tessivane
