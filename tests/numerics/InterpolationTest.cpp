// Tests of hinted linear interpolation and resampling onto regular grids.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/Interpolation.h"

namespace tessivane {
namespace {

// Checks linear interpolation that starts its search from a hinted index, and three ways of
// resampling onto a regular grid built on the same idea of a value between two neighbours. The
// lookups run over separate x and y arrays and over points and must agree. The grids differ in how
// they are described: by start and step, by points up to but without the end, or by full x and y
// arrays including the end. Unusable data give empty results, while a bad step or an oversized
// point grid is an error.
TEST(HintedInterpolation, AnswersValueAndBracketForAnyHint) {
  const std::vector<double> x{0, 1, 2};
  const std::vector<double> y{0, 10, 20};
  struct Case {
    const char* what;
    double x;
    std::size_t hint;
    double y;
    std::size_t found;
  };
  // The found index is the left neighbour of x, or the point itself on an exact hit: 1.5 lies
  // between indices 1 and 2 and gives 10 + 0.5 * 10 = 15 with index 1. A hint may only affect
  // where the search starts, so wrong, too large or notFound hints lead to the same answer.
  // Outside the data, and for NaN, y is 0 and the index is notFound.
  const Case cases[] = {
      {"right of the hint", 1.5, 1, 15, 1},
      {"left of the hint", 0.25, 1, 2.5, 0},
      {"exact at the end, hint at 0", 2, 0, 20, 2},
      {"outside", 3, 0, 0, notFound},
      {"below", -1, 0, 0, notFound},
      {"hint at the last point, x left of it", 1.5, 2, 15, 1},
      {"hint at the first point, x right of it", 0.5, 0, 5, 0},
      {"hint 0 and x far right", 1.75, 0, 17.5, 1},
      {"hint past the data", 0.5, 99, 5, 0},
      {"hint notFound", 1.5, notFound, 15, 1},
      {"exact at the start, hint at the end", 0, 2, 0, 0},
      {"NaN", std::nan(""), 1, 0, notFound},
  };
  std::vector<XYPoint> points;
  for (std::size_t i = 0; i < x.size(); ++i) points.push_back({x[i], y[i]});
  for (const Case& c : cases) {
    const InterpolatedValue separate = interpolatedYValueFromXData(x, y, c.x, c.hint);
    EXPECT_DOUBLE_EQ(separate.y, c.y) << c.what;
    EXPECT_EQ(separate.foundIndex, c.found) << c.what;
    const InterpolatedValue fromPoints = interpolatedYValueFromData(points, c.x, c.hint);
    EXPECT_DOUBLE_EQ(fromPoints.y, c.y) << c.what;
    EXPECT_EQ(fromPoints.foundIndex, c.found) << c.what;
  }
  EXPECT_EQ(interpolatedYValueFromData({}, 1.0, 0).foundIndex, notFound);
  const std::vector<double> single{1};
  EXPECT_EQ(interpolatedYValueFromXData(single, single, 1.0, 0).y, 1.0);
  // The hint 1 already lies past the single point, yet the exact hit must be found.
  EXPECT_EQ(interpolatedYValueFromXData(single, single, 1.0, 1).y, 1.0);
}

TEST(Resampling, ToAWantedCountOrTheDataSpacing) {
  const std::vector<double> x{0, 1, 2, 3};
  const std::vector<double> y{0, 1, 4, 9};
  // Seven points over 0 ... 3 leave six steps of 0.5. At x = 1.5 the value is halfway between 1
  // and 4, hence 2.5.
  const RegularGridData seven = interpolatedRegularSpacedDataFromXValues(x, y, 7);
  EXPECT_EQ(seven.startX, 0.0);
  EXPECT_EQ(seven.deltaX, 0.5);
  EXPECT_EQ(seven.yValues, (std::vector<double>{0, 0.5, 1, 2.5, 4, 6.5, 9}));

  // A count that is not positive leaves the choice of step to the function, which takes the data
  // spacing of 1 here.
  const RegularGridData automatic = interpolatedRegularSpacedDataFromXValues(x, y, -1);
  EXPECT_EQ(automatic.deltaX, 1.0);
  EXPECT_EQ(automatic.yValues, y);
}

TEST(Resampling, StaysWithinAMillionPoints) {
  const std::vector<double> x{0, 1e-9, 1, 2};
  const std::vector<double> y{0, 0, 1, 2};
  // The smallest spacing, 1e-9, would ask for 2e9 points over the range of 2. The count stops at
  // 1,000,000, which leaves 999,999 steps.
  const RegularGridData automatic = interpolatedRegularSpacedDataFromXValues(x, y, 0);
  EXPECT_EQ(automatic.yValues.size(), 1'000'000u);
  EXPECT_DOUBLE_EQ(automatic.deltaX, 2.0 / 999'999);
  const RegularGridData wanted = interpolatedRegularSpacedDataFromXValues(x, y, 5'000'000);
  EXPECT_EQ(wanted.yValues.size(), 1'000'000u);
}

TEST(Resampling, UnusableDataGiveAnEmptyGrid) {
  struct Case {
    const char* what;
    std::vector<double> x, y;
    double startX;
  };
  // The first and last x are both 4 in the third case, so there is no range to divide. In the last
  // case 1e308 - (-1e308) overflows to infinity, and startX is 0 although the data begin at
  // -1e308.
  const Case cases[] = {
      {"empty", {}, {}, 0},
      {"two points", {0, 1}, {0, 1}, 0},
      {"no range", {4, 5, 4}, {1, 2, 3}, 4},
      {"NaN end", {0, 1, std::nan("")}, {1, 2, 3}, 0},
      {"infinite range", {-1e308, 0, 1e308}, {1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    const RegularGridData grid = interpolatedRegularSpacedDataFromXValues(c.x, c.y, 10);
    EXPECT_TRUE(grid.yValues.empty()) << c.what;
    EXPECT_EQ(grid.startX, c.startX) << c.what;
    // An unusable input still leaves a positive step of 0.1 in the result.
    EXPECT_EQ(grid.deltaX, 0.1) << c.what;
  }
}

TEST(PointResampling, GridFromStartBelowEnd) {
  const std::vector<XYPoint> points{{0, 0}, {1, 10}, {2, 20}};
  auto half = interpolatedRegularSpacedPointData(points, 0, 2, 0.5);
  ASSERT_TRUE(half.has_value());
  // The end 2 is not part of the grid, so four points result and not five.
  EXPECT_EQ(*half, (std::vector<XYPoint>{{0, 0}, {0.5, 5}, {1, 10}, {1.5, 15}}));
  auto before = interpolatedRegularSpacedPointData(points, -1, 1, 1);
  ASSERT_TRUE(before.has_value());
  // x = -1 lies before the data and gets y = 0; the end 1 is again left out.
  EXPECT_EQ(*before, (std::vector<XYPoint>{{-1, 0}, {0, 0}}));
  EXPECT_TRUE(interpolatedRegularSpacedPointData(points, 2, 2, 0.5)->empty());
  EXPECT_TRUE(interpolatedRegularSpacedPointData({}, 0, 2, 0.5)->empty());
}

TEST(PointResampling, BadStepOrHugeGridIsAnError) {
  const std::vector<XYPoint> points{{0, 0}, {1, 10}};
  // NaN fails each comparison, so it has to be caught along with zero, negative and infinite
  // steps.
  for (double step : {0.0, -1.0, std::nan(""), double(INFINITY)})
    EXPECT_FALSE(interpolatedRegularSpacedPointData(points, 0, 1, step).has_value()) << step;
  // A step of 1e-12 over a length of 1 would ask for 1e12 points.
  EXPECT_FALSE(interpolatedRegularSpacedPointData(points, 0, 1, 1e-12).has_value());
  EXPECT_FALSE(interpolatedRegularSpacedPointData(points, 0, INFINITY, 1).has_value());
}

TEST(ValueResampling, CountFromFirstToLastX) {
  const std::vector<double> x{0, 1, 2};
  const std::vector<double> y{0, 10, 20};
  const XYValues five = interpolatedRegularSpacedData(x, y, 5);
  // Here both ends belong to the grid: five points leave four steps of 2 / 4 = 0.5.
  EXPECT_EQ(five.xValues, (std::vector<double>{0, 0.5, 1, 1.5, 2}));
  EXPECT_EQ(five.yValues, (std::vector<double>{0, 5, 10, 15, 20}));
  // One point leaves no step between the first and the last x, so the result is empty.
  EXPECT_TRUE(interpolatedRegularSpacedData(x, y, 1).xValues.empty());
  EXPECT_TRUE(interpolatedRegularSpacedData({}, y, 5).yValues.empty());
}

}  // namespace
}  // namespace tessivane
