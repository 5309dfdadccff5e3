// DataPointsThreshold - the intensity threshold S of a data points file.
#include "stored/datafiles/DataPointsThreshold.h"

#include <cmath>
#include <limits>

namespace tessivane {
namespace {

// The largest float whose double is still finite: doubling it gives exactly the float maximum.
constexpr float largestUsableThreshold = std::numeric_limits<float>::max() / 2.0f;

}  // namespace

float encodingThresholdForIntensities(double yMax, double yMin) {
  const float threshold = static_cast<float>(std::fmax(std::fabs(yMax), std::fabs(yMin)));
  // Written as a negation so that NaN, which fails every comparison, also takes this branch.
  if (!(threshold > 0.0f)) return std::numeric_limits<float>::min();
  if (threshold > largestUsableThreshold) return largestUsableThreshold;
  return threshold;
}

std::optional<float> thresholdOfStoredSpectrum(std::optional<float> storedYMax, std::optional<double> yMax) {
  if (storedYMax) return storedYMax;
  if (yMax) return static_cast<float>(*yMax);
  return std::nullopt;
}

// isnormal turns away zero, subnormals, infinities and NaN; the sum turns away values above
// largestUsableThreshold.
bool isUsableThreshold(float threshold) {
  return std::isnormal(threshold) && threshold > 0.0f && std::isfinite(threshold + threshold);
}

}  // namespace tessivane
