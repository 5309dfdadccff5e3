// Tests of the logarithmic intensity scale of the map sliders, both ways.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tessivane/ui/rules/LogValueTransformer.h"

namespace tessivane {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(LogValueTransformer, ForwardGivesLnOfOnePlusPositiveIntensities) {
  const LogValueTransformer transformer;
  // With x = e^2 - 1, ln(1 + x) is ln(e^2), which is 2.
  EXPECT_DOUBLE_EQ(*transformer.transformedValue(std::exp(2.0) - 1.0), 2.0);
  EXPECT_DOUBLE_EQ(*transformer.transformedValue(1e6), std::log(1e6 + 1.0));
  // Taking the log of the rounded sum would give 0 here, so the small value has to reach the
  // logarithm unrounded. An empty result also fails, since value_or turns it into 0.
  EXPECT_GT(transformer.transformedValue(1e-20).value_or(0.0), 0.0);  // 1 + x rounds to 1
  for (double none : {0.0, -0.0, -1.0, -1e-300, nan, infinity, -infinity}) {
    SCOPED_TRACE(none);
    EXPECT_FALSE(transformer.transformedValue(none));
  }
}

TEST(LogValueTransformer, ReverseGivesTheIntensityBack) {
  const LogValueTransformer transformer;
  for (double intensity : {1e-9, 0.5, 3.0, 1234.5, 1e9, 1e15}) {
    SCOPED_TRACE(intensity);
    const std::optional<double> position = transformer.transformedValue(intensity);
    ASSERT_TRUE(position);
    // The tolerance is relative. At 1e-9, computing e^p and then subtracting 1 could be off by
    // about 1e-16, a relative error near 1e-7 and far above the 1e-12 allowed.
    EXPECT_NEAR(*transformer.reverseTransformedValue(*position), intensity, intensity * 1e-12);
  }
  // Zero is accepted in this direction although the forward one refuses it.
  EXPECT_EQ(transformer.reverseTransformedValue(0.0), 0.0);
  for (double none : {-0.5, nan, infinity, 710.0}) {  // e^710 overflows
    SCOPED_TRACE(none);
    EXPECT_FALSE(transformer.reverseTransformedValue(none));
  }
}

}  // namespace
}  // namespace tessivane
