// Statistics - moments and variation of value arrays.
#include "numerics/Statistics.h"

#include <cmath>

#include "numerics/NumericalError.h"

namespace tessivane {
namespace {

// Computes summary statistics in passes over the values: the average first, then sums of
// deviations from it. Both public functions share averageOf and correctedVariance and reject fewer
// than two values beforehand, because these helpers divide by n and n - 1 without checking.
double averageOf(std::span<const double> values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// The corrected two-pass variance: subtracting (sum d)^2 / n removes the rounding error of the mean.
double correctedVariance(std::span<const double> values, double average) {
  double sumD = 0.0;
  double sumD2 = 0.0;
  for (double v : values) {
    const double d = v - average;
    sumD += d;
    sumD2 += d * d;
  }
  const auto n = static_cast<double>(values.size());
  // For 2, 4, 6 the squared deviations add up to 8, and 8 / 2 gives 4.
  return (sumD2 - sumD * sumD / n) / (n - 1.0);
}

}  // namespace

Expected<void> statisticalMomentsOfCGFloatValues(std::span<const double> values, StatisticalMoments& moments) {
  if (values.size() < 2) return unexpected(numericalRoutineError("n must be at least 2 in moment"));
  const auto n = static_cast<double>(values.size());
  const double average = averageOf(values);
  double sumAbs = 0.0;
  double sumD3 = 0.0;
  double sumD4 = 0.0;
  for (double v : values) {
    const double d = v - average;
    sumAbs += std::fabs(d);
    sumD3 += d * d * d;
    sumD4 += d * d * d * d;
  }
  // These four are stored before the zero test, so they stay valid when that error is returned.
  moments.average = average;
  moments.averageDeviation = sumAbs / n;
  moments.variance = correctedVariance(values, average);
  moments.standardDeviation = std::sqrt(moments.variance);
  if (moments.variance == 0.0) {
    moments.skewness = sumD3;
    moments.kurtosis = sumD4;
    return unexpected(numericalRoutineError("No skew/kurtosis when variance = 0 (in moment)"));
  }
  moments.skewness = sumD3 / (n * moments.variance * moments.standardDeviation);
  // Subtracting 3 makes a normal distribution score 0. For 2, 4, 6 this is 32 / (3 * 16) - 3,
  // about -2.33.
  moments.kurtosis = sumD4 / (n * moments.variance * moments.variance) - 3.0;
  return {};
}

Expected<StatisticalVariation> statisticalVariationOfCGFloatValues(std::span<const double> values) {
  if (values.size() < 2) return unexpected(numericalRoutineError("n must be at least 2 in moment"));
  const double average = averageOf(values);
  return StatisticalVariation{average, std::sqrt(correctedVariance(values, average))};
}

}  // namespace tessivane
