// LogValueTransformer - the logarithmic intensity scale.
#include "tessivane/ui/rules/LogValueTransformer.h"

#include <cmath>

namespace tessivane {

std::optional<double> LogValueTransformer::transformedValue(double intensity) const {
  // The negated comparison also turns away NaN, for which every ordering test is false.
  if (!(intensity > 0.0) || !std::isfinite(intensity)) return std::nullopt;
  return std::log1p(intensity);
}

std::optional<double> LogValueTransformer::reverseTransformedValue(double position) const {
  if (!(position >= 0.0) || !std::isfinite(position)) return std::nullopt;
  const double intensity = std::expm1(position);
  // A finite position can still overflow: beyond about 709.78 the exponential exceeds the range of
  // a double.
  if (!std::isfinite(intensity)) return std::nullopt;
  return intensity;
}

}  // namespace tessivane
