// Tests of the Levenberg-Marquardt step and the Gauss-Jordan solver behind it.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/LinearSolvers.h"
#include "numerics/MarquardtFit.h"
#include "numerics/NumericTestSupport.h"

namespace tessivane {
namespace {

// Noise-free samples of 5 exp(-((x - 2) / 0.5)^2) on [0, 4] with unit standard deviations.
MarquardtFit gaussianFit(std::vector<double> start, std::vector<std::int64_t> fitted) {
  auto fit = MarquardtFit::allocate(3);
  // ASSERT_TRUE returns without a value and cannot be used in a function that returns a fit, so
  // this is an EXPECT.
  EXPECT_TRUE(fit.has_value());
  for (int i = 0; i <= 40; ++i) {
    const double x = 0.1 * i;
    fit->xValues.push_back(x);
    fit->yValues.push_back(5.0 * std::exp(-std::pow((x - 2.0) / 0.5, 2)));
    fit->yStandardDeviation.push_back(1.0);
  }
  fit->fitCoefficients = std::move(start);
  fit->coefficientVariability = std::move(fitted);
  // A negative lambda asks the next step to initialise the fit from the start values set above.
  fit->lambda = -1.0;
  return std::move(*fit);
}

void runSteps(MarquardtFit& fit, int steps) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the test's later
  // checks still run.
  for (int i = 0; i < steps; ++i) ASSERT_TRUE(fitDataToFunction(fit, sumOfGaussians).has_value()) << i;
}

TEST(MarquardtFit, ConvergesOnAGaussian) {
  MarquardtFit fit = gaussianFit({4, 2.2, 0.6}, {1, 1, 1});
  runSteps(fit, 30);
  EXPECT_LT(fit.chiSquare, 1e-12);
  EXPECT_NEAR(fit.fitCoefficients[0], 5.0, 1e-6);
  EXPECT_NEAR(fit.fitCoefficients[1], 2.0, 1e-6);
  // The width enters the model only as a square, so the fit may end at 0.5 or at -0.5.
  EXPECT_NEAR(std::fabs(fit.fitCoefficients[2]), 0.5, 1e-6);

  // Lambda 0 marks the closing call, which fills the covariance from the converged fit. It has to
  // come after the iterating steps.
  fit.lambda = 0.0;
  runSteps(fit, 1);
  // The covariance is indexed from 1, whereas fitCoefficients is indexed from 0: covariance(1, 1)
  // belongs to fitCoefficients[0].
  for (int k = 1; k <= 3; ++k) EXPECT_GT(fit.covariance(k, k), 0.0) << k;
  EXPECT_DOUBLE_EQ(fit.covariance(1, 2), fit.covariance(2, 1));
}

TEST(MarquardtFit, LambdaFallsOnAcceptedAndRisesOnRejectedTrials) {
  MarquardtFit accepted = gaussianFit({4, 2.2, 0.6}, {1, 1, 1});
  runSteps(accepted, 1);
  // Initialising sets lambda to 0.001, and an accepted trial divides it by ten.
  EXPECT_DOUBLE_EQ(accepted.lambda, 0.0001);

  // Starting at the exact solution no trial can improve on chi-square = 0.
  MarquardtFit rejected = gaussianFit({5, 2, 0.5}, {1, 1, 1});
  runSteps(rejected, 1);
  // A rejected trial multiplies the initial 0.001 by ten, which shortens the next step.
  EXPECT_DOUBLE_EQ(rejected.lambda, 0.01);
  // After a rejection chiSquare has to be put back to the best value, not left at that of the
  // failed trial.
  EXPECT_EQ(rejected.chiSquare, rejected.bestChiSquare);
}

TEST(MarquardtFit, HeldCoefficientStaysAndGetsZeroVariance) {
  // The flag 0 holds the centre at its start value. It starts at the true 2.0, so the other two
  // coefficients can still reach an exact fit.
  MarquardtFit fit = gaussianFit({4, 2.0, 0.6}, {1, 0, 1});
  runSteps(fit, 30);
  // Exact equality is intended: a held coefficient must not pass through any arithmetic that
  // changes it.
  EXPECT_EQ(fit.fitCoefficients[1], 2.0);
  EXPECT_NEAR(fit.fitCoefficients[0], 5.0, 1e-6);
  fit.lambda = 0.0;
  runSteps(fit, 1);
  for (int k = 1; k <= 3; ++k) {
    // The closing call spreads the covariance of the two fitted coefficients over all three,
    // leaving the row and column of the held one at zero.
    EXPECT_EQ(fit.covariance(2, k), 0.0);
    EXPECT_EQ(fit.covariance(k, 2), 0.0);
  }
  EXPECT_GT(fit.covariance(1, 1), 0.0);
  EXPECT_GT(fit.covariance(3, 3), 0.0);
}

TEST(SumOfGaussians, EvaluatesWholeTriplesOnly) {
  // 1-based arrays of exactly na + 1 slots: a partial triple must not be read or written.
  const std::vector<double> a{0, 2, 1, 0.5, 7};
  // The -1 marks slots that have not been written, so the check of dyda[4] can see a stray write.
  std::vector<double> dyda(5, -1.0);
  double y = 0.0;
  // With centre 1 and width 0.5, x = 1.25 gives t = 0.5 and the exponential exp(-0.25). The fourth
  // coefficient, 7, would start a second triple and must not add to y.
  sumOfGaussians(1.25, a.data(), &y, dyda.data(), 4);
  const double e = std::exp(-0.25);
  EXPECT_DOUBLE_EQ(y, 2 * e);
  EXPECT_DOUBLE_EQ(dyda[1], e);
  EXPECT_DOUBLE_EQ(dyda[2], 2 * 2 * e * 0.5 / 0.5);
  // The derivative by the width carries t squared, 0.25, where the one by the centre carries t =
  // 0.5.
  EXPECT_DOUBLE_EQ(dyda[3], 2 * 2 * e * 0.25 / 0.5);
  EXPECT_EQ(dyda[4], -1.0);

  const std::vector<double> shortA{0, 2, 1};
  std::vector<double> shortD(3, -1.0);
  // Two coefficients make no whole triple, so the sum is empty. y still holds the value of the
  // previous call, and the check for 0 shows that it is reset.
  sumOfGaussians(1.0, shortA.data(), &y, shortD.data(), 2);
  EXPECT_EQ(y, 0.0);
}

// A model whose second coefficient has no effect: its curvature column is zero.
void modelIgnoringSecondCoefficient(double x, const double* a, double* y, double* dyda, std::int64_t) {
  *y = a[1] * x;
  dyda[1] = x;
  // A zero derivative at each x makes row and column 2 of the curvature matrix zero, and scaling
  // its diagonal by lambda cannot lift a zero.
  dyda[2] = 0.0;
}

TEST(MarquardtFit, SingularCurvatureIsAnErrorThatKeepsTheState) {
  auto fit = MarquardtFit::allocate(2);
  ASSERT_TRUE(fit.has_value());
  fit->xValues = {1, 2, 3};
  fit->yValues = {2, 4, 6};
  fit->yStandardDeviation = {1, 1, 1};
  fit->fitCoefficients = {1, 1};
  fit->coefficientVariability = {1, 1};
  auto result = fitDataToFunction(*fit, modelIgnoringSecondCoefficient);
  ASSERT_FALSE(result.has_value());
  // Only the start is compared, because the text goes on with the entries of the matrix.
  EXPECT_TRUE(result.error().message().starts_with(
      "Numerical Recipes run-time error...\t\tgaussj: Singular Matrix a , dimension: 2\n"))
      << result.error().message();
  // The coefficients may be replaced only after a solved step, so a failed one leaves the start
  // values in place.
  EXPECT_EQ(fit->fitCoefficients, (std::vector<double>{1, 1}));
}

TEST(MarquardtFit, InconsistentStorageIsAnError) {
  struct Case {
    const char* what;
    void (*damage)(MarquardtFit&);
  };
  // Each entry breaks one agreement between array lengths and allocated storage. The last pairs
  // one coefficient with one flag, so those two agree and only the storage is absent.
  const Case cases[] = {
      {"more coefficients than storage", [](MarquardtFit& f) { f.fitCoefficients.push_back(1); }},
      {"no coefficients", [](MarquardtFit& f) { f.fitCoefficients.clear(); }},
      {"too few flags", [](MarquardtFit& f) { f.coefficientVariability.pop_back(); }},
      {"short y", [](MarquardtFit& f) { f.yValues.pop_back(); }},
      {"short sigma", [](MarquardtFit& f) { f.yStandardDeviation.clear(); }},
      {"never allocated", [](MarquardtFit& f) { f = MarquardtFit{}; f.fitCoefficients = {1}; f.coefficientVariability = {1}; }},
  };
  for (const Case& c : cases) {
    // A new fit for each case keeps one damage from carrying over into the next.
    MarquardtFit fit = gaussianFit({4, 2.2, 0.6}, {1, 1, 1});
    c.damage(fit);
    auto result = fitDataToFunction(fit, sumOfGaussians);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error().domain(), "Numerical_Recipes_Error") << c.what;
  }
}

// A shape model: amplitude times a Gaussian whose centre and width come from the peak model.
void shapeModel(double x, const double* a, double* y, double* dyda, std::int64_t, PeakModel peak) {
  const double t = (x - peak.centerX) / peak.width;
  // The model is linear in a[1], so its derivative is the bare Gaussian, which also serves to
  // compute y.
  dyda[1] = std::exp(-t * t);
  *y = a[1] * dyda[1];
}

TEST(MarquardtFit, ShapeStepPassesThePeakModel) {
  auto fit = MarquardtFit::allocate(1);
  ASSERT_TRUE(fit.has_value());
  // The peak model fixes centre and width, leaving the amplitude as the only fitted coefficient.
  PeakModel peak;
  peak.centerX = 1.0;
  peak.width = 0.5;
  for (int i = 0; i <= 20; ++i) {
    const double x = 0.1 * i;
    fit->xValues.push_back(x);
    fit->yValues.push_back(3.0 * std::exp(-std::pow((x - 1.0) / 0.5, 2)));
    fit->yStandardDeviation.push_back(1.0);
  }
  fit->fitCoefficients = {1.0};
  fit->coefficientVariability = {1};
  // Lambda is left as allocate set it, so these steps rely on that value to start the fit.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(fitDataToShape(*fit, shapeModel, peak).has_value());
  EXPECT_NEAR(fit->fitCoefficients[0], 3.0, 1e-9);
}

TEST(GaussJordan, InvertsAndSolvesWithPivoting) {
  auto a = NumericMatrix::allocate(1, 3, 1, 3);
  auto b = NumericMatrix::allocate(1, 3, 1, 1);
  ASSERT_TRUE(a && b);
  // The zero at the top left forces a row or column exchange; dividing by it would spoil the
  // result.
  const double values[3][3] = {{0, 2, 1}, {1, 1, 0}, {3, 0, 1}};  // zero in the first pivot position
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) (*a)(r + 1, c + 1) = values[r][c];
  (*b)(1, 1) = 5;  // x = (1, 2, 1)
  (*b)(2, 1) = 3;
  (*b)(3, 1) = 4;
  // Both arguments are overwritten: a becomes its inverse and b the solution.
  ASSERT_TRUE(gaussj(*a, 3, *b).has_value());
  EXPECT_NEAR((*b)(1, 1), 1.0, 1e-12);
  EXPECT_NEAR((*b)(2, 1), 2.0, 1e-12);
  EXPECT_NEAR((*b)(3, 1), 1.0, 1e-12);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double product = 0.0;
      // The inverse is multiplied with the untouched input values, since a no longer holds them.
      // Indices shift by one between the two.
      for (int k = 0; k < 3; ++k) product += values[r][k] * (*a)(k + 1, c + 1);
      EXPECT_NEAR(product, r == c ? 1.0 : 0.0, 1e-12) << r << c;
    }
}

// The first pass reduces column 1 (pivot 2); the second finds only zeros in column 2.
TEST(GaussJordan, ZeroColumnNamesTheMatrix) {
  auto a = NumericMatrix::allocate(1, 2, 1, 2);
  auto b = NumericMatrix::allocate(1, 2, 1, 1);
  ASSERT_TRUE(a && b);
  (*a)(1, 1) = 2;
  (*a)(2, 1) = 1;
  // Row 1 becomes 1/2, 0 after division by the pivot 2, and row 2 becomes 0 - 1 * 0.5 = -0.5, 0.
  // The message therefore shows the half-reduced matrix and not the one passed in.
  auto result = gaussj(*a, 2, *b);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(),
            "Numerical Recipes run-time error...\t\tgaussj: Singular Matrix a , dimension: 2\n"
            "a11: 0.500000,a12: 0.000000,\na21: -0.500000,a22: 0.000000,\n\n");
}

TEST(LUDecomposition, SolvesAndRejectsAZeroRow) {
  // The entries are given row by row and form the same system as in the Gauss-Jordan test, again
  // with a zero in the first pivot position.
  auto lu = decomposeLU({0, 2, 1, 1, 1, 0, 3, 0, 1}, 3);
  ASSERT_TRUE(lu.has_value());
  std::vector<double> b{5, 3, 4};
  // b goes in with its rows in the original order; the decomposition has to carry any row
  // exchanges itself. The solution replaces b.
  solveLU(*lu, b);
  EXPECT_NEAR(b[0], 1.0, 1e-12);
  EXPECT_NEAR(b[1], 2.0, 1e-12);
  EXPECT_NEAR(b[2], 1.0, 1e-12);
  // The second row is all zero, which decomposeLU reports before any solving can start.
  auto singular = decomposeLU({1, 2, 0, 0}, 2);
  ASSERT_FALSE(singular.has_value());
  EXPECT_TRUE(isRoutineError(singular.error(), "Singular matrix in routine ludcmp"));
}

}  // namespace
}  // namespace tessivane
