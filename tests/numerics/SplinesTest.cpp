// Tests of cubic splines and the preparation of spline data.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/NumericTestSupport.h"
#include "numerics/Splines.h"

namespace tessivane {
namespace {

TEST(Spline, NaturalThroughAPeak) {
  const std::vector<double> x{0, 1, 2};
  const std::vector<double> y{0, 1, 0};
  auto y2 = splineWithFloatXValues(x, y, 1e30, 1e30);
  ASSERT_TRUE(y2.has_value());
  EXPECT_NEAR((*y2)[0], 0.0, 1e-15);
  EXPECT_NEAR((*y2)[1], -3.0, 1e-15);
  EXPECT_NEAR((*y2)[2], 0.0, 1e-15);
  EXPECT_NEAR(*splint(x, y, *y2, 0.5), 0.6875, 1e-15);
  EXPECT_NEAR(*splintdxdy(x, y, *y2, 1.0), 0.0, 1e-15);
  EXPECT_NEAR(splineInterpolationWithFloatXValues(x, y, *y2, 1.5), 0.6875, 1e-15);
}

TEST(Spline, ClampedEndsReproduceACubic) {
  // A clamped spline with the true end slopes reproduces y = x^3 exactly.
  std::vector<double> x, y;
  for (int i = 0; i <= 6; ++i) {
    x.push_back(0.5 * i);
    y.push_back(std::pow(0.5 * i, 3));
  }
  auto y2 = splineWithFloatXValues(x, y, 0.0, 27.0);
  ASSERT_TRUE(y2.has_value());
  for (double at : {0.2, 1.3, 2.9}) {
    EXPECT_NEAR(*splint(x, y, *y2, at), at * at * at, 1e-12) << at;
    EXPECT_NEAR(*splintdxdy(x, y, *y2, at), 3 * at * at, 1e-12) << at;
  }
}

TEST(Spline, BadInputIsAnError) {
  const std::vector<double> equal{1, 1};
  const std::vector<double> values{1, 2};
  auto value = splint(equal, values, values, 1.0);
  ASSERT_FALSE(value.has_value());
  EXPECT_TRUE(isRoutineError(value.error(), "Bad xa input to routine splint"));
  auto slope = splintdxdy(equal, values, values, 1.0);
  ASSERT_FALSE(slope.has_value());
  EXPECT_TRUE(isRoutineError(slope.error(), "Bad xa input to routine splintdxdy"));
  EXPECT_FALSE(splint(std::vector<double>{0, 1, 2}, values, values, 1.0).has_value()) << "short y";
  EXPECT_FALSE(splint({}, {}, {}, 1.0).has_value());
  EXPECT_EQ(splineInterpolationWithFloatXValues(equal, values, values, 1.0), 0.0);
  EXPECT_FALSE(splineWithFloatXValues(std::vector<double>{1}, std::vector<double>{1}, 0, 0).has_value());
  EXPECT_FALSE(splineWithFloatXValues(std::vector<double>{1, 2}, std::vector<double>{1}, 0, 0).has_value());
}

TEST(SplineData, SortsMergesEqualXAndSamplesBack) {
  std::vector<double> x{2, 1, 1, 3};
  std::vector<double> y{5, 2, 4, 6};
  auto data = checkDataForSplineInterpolationFloatX(x, y);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(x, (std::vector<double>{1, 1, 2, 3}));
  EXPECT_EQ(data->xValues, x);
  EXPECT_EQ(data->yValues, (std::vector<double>{3, 3, 5, 6}));
  ASSERT_EQ(data->secondDerivative.size(), 4u);
  EXPECT_EQ(data->secondDerivative[0], 0.0);
  EXPECT_EQ(data->secondDerivative[3], 0.0);
}

TEST(SplineData, SparseEndsFollowTheChord) {
  // The first gap (10) is far wider than 1 % of the range: the spline data follow the straight
  // line there, so the second derivative at x = 0 and the value at the data are kept.
  std::vector<double> x{0, 10, 10.5, 11, 11.5, 12};
  std::vector<double> y{0, 10, 12, 11, 12, 13};
  auto data = checkDataForSplineInterpolationFloatX(x, y);
  ASSERT_TRUE(data.has_value());
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(data->yValues[i], y[i], 1e-12) << i;
}

TEST(SplineData, TooFewPointsOrBadValues) {
  struct Case {
    const char* what;
    std::vector<double> x, y;
    bool insufficient;
  };
  const Case cases[] = {
      {"none", {}, {}, true},
      {"one", {1}, {1}, true},
      {"all equal", {2, 2, 2}, {1, 2, 3}, true},
      {"NaN", {1, std::nan(""), 3}, {1, 2, 3}, false},
      {"infinite y", {1, 2, 3}, {1, INFINITY, 3}, false},
      {"short y", {1, 2, 3}, {1, 2}, false},
  };
  for (const Case& c : cases) {
    std::vector<double> x = c.x, y = c.y;
    auto data = checkDataForSplineInterpolationFloatX(x, y);
    ASSERT_FALSE(data.has_value()) << c.what;
    if (c.insufficient) {
      EXPECT_TRUE(data.error().is("Tessivane_Error", 88)) << c.what;
      EXPECT_EQ(data.error().message(), "Error in spline interpolation. The data does not contain sufficient points.");
    } else {
      EXPECT_EQ(data.error().domain(), "Numerical_Recipes_Error") << c.what;
    }
  }
}

TEST(SplineWalk, GivesTheValuesOfABisectionAtEveryX) {
  // Equal x (an interval of width 0) answer 0 as splint's error does; x that do not ascend are
  // found by bisection.
  struct Case {
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> at;
  };
  const double nan = std::nan("");
  // Steps, repeats, jumps both ways and beyond the ends; then two runs taken in turn, as a central
  // difference along a curve asks.
  std::vector<double> along{-1.0, 0.0, 0.05, 0.5, 0.5, 0.99, 1.0, 1.2, 2.0, 2.0, 4.5, 5.0, 7.0, 3.0, 0.1, 9.0, nan, 1.5};
  for (double x = -0.5; x < 5.5; x += 0.1) {
    along.push_back(x + 0.3);
    along.push_back(x - 0.3);
  }
  const std::vector<Case> cases{
      {"ascending", {0, 1, 2, 3, 4, 5}, {0, 1, 0, 2, 1, 3}, along},
      {"equal x inside", {0, 1, 2, 2, 3, 5}, {0, 1, 0, 2, 1, 3}, along},
      {"equal x at the ends", {0, 0, 2, 3, 5, 5}, {0, 1, 0, 2, 1, 3}, along},
      {"two points", {0, 2}, {1, 3}, along},
      {"x that fall", {0, 1, 3, 2, 4, 5}, {0, 1, 0, 2, 1, 3}, along},
      {"a value that is not a number", {0, 1, nan, 3, 4, 5}, {0, 1, 0, 2, 1, 3}, along},
      {"more x than y", {0, 1, 2, 3, 4, 5}, {0, 1, 0, 2}, along},
      {"one point", {0}, {1}, along},
  };
  for (const Case& test : cases) {
    // Second derivatives of any values: the walk and the bisection read the same ones.
    std::vector<double> y2(test.x.size());
    for (std::size_t i = 0; i < y2.size(); ++i) y2[i] = 0.25 * static_cast<double>(i) - 0.5;
    SplineWalk walk(test.x, test.y, y2);
    for (double at : test.at) {
      const double expected = splineInterpolationWithFloatXValues(test.x, test.y, y2, at);
      const double walked = walk(at);
      EXPECT_TRUE(walked == expected || (std::isnan(walked) && std::isnan(expected))) << test.name << " at " << at;
    }
  }
  // Too few second derivatives are splint's error too.
  const std::vector<double> x{0, 1, 2}, y{0, 1, 0}, y2{0, 0};
  EXPECT_EQ(SplineWalk(x, y, y2)(0.5), 0.0);
}

}  // namespace
}  // namespace tessivane
