// Tests of Brent's minimisation with derivatives.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/Minimization.h"
#include "numerics/NumericTestSupport.h"

namespace tessivane {
namespace {

// Runs a minimiser that takes a function and its slope as plain function pointers, together with a
// parameter array passed through to both. The parabola reads its centre from that array, while the
// cosine and the NaN function ignore it. A call gives the two ends of the bracket, a point between
// them and the tolerance, and answers either position and value or an error.
double shiftedParabola(double x, const double* p, std::int64_t) { return (x - p[0]) * (x - p[0]); }
double shiftedParabolaSlope(double x, const double* p, std::int64_t) { return 2.0 * (x - p[0]); }
double cosine(double x, const double*, std::int64_t) { return std::cos(x); }
double cosineSlope(double x, const double*, std::int64_t) { return -std::sin(x); }
double notANumber(double, const double*, std::int64_t) { return std::nan(""); }

TEST(Minimization, FindsTheMinimumInsideTheBracket) {
  const std::vector<double> centre{2.0};
  // The inner point 1 has the value 1, below the 4 and 9 at the ends, so the bracket holds a
  // minimum.
  auto parabola = minimumOfFunction(shiftedParabola, shiftedParabolaSlope, 0.0, 5.0, 1.0, 1e-8, centre);
  ASSERT_TRUE(parabola.has_value());
  EXPECT_NEAR(parabola->x, 2.0, 1e-7);
  EXPECT_NEAR(parabola->value, 0.0, 1e-12);

  auto trig = minimumOfFunction(cosine, cosineSlope, 2.0, 4.5, 3.0, 1e-10, {});
  ASSERT_TRUE(trig.has_value());
  EXPECT_NEAR(trig->x, M_PI, 1e-6);
}

TEST(Minimization, NaNFunctionEndsWithTheIterationError) {
  // Comparisons with NaN are false, so the search cannot converge and has to stop at its iteration
  // limit.
  auto result = minimumOfFunction(notANumber, notANumber, 0.0, 5.0, 1.0, 1e-8, {});
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(isRoutineError(result.error(), "Too many iterations in routine dbrent"));
}

}  // namespace
}  // namespace tessivane
