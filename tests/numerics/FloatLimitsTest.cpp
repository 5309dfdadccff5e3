// Tests of doubles brought into the signed 64-bit range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "numerics/FloatLimits.h"

namespace tessivane {
namespace {

TEST(SaturatedInt64, TruncatesInsideTheRangeAndSaturatesOutside) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
  struct Case {
    double value;
    std::int64_t expected;
  };
  const Case cases[] = {
      {0.0, 0},
      {-0.9, 0},
      {2.9, 2},
      {-2.9, -2},
      {9223372036854774784.0, 9223372036854774784},  // the largest double inside the range
      {9223372036854775808.0, largest},                // 2^63, the first one outside
      {-9223372036854775808.0, smallest},              // -2^63 is inside
      {-9223372036854777856.0, smallest},
      {1e300, largest},
      {-1e300, smallest},
      {std::numeric_limits<double>::infinity(), largest},
      {-std::numeric_limits<double>::infinity(), smallest},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(saturatedInt64(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace tessivane
