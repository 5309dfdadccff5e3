// Tests of interval medians, window sums and the top-tenth threshold.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/Binning.h"
#include "numerics/NumericTestSupport.h"

namespace tessivane {
namespace {

// Checks three reductions of x-y data: medians over equal intervals, sums over half-overlapping
// windows, and the maximum with its top-tenth threshold. The median function frames its results
// with the first and last data point. The window sums exist for separate x and y arrays and for
// points, and the two differ when too many windows are asked for: the array form widens them, the
// point form answers an error. Inputs are mostly short whole-number series, so the expected values
// can be worked out by hand.
TEST(BoxMedian, OnePointPerIntervalFramedByTheEnds) {
  const std::vector<double> x = range(10);
  const XYValues medians = boxMedianOfSortedFloatX(x, x, 3);
  EXPECT_EQ(medians.xValues, (std::vector<double>{0, 1, 4, 7, 9}));
  EXPECT_EQ(medians.yValues, (std::vector<double>{0, 1, 4, 7, 9}));
}

TEST(BoxMedian, EmptyIntervalsAndDataThatRunOut) {
  // x = 0, 1, 2, 10: of 5 intervals of width 2, the second to fourth hold no point.
  const std::vector<double> x{0, 1, 2, 10};
  const std::vector<double> y{1, 3, 5, 7};
  const XYValues medians = boxMedianOfSortedFloatX(x, y, 3);
  // Intervals [0, 3.33), [3.33, 6.67), [6.67, 10): the last holds nothing below 10.
  EXPECT_EQ(medians.xValues, (std::vector<double>{0, 1, 1, 1, 10}));
  // The median of 1, 3, 5 is 3, taken at x = 1. The two empty intervals repeat that pair, and the
  // end points (0, 1) and (10, 7) frame the result.
  EXPECT_EQ(medians.yValues, (std::vector<double>{1, 3, 3, 3, 7}));
}

TEST(BoxMedian, DegenerateArguments) {
  const std::vector<double> x{0, 1, 2};
  EXPECT_TRUE(boxMedianOfSortedFloatX(x, x, 0).xValues.empty());
  EXPECT_TRUE(boxMedianOfSortedFloatX({}, x, 2).xValues.empty());
  // With as many intervals as points the data come back unchanged; framing three medians would
  // have given five entries.
  EXPECT_EQ(boxMedianOfSortedFloatX(x, x, 3).xValues, x);
}

TEST(WindowSums, HalfOverlappingWindows) {
  const std::vector<double> x = range(5);
  const std::vector<double> y{1, 1, 1, 1, 1};
  // Width 2: centres 0, 1, 2, 3 over [c - 1, c + 1).
  const XYValues sums = binnedDataWithX(x, y, 2.0, 0.0);
  EXPECT_EQ(sums.xValues, (std::vector<double>{0, 1, 2, 3}));
  // Centre 0 covers [-1, 1) and holds only x = 0, so it sums to 1; centre 1 covers [0, 2) and
  // holds two points. The point at x = 4 falls in no window, because the last one, [2, 4), is open
  // at its end.
  EXPECT_EQ(sums.yValues, (std::vector<double>{1, 2, 2, 2}));

  std::vector<XYPoint> points;
  for (std::size_t i = 0; i < x.size(); ++i) points.push_back({x[i], y[i]});
  auto pointSums = binnedXYData(points, 2.0, 0.0);
  ASSERT_TRUE(pointSums.has_value());
  EXPECT_EQ(*pointSums, (std::vector<XYPoint>{{0, 1}, {1, 2}, {2, 2}, {3, 2}}));
}

TEST(WindowSums, LimitsAndDegenerateArguments) {
  const std::vector<double> x = range(5);
  const std::vector<double> y{1, 1, 1, 1, 1};
  EXPECT_EQ(binnedDataWithX(x, y, 0.5, 0.5).xValues, x) << "length = minimal spacing gives the data";
  EXPECT_TRUE(binnedDataWithX(x, y, 0.0, 0.0).xValues.empty());
  EXPECT_TRUE(binnedDataWithX({}, {}, 1.0, 0.0).xValues.empty());

  // 200,000 windows asked for: widened to whole-number windows giving at most 10,000.
  const std::vector<double> wide = range(100'001);
  // Width 1 means steps of 0.5 over a span of 100,000, hence the 200,000 windows. A step of 10
  // brings them down to 10,000; the bound below leaves room for one more at the end.
  const XYValues widened = binnedDataWithX(wide, std::vector<double>(wide.size(), 1.0), 1.0, 0.0);
  EXPECT_LE(widened.xValues.size(), 10'001u);
  EXPECT_EQ(widened.xValues[1] - widened.xValues[0], 10.0);

  const std::vector<XYPoint> points{{0, 1}, {1e9, 1}};
  // A span of 1e9 with steps of 0.0005 would need 2e12 windows, which the point form refuses.
  EXPECT_FALSE(binnedXYData(points, 1e-3, 0.0).has_value());
  // Neighbouring doubles near 1e20 are 16384 apart, so adding a step of 0.5 leaves a centre
  // unchanged. The call must still end and answer a value; the sums themselves are not checked.
  const std::vector<XYPoint> far{{1e20, 1}, {1e20 + 1e6, 1}};
  auto farSums = binnedXYData(far, 1.0, 0.0);  // steps are lost against the centre
  ASSERT_TRUE(farSums.has_value());
  EXPECT_TRUE(binnedXYData({}, 1.0, 0.0)->empty());
}

TEST(Threshold, TopTenthOfTheValues) {
  struct Case {
    const char* what;
    std::vector<double> values;
    double maximum, threshold;
  };
  // Among 20 values a tenth is two, and the threshold 19 is the second highest. The maximum never
  // falls below 0, so all-negative data report 0 for both results.
  const Case cases[] = {
      {"1 ... 20", [] { auto v = range(21); v.erase(v.begin()); return v; }(), 20, 19},
      {"1 ... 15", [] { auto v = range(16); v.erase(v.begin()); return v; }(), 15, 14},
      {"all negative", {-1, -2}, 0, 0},
      {"one positive", {4}, 4, 0},
      {"one negative", {-4}, 0, 0},
      {"none", {}, 0, 0},
  };
  for (const Case& c : cases) {
    const TenPercentThreshold result = tenPercentHighestThresholdValue(c.values);
    EXPECT_EQ(result.maximum, c.maximum) << c.what;
    EXPECT_EQ(result.tenPercentThreshold, c.threshold) << c.what;
    // -0.0 compares equal to 0.0, so the sign bit needs a check of its own.
    EXPECT_FALSE(std::signbit(result.tenPercentThreshold)) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
