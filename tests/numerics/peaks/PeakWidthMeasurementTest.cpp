// Tests of the model-free peak width measurement and the chromatogram noise filter.
#include <gtest/gtest.h>

#include "numerics/peaks/ChromatogramNoiseFilter.h"
#include "numerics/peaks/PeakTestSupport.h"
#include "numerics/peaks/PeakWidthMeasurement.h"

namespace tessivane {
namespace {

using testing::sampledPeak;

// Runs the boundary search, the width measurement and the noise filter on small hand-made traces
// and on sampled peak functions. The hand-made traces have crossings and block means that can be
// worked out on paper and are compared tightly, while noisy peaks are compared within a tolerance.
// This helper puts value i at i * step, so with the default step an index is also its x value.
// Failing input is checked by the exact error text as well as by the absence of a result.
std::vector<XYPoint> pointsOf(std::vector<double> y, double step = 1.0) {
  std::vector<XYPoint> points;
  for (std::size_t i = 0; i < y.size(); ++i) points.push_back({static_cast<double>(i) * step, y[i]});
  return points;
}

TEST(PeakBoundaries, PairRuleAndInterpolatedCrossings) {
  struct Case {
    const char* what;
    std::vector<double> y;
    std::size_t apex;
    double left;
    double right;
  };
  // The level is half the apex height, here 5. In the first case the left crossing lies between 2
  // at x = 2 and 6 at x = 3, so at 2 + 3/4 = 2.75. In the second, the 3 is followed by 8 and is
  // passed over; the peak ends before the two zeros, between 6 at x = 5 and 0 at x = 6, so at 5 +
  // 1/6. Where no crossing exists on a side, the outermost point there is the boundary.
  const Case cases[] = {
      {"linear crossings at half height", {0, 0, 2, 6, 10, 6, 2, 0, 0}, 4, 2.75, 5.25},
      {"a single low point does not end the peak", {0, 0, 10, 3, 8, 6, 0, 0}, 2, 1.5, 5.0 + 1.0 / 6.0},
      {"never low on the right: the last point", {0, 0, 10, 9, 8}, 2, 1.5, 4.0},
      {"apex on the first point", {10, 8, 0, 0}, 0, 0.0, 1.375},
      {"a point exactly at the level", {0, 5, 10, 5, 0}, 2, 1.0, 3.0},
  };
  for (const Case& c : cases) {
    const std::optional<PeakCrossings> crossings = peakBoundaries(pointsOf(c.y), c.apex, 0.5);
    ASSERT_TRUE(crossings.has_value()) << c.what;
    EXPECT_DOUBLE_EQ(crossings->left, c.left) << c.what;
    EXPECT_DOUBLE_EQ(crossings->right, c.right) << c.what;
  }
  EXPECT_FALSE(peakBoundaries(pointsOf({5}), 0, 0.5).has_value()) << "one point";
  EXPECT_FALSE(peakBoundaries(pointsOf({1, 2}), 2, 0.5).has_value()) << "apex beyond the points";
}

TEST(PeakWidthMeasurement, MeasuresGaussianAndTailedPeaksOnNoiseAndBaseline) {
  struct Case {
    const char* what;
    ChromPeakModelParameters peak;
    double ratio;
    double expectedWidth;
  };
  // A Gaussian falls to the fraction r of its height at sigma * sqrt(2 ln(1/r)) from its centre.
  // That gives a full width of 2.3548 sigma at 0.5, and half widths of 1.7941 sigma at 0.2 and
  // 2.1460 sigma at 0.1. The last case expects the width at 0.1 although 0.05 is asked for, so the
  // ratio has a lower limit.
  const Case cases[] = {
      {"Gaussian at half height", {20, 0.1, 1e5, 0, true}, 0.5, 2.3548 * 0.1},
      {"Gaussian at 20 %", {20, 0.1, 1e5, 0, true}, 0.2, 2 * 1.7941 * 0.1},
      {"ratio 0.05 measures at 0.1", {20, 0.1, 1e5, 0, true}, 0.05, 2 * 2.1460 * 0.1},
  };
  for (const Case& c : cases) {
    // 4001 points 0.01 apart; the tolerance of 0.02 below is therefore two sampling steps.
    const std::vector<XYPoint> points = sampledPeak(c.peak, 0, 40, 0.01, 500.0, 50.0);
    Expected<PeakWidthMeasurement> measured = measurePeakWidthIn(points, 20.0, c.ratio);
    ASSERT_TRUE(measured.has_value()) << c.what << ": " << measured.error().message();
    EXPECT_NEAR(measured->peakMax, 20.0, 0.02) << c.what;
    EXPECT_NEAR(measured->peakRange.length, c.expectedWidth, 0.02) << c.what;
  }
  // With tau four times sigma the peak is clearly lopsided. Only the two sides of the maximum are
  // compared, not the width itself.
  const ChromPeakModelParameters tailed{20, 0.05, 20000, 0.2, true};
  Expected<PeakWidthMeasurement> tail = measurePeakWidthIn(sampledPeak(tailed, 0, 40, 0.01, 500, 20), 20.1, 0.5);
  ASSERT_TRUE(tail.has_value());
  EXPECT_GT(tail->peakRange.end() - tail->peakMax, tail->peakMax - tail->peakRange.location) << "longer on the tail";
}

TEST(PeakWidthMeasurement, Errors) {
  const std::vector<XYPoint> ten = sampledPeak({5, 1, 100, 0, true}, 0, 9, 1);
  // Guards the count that the next step relies on: dropping one of the ten points leaves nine,
  // which must be refused.
  ASSERT_EQ(ten.size(), 10u);
  Expected<PeakWidthMeasurement> nine = measurePeakWidthIn(std::span(ten).first(9), 4, 0.5);
  ASSERT_FALSE(nine.has_value());
  EXPECT_TRUE(nine.error().is("Tessivane_Error", 171));
  EXPECT_EQ(nine.error().message(),
            "The peak width could not be determined. Too few points in the chromatographic spectrum.");

  struct Case {
    const char* what;
    std::vector<XYPoint> points;
  };
  // Twelve points in each of these traces get past the check for too few points, so the refusal
  // comes from their shape and has the other message.
  std::vector<XYPoint> sameTime(12, XYPoint{3.0, 10.0});
  std::vector<XYPoint> decreasing = sampledPeak({5, 1, 100, 0, true}, 0, 11, 1);
  // Reversing whole points keeps each intensity with its time and only makes the times fall.
  std::reverse(decreasing.begin(), decreasing.end());
  std::vector<XYPoint> flat = sampledPeak({5, 1, 0, 0, true}, 0, 11, 1);
  const Case cases[] = {{"one retention time", sameTime}, {"decreasing time", decreasing}, {"no signal", flat}};
  for (const Case& c : cases) {
    Expected<PeakWidthMeasurement> measured = measurePeakWidthIn(c.points, 5.25, 0.5);
    ASSERT_FALSE(measured.has_value()) << c.what;
    EXPECT_EQ(measured.error().message(), "No reasonable peak could be found at 5.25 in the chromatogram spectrum.")
        << c.what;
  }
  // The position is written with a separator between thousands and at least one decimal, so 12
  // becomes 12.0, while 5.25 above keeps both of its decimals.
  for (const auto& [position, text] : {std::pair(1234.5, "1 234.5"), std::pair(12.0, "12.0")}) {
    Expected<PeakWidthMeasurement> measured = measurePeakWidthIn(flat, position, 0.5);
    ASSERT_FALSE(measured.has_value());
    EXPECT_EQ(measured.error().message(),
              std::string("No reasonable peak could be found at ") + text + " in the chromatogram spectrum.");
  }
}

TEST(PeakWidthMeasurement, SeparateValuesMeasureLikeTheirPoints) {
  const std::vector<XYPoint> points = sampledPeak({6, 0.8, 1000, 0, true}, 0, 11, 1);
  Expected<PeakWidthMeasurement> fromPoints = measurePeakWidthIn(points, 6, 0.5);
  Expected<PeakWidthMeasurement> fromValues =
      measurePeakWidthWithXData(testing::xOf(points), testing::yOf(points), 6, 0.5);
  ASSERT_TRUE(fromPoints.has_value());
  ASSERT_TRUE(fromValues.has_value());
  // Compared exactly, without a tolerance: passing x and y separately must not change the result
  // in the last digit.
  EXPECT_EQ(fromPoints->peakRange, fromValues->peakRange);
}

TEST(ChromatogramNoiseFilter, EdgeCases) {
  const std::vector<XYPoint> one{{1.0, 5.0}};
  EXPECT_EQ(noiseFilteredPoints(one), one);
  const std::vector<XYPoint> two = noiseFilteredPoints(std::vector<XYPoint>{{1.0, 5.0}, {1.5, 7.0}});
  EXPECT_EQ(two, (std::vector<XYPoint>{{1.0, 0.0}, {1.5, 0.0}}));
  // The first two times are equal, which gives a step of zero from which no block length can be
  // derived.
  const std::vector<XYPoint> notAdvancing{{1.0, 5.0}, {1.0, 7.0}, {2.0, 1.0}};
  EXPECT_EQ(noiseFilteredPoints(notAdvancing), notAdvancing) << "no usable step: unchanged";
  const std::vector<XYPoint> constant = noiseFilteredPoints(pointsOf(std::vector<double>(64, 42.0), 0.5));
  for (const XYPoint& p : constant) EXPECT_EQ(p.y, 0.0);
}

TEST(ChromatogramNoiseFilter, RemovesBaselineBlockByBlockAndKeepsX) {
  // 100 points every 0.5 minutes: blocks of 30 points. A step of the baseline between blocks is
  // removed with each block's mean.
  std::vector<double> y(100);
  // The second block has a mean of 400 + 1000/30 = 433.3. Subtracting it from the 1400 at index 45
  // leaves about 966.7, above the 900 asked for below. Index 10 lies in a constant block and must
  // come out at practically zero.
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = (i < 30 ? 100.0 : 400.0) + (i == 45 ? 1000.0 : 0.0);
  const std::vector<XYPoint> input = pointsOf(y, 0.5);
  const std::vector<XYPoint> filtered = noiseFilteredPoints(input);
  ASSERT_EQ(filtered.size(), input.size());
  for (std::size_t i = 0; i < filtered.size(); ++i) EXPECT_EQ(filtered[i].x, input[i].x);
  EXPECT_GT(filtered[45].y, 900.0);
  EXPECT_LT(filtered[10].y, 1e-6);
  EXPECT_LT(filtered[70].y, 100.0);
}

}  // namespace
}  // namespace tessivane
