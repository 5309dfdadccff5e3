// The data points writer's clean-up and summary: placeholders, lone points, merges, zeros,
// values that cannot be stored.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <vector>

#include "stored/datafiles/DataPointsPreparation.h"
#include "stored/datafiles/DataPointsSummary.h"

namespace tessivane {
namespace {

// Checks the steps between raw x and intensity arrays and a stored spectrum, using small inputs
// whose results can be worked out by hand. Preparation sorts, merges and filters points, falling
// back to placeholders when nothing is left; the summary then reduces points to extremes, a sum
// and a single-precision threshold. These placeholders serve as the fallback in the table of
// cases, while the later tests build their own points.
const std::vector<XYPoint> placeholders = nullSpectrumDataPoints(100.0, std::nullopt);

TEST(DataPointsPreparation, PointsLeftForEachInput) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double companion = lonePointCompanionIntensity();
  struct Case {
    const char* what;
    std::vector<double> x;
    std::vector<double> y;
    ZeroIntensityPoints zeros;
    std::vector<XYPoint> expected;
  };
  // In the equal-x case, x {5, 3, 5, 5} with intensities {1, 2, 9, 4} comes out ordered by x, and
  // the three points at 5 collapse into the one with 9. In the last case a point goes if either of
  // its values is not finite, so only x 1 and 4 remain.
  const Case cases[] = {
      {"no values take the placeholders", {}, {}, ZeroIntensityPoints::dropped, placeholders},
      {"only zero intensities take the placeholders", {1, 2}, {0, -0.0}, ZeroIntensityPoints::dropped, placeholders},
      {"kept zeros stay", {1, 2}, {0, 0}, ZeroIntensityPoints::kept, {{1, 0}, {2, 0}}},
      {"a lone point gets a companion", {7}, {3}, ZeroIntensityPoints::dropped, {{7, 3}, {8, companion}}},
      {"equal x keep the last with the largest intensity",
       {5, 3, 5, 5},
       {1, 2, 9, 4},
       ZeroIntensityPoints::dropped,
       {{3, 2}, {5, 9}}},
      {"merge comes before dropping zeros", {4, 4, 6, 8}, {0, 0, 1, 2}, ZeroIntensityPoints::dropped, {{6, 1}, {8, 2}}},
      {"the shorter array sets the count", {1, 2, 3}, {5, 6}, ZeroIntensityPoints::dropped, {{1, 5}, {2, 6}}},
      {"values that are not finite are left out",
       {1, nan, 3, 4, inf},
       {1, 2, nan, 4, 5},
       ZeroIntensityPoints::dropped,
       {{1, 1}, {4, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(preparedDataPoints(c.x, c.y, c.zeros, placeholders), c.expected) << c.what;
  // Comparing the bit pattern pins the companion intensity exactly, so even a change in its last
  // bit fails.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(companion), 0x3824000014000014u);
}

// The placeholder is made only for values that leave nothing.
TEST(DataPointsPreparation, PlaceholderMadeOnlyWhenTaken) {
  const std::vector<XYPoint> placeholder{{1, 1}, {2, 1}};
  struct Case {
    std::vector<double> x, y;
    int made;
  };
  // The input {1} with intensity {0} is not empty, but dropping its zero leaves nothing, so the
  // placeholder is made once, as for empty arrays.
  for (const Case& c : std::vector<Case>{{{1, 2}, {3, 4}, 0}, {{}, {}, 1}, {{1}, {0}, 1}}) {
    int made = 0;
    // The callable counts its own calls, and the result must equal that of passing the finished
    // points.
    EXPECT_EQ(preparedDataPoints(c.x, c.y, ZeroIntensityPoints::dropped,
                                 [&] {
                                   ++made;
                                   return placeholder;
                                 }),
              preparedDataPoints(c.x, c.y, ZeroIntensityPoints::dropped, placeholder));
    EXPECT_EQ(made, c.made) << c.x.size() << " values";
  }
}

TEST(DataPointsPreparation, PlaceholderPoints) {
  // The inner points lie 1% of the span after the start and 0.1% before the end: a span of 500
  // gives 105 and 599.5.
  EXPECT_EQ(nullSpectrumDataPoints(100.0, std::nullopt),
            (std::vector<XYPoint>{{100, 1}, {105, 0.001}, {599.5, 0.001}, {600, 1}}));
  EXPECT_EQ(nullSpectrumDataPoints(100.0, 300.0),
            (std::vector<XYPoint>{{100, 1}, {102, 0.001}, {299.8, 0.001}, {300, 1}}));
  // Without a start the range is 500 to 600, and the given end of 300 does not appear in it.
  EXPECT_EQ(nullSpectrumDataPoints(std::nullopt, 300.0),
            (std::vector<XYPoint>{{500, 1}, {501, 0.001}, {599.9, 0.001}, {600, 1}}));
}

TEST(DataPointsSummary, ExtremesSumAndThreshold) {
  const DataPointsSummary summary = DataPointsSummary::of(std::vector<XYPoint>{{1, 2}, {2, -7}, {3, 5}, {4, 1}});
  // The intensities sum to 2 - 7 + 5 + 1 = 1. The threshold is the largest magnitude, so it comes
  // from -7 and not from the maximum 5.
  EXPECT_EQ(summary, (DataPointsSummary{1, 4, 1, 5, -7, 7.0f}));
  // yMin only moves when the intensity is not a new maximum: a rising series keeps its first.
  EXPECT_EQ(DataPointsSummary::of(std::vector<XYPoint>{{1, 3}, {2, 4}}).yMin, 3.0);
  // The threshold is rounded to single precision and capped where S + S still fits in it.
  EXPECT_EQ(DataPointsSummary::of(std::vector<XYPoint>{{1, 0.1}}).storedYMax, 0.1f);
  EXPECT_EQ(DataPointsSummary::of(std::vector<XYPoint>{{1, 1e300}}).storedYMax, std::numeric_limits<float>::max() / 2);
}

}  // namespace
}  // namespace tessivane
