// Statistics - moments and variation of value arrays.
#pragma once

#include <span>

#include "platform/core/Error.h"

namespace tessivane {

struct StatisticalMoments {
  double average = 0.0;
  double averageDeviation = 0.0;
  double standardDeviation = 0.0;
  double variance = 0.0;  // corrected, denominator n - 1
  double skewness = 0.0;
  double kurtosis = 0.0;  // excess kurtosis
};

// Fewer than two values: the error "n must be at least 2 in moment", moments untouched. A variance
// of 0: the error "No skew/kurtosis when variance = 0 (in moment)" with average, deviations and
// variance written and skewness and kurtosis holding the plain sums of d^3 and d^4.
[[nodiscard]] Expected<void> statisticalMomentsOfCGFloatValues(std::span<const double> values,
                                                               StatisticalMoments& moments);

struct StatisticalVariation {
  double average = 0.0;
  double standardDeviation = 0.0;
};

// The average and the corrected standard deviation; fewer than two values are an error.
[[nodiscard]] Expected<StatisticalVariation> statisticalVariationOfCGFloatValues(std::span<const double> values);

}  // namespace tessivane
