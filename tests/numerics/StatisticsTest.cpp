// Tests of moments and variation.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/NumericTestSupport.h"
#include "numerics/Statistics.h"

namespace tessivane {
namespace {

// Checks the moments of the sample 1, 2, 3, 10 against hand-computed values, and what is left in
// the result when a sample is too small or has no spread. The moments go into a caller-owned
// struct while the return value carries only success or an error; the shorter variation call
// returns its average and deviation directly.
TEST(Moments, OfAnAsymmetricSample) {
  const std::vector<double> values{1, 2, 3, 10};
  StatisticalMoments moments;
  ASSERT_TRUE(statisticalMomentsOfCGFloatValues(values, moments).has_value());
  EXPECT_DOUBLE_EQ(moments.average, 4.0);
  // The absolute deviations 3 + 2 + 1 + 6 = 12 are divided by n = 4, but the squares, 50 in all,
  // by n - 1 = 3.
  EXPECT_DOUBLE_EQ(moments.averageDeviation, 3.0);
  EXPECT_DOUBLE_EQ(moments.variance, 50.0 / 3.0);
  EXPECT_DOUBLE_EQ(moments.standardDeviation, std::sqrt(50.0 / 3.0));
  // d = (-3, -2, -1, 6): sum d^3 = 180, sum d^4 = 1394
  EXPECT_DOUBLE_EQ(moments.skewness, 180.0 / (4 * (50.0 / 3.0) * std::sqrt(50.0 / 3.0)));
  EXPECT_DOUBLE_EQ(moments.kurtosis, 1394.0 / (4 * (50.0 / 3.0) * (50.0 / 3.0)) - 3.0);
}

TEST(Moments, DegenerateSamplesReportTheirErrors) {
  StatisticalMoments moments;
  moments.average = 99;
  auto one = statisticalMomentsOfCGFloatValues(std::vector<double>{5}, moments);
  ASSERT_FALSE(one.has_value());
  EXPECT_TRUE(isRoutineError(one.error(), "n must be at least 2 in moment"));
  // With too few values the function fails before it writes, so the earlier 99 survives.
  EXPECT_EQ(moments.average, 99);

  auto equal = statisticalMomentsOfCGFloatValues(std::vector<double>{2, 2}, moments);
  ASSERT_FALSE(equal.has_value());
  EXPECT_TRUE(isRoutineError(equal.error(), "No skew/kurtosis when variance = 0 (in moment)"));
  // Here the error comes late: average and variance are already stored and usable, and only
  // skewness and kurtosis are undefined.
  EXPECT_EQ(moments.average, 2);
  EXPECT_EQ(moments.variance, 0);
}

TEST(Variation, AverageAndCorrectedDeviation) {
  auto variation = statisticalVariationOfCGFloatValues(std::vector<double>{1, 2, 3, 10});
  ASSERT_TRUE(variation.has_value());
  EXPECT_DOUBLE_EQ(variation->average, 4.0);
  EXPECT_DOUBLE_EQ(variation->standardDeviation, std::sqrt(50.0 / 3.0));
  EXPECT_FALSE(statisticalVariationOfCGFloatValues(std::vector<double>{}).has_value());
}

}  // namespace
}  // namespace tessivane
