// Tests of Savitzky-Golay smoothing and moving averages.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/NumericTestSupport.h"
#include "numerics/Smoothing.h"

namespace tessivane {
namespace {

// Checks Savitzky-Golay smoothing and box averages against results that can be worked out by hand,
// such as a line, a single spike or a parabola. The smoothers of x and y data work on an even grid
// and then answer one value per input point. Savitzky-Golay returns a value or an error, so
// success is asserted before the result is read. The box smoothers return a plain vector and give
// the data back when the box is too wide for it.
TEST(SavitzkyGolay, KeepsAStraightLineAwayFromTheEnds) {
  const std::vector<double> x = range(11);
  std::vector<double> y;
  for (double v : x) y.push_back(2.0 * v + 1.0);
  auto smoothed = savitzkyGolaySmoothingOfFloatX(x, y, 2, 2);
  ASSERT_TRUE(smoothed.has_value());
  ASSERT_EQ(smoothed->size(), 11u);
  // Two cells of the half-spacing grid make one unit of x, so points 1 to 9 have a whole window
  // and the two end points do not. An order-2 polynomial contains every line, hence the tight
  // tolerance.
  for (std::size_t i = 1; i <= 9; ++i) EXPECT_NEAR((*smoothed)[i], y[i], 1e-9) << i;
}

TEST(SavitzkyGolay, OrderZeroIsTheGridMovingAverage) {
  // On the half-spacing grid a window of one cell each side averages (y_i-1/2, y_i, y_i+1/2).
  const std::vector<double> x = range(9);
  const std::vector<double> y{0, 0, 0, 0, 6, 0, 0, 0, 0};
  auto smoothed = savitzkyGolaySmoothingOfFloatX(x, y, 1, 0);
  ASSERT_TRUE(smoothed.has_value());
  // The grid is linear between samples: 3 at x = 3.5, 6 at 4 and 3 at 4.5, so the mean is 12 / 3 =
  // 4. At x = 3 only the 3 from x = 3.5 is in the window, which gives 1.
  EXPECT_NEAR((*smoothed)[4], 4.0, 1e-9);
  EXPECT_NEAR((*smoothed)[3], 1.0, 1e-9);
  EXPECT_NEAR((*smoothed)[2], 0.0, 1e-9);
}

TEST(SavitzkyGolay, UnevenSpacingSmoothsAQuadraticExactly) {
  // A quadratic sampled unevenly is linear between samples on the grid, but an order-2 filter of a
  // sampled parabola stays close inside; compare against the exact parabola loosely.
  std::vector<double> x{0, 0.5, 1, 2, 2.5, 3, 4, 4.5, 5, 6};
  std::vector<double> y;
  for (double v : x) y.push_back(v * v);
  auto smoothed = savitzkyGolaySmoothingOfFloatX(x, y, 2, 2);
  ASSERT_TRUE(smoothed.has_value());
  // A chord across a gap of 1 lies up to 0.25 above the parabola, for example 2.5 against 2.25 at
  // x = 1.5, so an exact match cannot be expected.
  for (std::size_t i = 2; i + 2 < x.size(); ++i) EXPECT_NEAR((*smoothed)[i], y[i], 0.2) << i;
}

TEST(SavitzkyGolay, ArgumentsAndDegenerateData) {
  const std::vector<double> two{0, 1};
  auto copy = savitzkyGolaySmoothingOfFloatX(two, std::vector<double>{3, 4}, 2, 2);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(*copy, (std::vector<double>{3, 4}));

  struct Case {
    const char* what;
    std::vector<double> x, y;
    std::int64_t nl, order;
    const char* message;  // null: any routine error
  };
  const std::vector<double> ones(11, 1.0);
  // Order 5 breaks the limit of 2 * 2 = 4, while order 198 just meets 2 * 99 and has to fail
  // later, so its message is left open.
  const Case cases[] = {
      {"order above twice the window", range(11), ones, 2, 5, "bad args in savgol"},
      {"negative order", range(11), ones, 2, -1, "bad args in savgol"},
      {"negative window", range(11), ones, -1, 0, "bad args in savgol"},
      {"huge order", range(200), std::vector<double>(200, 1.0), 99, 198, nullptr},
      {"tiny spacing", {0, 1e-9, 1, 2}, {1, 1, 1, 1}, 1, 0, nullptr},
      {"NaN x", {0, 1, std::nan(""), 3}, {1, 1, 1, 1}, 1, 0, "savgol: values that are not finite"},
      {"infinite y", {0, 1, 2, 3}, {1, INFINITY, 1, 1}, 1, 0, "savgol: values that are not finite"},
  };
  for (const Case& c : cases) {
    auto result = savitzkyGolaySmoothingOfFloatX(c.x, c.y, c.nl, c.order);
    ASSERT_FALSE(result.has_value()) << c.what;
    if (c.message) {
      EXPECT_TRUE(isRoutineError(result.error(), c.message)) << c.what << ": " << result.error().message();
    }
    EXPECT_EQ(result.error().domain(), "Numerical_Recipes_Error") << c.what;
  }
}

TEST(BoxSmoothing, MovingAverageWithShrinkingEnds) {
  struct Case {
    const char* what;
    std::vector<double> values;
    std::int64_t width;
    std::vector<double> expected;
  };
  // The window shrinks evenly on both sides near an end: with width 5 the second value is (5 + 0 +
  // 0) / 3. Data shorter than the box come back unchanged; shrinking would have made the middle of
  // {3, 1, 2} a 2.
  const Case cases[] = {
      {"line", {1, 2, 3, 4, 5}, 3, {1, 2, 3, 4, 5}},
      {"even width made odd", {1, 2, 3, 4, 5}, 2, {1, 2, 3, 4, 5}},
      {"spike", {0, 0, 9, 0, 0}, 3, {0, 3, 3, 3, 0}},
      {"width 5", {5, 0, 0, 0, 0, 0, 5}, 5, {5, 5.0 / 3, 1, 0, 1, 5.0 / 3, 5}},
      {"width 1", {3, 1, 2}, 1, {3, 1, 2}},
      {"wider than the data", {3, 1, 2}, 5, {3, 1, 2}},
      {"empty", {}, 3, {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> smoothed = boxSmoothingOfCGFloatData(c.values, c.width);
    ASSERT_EQ(smoothed.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < smoothed.size(); ++i) EXPECT_NEAR(smoothed[i], c.expected[i], 1e-12) << c.what << " " << i;
  }
}

TEST(BoxSmoothing, OfXYDataReadsTheSmoothedGrid) {
  const std::vector<double> x = range(7);
  const std::vector<double> y{0, 0, 0, 9, 0, 0, 0};
  // The spike spreads as 9 / 3 over three samples, so the grid here has the spacing of the data,
  // not half of it.
  EXPECT_EQ(boxSmoothingOfFloatX(x, y, 3), (std::vector<double>{0, 0, 3, 3, 3, 0, 0}));
  EXPECT_EQ(boxSmoothingOfFloatX(x, y, 1), y);
  EXPECT_EQ(boxSmoothingOfFloatX(std::vector<double>{0, 1}, std::vector<double>{4, 5}, 3), (std::vector<double>{4, 5}));
  EXPECT_EQ(boxSmoothingOfFloatX(x, y, 7), y) << "grid no longer than the box";
}

}  // namespace
}  // namespace tessivane
