// Tests of the least-squares straight line and its goodness of fit.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/IncompleteGamma.h"
#include "numerics/NumericTestSupport.h"
#include "numerics/StraightLineFit.h"

namespace tessivane {
namespace {

// Checks the least-squares line, with and without weights, and the incomplete gamma function that
// turns its chi-square into a probability. The fit fills a caller-owned StraightLine and returns
// only success or an error; the flag before the result says whether the sigmas are used, and
// unweighted calls pass an empty list. Expected values come from exact lines, hand-worked sums or
// closed forms.
TEST(StraightLineFit, UnweightedThroughCollinearPoints) {
  StraightLine line;
  ASSERT_TRUE(fitToStraightLineWithCGFloatXValues(std::vector<double>{0, 1, 2}, std::vector<double>{1, 3, 5}, {}, false,
                                                  line).has_value());
  EXPECT_DOUBLE_EQ(line.abscissa, 1.0);
  EXPECT_DOUBLE_EQ(line.slope, 2.0);
  EXPECT_EQ(line.chiSquare, 0.0);
  // Without sigmas the scatter of the points sets the uncertainties, and points exactly on the
  // line have none. The goodness of fit is then 1.
  EXPECT_EQ(line.abscissaUncertainty, 0.0);
  EXPECT_EQ(line.slopeUncertainty, 0.0);
  EXPECT_EQ(line.goodnessOfFit, 1.0);
}

TEST(StraightLineFit, WeightedWithScatterGivesChiSquareProbability) {
  const std::vector<double> x{0, 1, 2, 3, 4};
  const std::vector<double> y{0.1, 0.9, 2.2, 2.8, 4.1};
  const std::vector<double> sigma(5, 0.1);
  StraightLine line;
  ASSERT_TRUE(fitToStraightLineWithCGFloatXValues(x, y, sigma, true, line).has_value());
  // With mean x = 2 and mean y = 2.02, the sum of (x - 2) * y is 9.9 and that of (x - 2)^2 is 10.
  // The slope is thus 0.99 and the value at x = 0 is 2.02 - 1.98 = 0.04.
  EXPECT_NEAR(line.slope, 0.99, 1e-12);
  EXPECT_NEAR(line.abscissa, 0.04, 1e-12);
  EXPECT_NEAR(line.slopeUncertainty, 0.1 / std::sqrt(10.0), 1e-12);
  // chi-square = 10.7 with 3 degrees of freedom: Q(1.5, 5.35) = erfc(sqrt 5.35) + 2 sqrt(5.35 / pi) e^-5.35
  EXPECT_NEAR(line.chiSquare, 10.7, 1e-9);
  EXPECT_NEAR(line.goodnessOfFit, 0.01346379, 1e-7);

  StraightLine collinear;
  ASSERT_TRUE(fitToStraightLineWithCGFloatXValues(std::vector<double>{0, 1, 2}, std::vector<double>{1, 3, 5},
                                                  std::vector<double>{1, 1, 1}, true, collinear).has_value());
  // A chi-square of 0 gives Q(a, 0) = 1, a perfect fit.
  EXPECT_EQ(collinear.goodnessOfFit, 1.0);
}

TEST(StraightLineFit, DegenerateInput) {
  StraightLine line;
  ASSERT_TRUE(fitToStraightLineWithCGFloatXValues(std::vector<double>{0, 1}, std::vector<double>{1, 2}, {}, false, line)
                  .has_value());
  // Two points leave n - 2 = 0 degrees of freedom, so the scatter estimate is 0 / 0. The fit still
  // succeeds, and callers must expect NaN uncertainties.
  EXPECT_TRUE(std::isnan(line.abscissaUncertainty));
  EXPECT_TRUE(std::isnan(line.slopeUncertainty));
  EXPECT_FALSE(fitToStraightLineWithCGFloatXValues(std::vector<double>{1}, std::vector<double>{1}, {}, false, line)
                   .has_value());
  EXPECT_FALSE(fitToStraightLineWithCGFloatXValues(std::vector<double>{0, 1, 2}, std::vector<double>{1, 2}, {}, false,
                                                   line).has_value());
}

TEST(IncompleteGamma, AgreesWithClosedFormsAndRejectsBadArguments) {
  // Q(1, x) = e^-x; Q(0.5, x) = erfc(sqrt x).
  for (double x : {0.0, 0.3, 1.0, 2.5, 10.0}) {
    EXPECT_NEAR(*incompleteGammaComplement(1.0, x), std::exp(-x), 1e-7) << x;
    EXPECT_NEAR(*incompleteGammaComplement(0.5, x), std::erfc(std::sqrt(x)), 1e-7) << x;
  }
  struct Case {
    const char* what;
    double a, x;
    const char* message;
  };
  // The messages show which path was taken: x = 9500 lies below a + 1 and runs out of terms in the
  // series. A NaN is not below 0, so it passes the argument check and ends in the continued
  // fraction.
  const Case cases[] = {
      {"a = 0", 0.0, 1.0, "Invalid arguments in routine gammq"},
      {"x < 0", 1.0, -1.0, "Invalid arguments in routine gammq"},
      {"slow series", 10000.0, 9500.0, "a too large, ITMAX too small in routine gser"},
      {"NaN x", 1.0, std::nan(""), "a too large, ITMAX too small in gcf"},
  };
  for (const Case& c : cases) {
    auto q = incompleteGammaComplement(c.a, c.x);
    ASSERT_FALSE(q.has_value()) << c.what;
    EXPECT_TRUE(isRoutineError(q.error(), c.message)) << c.what << ": " << q.error().message();
  }
}

}  // namespace
}  // namespace tessivane
