// Tests of the exponentially modified Gaussian, its range penalties and its partial derivatives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "numerics/peaks/ChromatographicPeakFunction.h"
#include "numerics/peaks/PeakTestSupport.h"

namespace tessivane {
namespace {

using testing::peak;

// The order of peak's arguments shows in the cases: center, sigma, amplitude, tau. The second case
// gives a negative center and a negative sigma with tau 0 and still expects a plain Gaussian,
// while the same signs with tau 0.1 expect the penalty, so the range checks belong to the modified
// form. A sigma of 0 has to give 0.0 in both forms, even at the center, where the exponent would
// be 0/0.
TEST(ChromatographicPeakFunction, ValuesAndPenaltiesAtTheEdgesOfTheRanges) {
  struct Case {
    const char* what;
    ChromPeakModelParameters parameters;
    double x;
    double expected;
  };
  // A Gaussian of height 2, read one sigma from its center: 2 * exp(-0.5) is about 1.213. The
  // first case reads it at 10 + 0.1, the second at -1 - 0.1.
  const double gaussianAtOneSigma = 2.0 * std::exp(-0.5);
  const Case cases[] = {
      {"tau 1e-8 is a plain Gaussian of height A", peak(10, 0.1, 2, 1e-8), 10.1, gaussianAtOneSigma},
      {"plain Gaussian without range checks", peak(-1, -0.1, 2, 0), -1.1, gaussianAtOneSigma},
      {"tau above 2", peak(10, 0.1, 1, 2.0000001), 3.0, peakFunctionPenalty},
      {"negative sigma", peak(10, -0.1, 1, 0.1), 10.0, peakFunctionPenalty},
      {"sigma above 5", peak(10, 5.0001, 1, 0.1), 10.0, peakFunctionPenalty},
      {"negative center", peak(-1, 0.1, 1, 0.1), 50.0, peakFunctionPenalty},
      {"sigma 0, plain Gaussian", peak(10, 0, 1, 0), 10.0, 0.0},
      {"sigma 0, modified", peak(10, 0, 1, 0.1), 10.0, 0.0},
      {"far tail below the smallest normal number", peak(10, 0.1, 1, 0.01), 30.0, 0.0},
  };
  // The tolerance is absolute up to an expected value of 1 and relative above it, so a large
  // penalty value is not held to an absolute 1e-12.
  for (const Case& c : cases)
    EXPECT_NEAR(peakShapeValue(c.x, c.parameters), c.expected, 1e-12 * std::max(1.0, c.expected)) << c.what;
}

TEST(ChromatographicPeakFunction, ModifiedPeakAtTheLimitsOfItsRangesAndItsKnownValue) {
  EXPECT_NEAR(peakShapeValue(10.0, peak(10, 0.1, 1, 0.01)), 4.2274, 5e-5);
  // The upper limits are inclusive: sigma 5.0 and tau 2.0 still yield a peak value here, while
  // 5.0001 and 2.0000001 give the penalty in the test above.
  const double atLimits = peakShapeValue(12.0, peak(10, 5.0, 1, 2.0));
  EXPECT_GT(atLimits, 0.0);
  EXPECT_LT(atLimits, 1.0);
}

TEST(ChromatographicPeakFunction, ModifiedPeakHasTheAmplitudeAsItsArea) {
  const ChromPeakModelParameters tailed = peak(10, 0.1, 250, 0.2);
  double area = 0.0;
  // A plain sum over 14000 steps stands in for the integral. The bounds leave next to nothing
  // outside: 8.0 is 20 sigma before the center, and 15.0 is 25 time constants after it.
  for (double x = 8.0; x < 15.0; x += 0.0005) area += peakShapeValue(x, tailed) * 0.0005;
  EXPECT_NEAR(area, 250.0, 0.5);  // the erfc approximation is good to about 1e-5 relative
}

// Adapts the pointer interface to arrays. Coefficients and derivatives count from 1, so slot 0 of
// the input is a filler, and slot 0 of the result is free to carry the function value itself.
std::array<double, 5> fitFunction(double x, const std::array<double, 5>& a) {
  std::array<double, 5> dyda{};
  double y = 0.0;
  chromatographicPeakFitFunction(x, a.data(), &y, dyda.data(), 4);
  dyda[0] = y;
  return dyda;
}

TEST(ChromatographicPeakFunction, DerivativesAgreeWithCentralDifferences) {
  const std::array<double, 5> a{0.0, 0.05, 0.08, 10.0, 1000.0};  // tau, sigma, center, amplitude
  // The three times cover the rising flank, the region near the top and the tail.
  for (double x : {9.9, 10.05, 10.3}) {
    const std::array<double, 5> analytic = fitFunction(x, a);
    for (int k = 1; k <= 4; ++k) {
      // The step scales with the coefficient, 5e-8 for tau 0.05 and 1e-3 for amplitude 1000, and
      // the floor of 1e-3 keeps it from becoming 0 for a coefficient of 0.
      const double h = 1e-6 * std::max(std::fabs(a[k]), 1e-3);
      std::array<double, 5> up = a, down = a;
      up[k] += h;
      down[k] -= h;
      const double numeric = (fitFunction(x, up)[0] - fitFunction(x, down)[0]) / (2.0 * h);
      EXPECT_NEAR(analytic[k], numeric, 1e-6 * std::max(std::fabs(numeric), 1.0)) << "x " << x << ", coefficient " << k;
    }
  }
}

TEST(ChromatographicPeakFunction, FitFunctionInTheGaussianAndPenaltyCases) {
  // A marker that no computation here would produce, so an output that was not written can be told
  // from one set to 0.
  const double untouched = -123.0;
  std::array<double, 5> dyda{untouched, untouched, untouched, untouched, untouched};
  double y = untouched;
  const std::array<double, 5> gaussian{0.0, 0.0, 0.1, 10.0, 3.0};
  chromatographicPeakFitFunction(10.05, gaussian.data(), &y, dyda.data(), 3);
  EXPECT_EQ(y, untouched) << "a coefficient count other than 4 writes nothing";
  EXPECT_EQ(dyda[1], untouched);

  chromatographicPeakFitFunction(10.05, gaussian.data(), &y, dyda.data(), 4);
  // The point lies half a sigma from the center, so the exponent is -0.5 * 0.5 * 0.5 = -0.125.
  // With tau 0 the amplitude is a factor in front, and its value 3 drops out of the derivative.
  EXPECT_NEAR(dyda[4], std::exp(-0.125), 1e-12) << "by A: the unit Gaussian";
  EXPECT_EQ(dyda[1], 0.0) << "by tau";

  const std::array<double, 5> negativeCenter{0.0, 0.1, 0.1, -1.0, 1.0};
  chromatographicPeakFitFunction(0.5, negativeCenter.data(), &y, dyda.data(), 4);
  // The derivative is negative because the penalty has to fall as the center moves up towards the
  // permitted range; the opposite sign would lead a fit further out.
  EXPECT_EQ(dyda[3], -peakFunctionPenalty);
  EXPECT_EQ(y, peakFunctionPenalty);

  const std::array<double, 5> zeroWidth{0.0, 0.1, 0.0, 1.0, 1.0};
  // The time equals the center and sigma is 0, so both the distance and the width vanish. A NaN or
  // an infinity here would spread through the fit's matrix.
  chromatographicPeakFitFunction(1.0, zeroWidth.data(), &y, dyda.data(), 4);
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(std::isfinite(dyda[k])) << "coefficient " << k << " at sigma 0";
}

}  // namespace
}  // namespace tessivane
