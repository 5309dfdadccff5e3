// Tests of the start-parameter estimation, the fit runs and the peak-shape modelling.
#include <gtest/gtest.h>

#include <limits>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/peaks/PeakShapeFitContext.h"
#include "numerics/peaks/PeakShapeModelling.h"
#include "numerics/peaks/PeakShapeParameterEstimation.h"
#include "numerics/peaks/PeakTestSupport.h"

namespace tessivane {
namespace {

using testing::sampledPeak;
using testing::xOf;
using testing::yOf;

// The width function ignores its argument, so the peak width is the same wherever a test places
// its peak.
PeakShapeModellingSetting settingWithWidth(double width) {
  return {1.0 / 60.0, [width](double) { return width; }};
}

TEST(PeakShapeParameterEstimation, ShortWindowsAndSmoothing) {
  // Two points are too few to measure anything: the given maximum comes back as the center, the
  // rest stays 0 and the result is marked as not valid. No points at all are treated alike.
  const std::vector<double> x{1.0, 1.1}, y{5.0, 7.0};
  EXPECT_EQ(measurePeakShapeParameters(x, y, 1.05, 0.2), (ChromPeakModelParameters{1.05, 0, 0, 0, false}));
  EXPECT_EQ(measurePeakShapeParameters({}, {}, 1.0, 0.2), (ChromPeakModelParameters{1.0, 0, 0, 0, false}));

  // The third argument is the number of points used. The first and last of them are copied, inner
  // points become the mean of themselves and both neighbours, and the last inner point is averaged
  // with its successor alone. For a count of 4, the second value is (3 + 6 + 9) / 3 = 6 and the
  // third (9 + 12) / 2 = 10.5; for a count of 3, the second is already (6 + 9) / 2 = 7.5.
  const std::vector<double> x4{1, 2, 3, 4}, y4{3, 6, 9, 12};
  EXPECT_EQ(threePointSmoothedPoints(x4, y4, 3), (std::vector<XYPoint>{{1, 3}, {2, 7.5}, {3, 9}}));
  EXPECT_EQ(threePointSmoothedPoints(x4, y4, 4), (std::vector<XYPoint>{{1, 3}, {2, 6}, {3, 10.5}, {4, 12}}));

  // Three points in the window: the width measurements fail for lack of points.
  const std::vector<double> x3{1.0, 1.1, 1.2, 1.3, 5.0}, y3{1, 9, 2, 0, 0};
  const ChromPeakModelParameters three = measurePeakShapeParameters(x3, y3, 1.1, 0.05);
  EXPECT_TRUE(three.valid);
  EXPECT_DOUBLE_EQ(three.center, 1.1);
  EXPECT_DOUBLE_EQ(three.sigma, 0.1);
  // The smoothed height, not the raw 9: with three points the middle one is the last inner point,
  // so it becomes (9 + 2) / 2 = 5.5.
  EXPECT_DOUBLE_EQ(three.amplitude, 5.5);
}

TEST(PeakShapeParameterEstimation, SymmetricAndTailedPeaks) {
  // Parameters are listed as center, sigma, amplitude, tau and the valid flag.
  const std::vector<XYPoint> symmetric = sampledPeak({20, 0.1, 1e4, 0, true}, 18, 22, 0.01);
  const ChromPeakModelParameters gaussian = measurePeakShapeParameters(xOf(symmetric), yOf(symmetric), 20, 0.25);
  EXPECT_TRUE(gaussian.valid);
  EXPECT_NEAR(gaussian.center, 20.0, 0.01);
  EXPECT_NEAR(gaussian.sigma, 0.1, 0.02);
  // A symmetric peak need not measure as exactly 0, but its tau has to stay small beside sigma
  // 0.1.
  EXPECT_LT(gaussian.tau, 0.02);

  // The trace runs on to 24, more than 13 time constants behind the center, so the tail that
  // shifts the centroid is not cut off. The maximum is given as 20.2 because tailing moves it to
  // the right.
  const std::vector<XYPoint> tailed = sampledPeak({20, 0.1, 1e4, 0.3, true}, 18, 24, 0.01);
  const ChromPeakModelParameters emg = measurePeakShapeParameters(xOf(tailed), yOf(tailed), 20.2, 0.5);
  EXPECT_GT(emg.tau, 0.1) << "a centroid right of the apex gives a time constant";
  EXPECT_GT(emg.amplitude, 0.0);
}

// Appends its 50 times, 9.6 to 10.58, to x and returns the matching values; x has to be empty on
// entry for the two to have the same length.
std::vector<double> sampled(const ChromPeakModelParameters& truth, std::vector<double>& x) {
  std::vector<double> y;
  for (int i = 0; i < 50; ++i) {
    x.push_back(9.6 + i * 0.02);
    y.push_back(peakShapeValue(x.back(), truth));
  }
  return y;
}

TEST(PeakShapeFitContext, StandardDeviationsAreOnePercentAtLeastOne) {
  Expected<MarquardtFit> work = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
  ASSERT_TRUE(work.has_value());
  const std::vector<double> x{1, 2, 3, 4}, y{50, 100, 1000, std::numeric_limits<double>::quiet_NaN()};
  ASSERT_TRUE(PeakShapeFitContext::makePeakShapeFitContext(x, y, {}, &*work).has_value());
  // One percent of 50 is 0.5 and is raised to 1, 100 gives exactly 1 and 1000 gives 10. The NaN
  // also gets 1, so it does not turn its own weight into a NaN. The lower bound keeps small
  // intensities from being weighted without limit.
  EXPECT_EQ(work->yStandardDeviation, (std::vector<double>{1.0, 1.0, 10.0, 1.0}));
}

TEST(PeakShapeFitContext, AcceptsAConvergedRunAndRejectsALargeResidual) {
  const ChromPeakModelParameters truth{10, 0.1, 1000, 0.05, true};
  // The start is slightly off in each of the four coefficients, so the run has to move them all.
  const ChromPeakModelParameters start{10.02, 0.12, 900, 0.04, true};
  std::vector<double> x;
  std::vector<double> y = sampled(truth, x);
  Expected<PeakShapeFitContext> clean = PeakShapeFitContext::makePeakShapeFitContext(x, y, start, nullptr);
  ASSERT_TRUE(clean.has_value());
  // The order matters: the context is made from data and start values, then told which
  // coefficients may vary, then run, and finally evaluated.
  clean->setVariability({true, true, true, true});
  clean->runPeakShapeFit();
  const PeakShapeFitEvaluation fitted = clean->evaluatePeakShapeFit(start);
  EXPECT_TRUE(fitted.accepted);
  // Fewer steps than the maximum means the run ended by converging and not by exhausting its
  // steps.
  EXPECT_LT(clean->stepsMade(), PeakShapeFitContext::maximumSteps);
  EXPECT_NEAR(fitted.parameters.center, 10.0, 1e-4);
  EXPECT_NEAR(fitted.parameters.tau, 0.05, 1e-4);

  // The deviation is one percent of 3000, which is 30, and the model is far lower out there. Six
  // such points add about 6 * 100 * 100 = 60000 to the sum of squares, against 50 points in total.
  for (int i = 0; i < 6; ++i) y[i] = 3000.0;  // each about 100 of its standard deviations off
  Expected<PeakShapeFitContext> spoilt = PeakShapeFitContext::makePeakShapeFitContext(x, y, start, nullptr);
  ASSERT_TRUE(spoilt.has_value());
  spoilt->setVariability({true, true, true, true});
  spoilt->runPeakShapeFit();
  const PeakShapeFitEvaluation rejected = spoilt->evaluatePeakShapeFit(start);
  EXPECT_FALSE(rejected.accepted);
  // A rejected run answers with the start values it was given and valid set to false, not with the
  // coefficients where the run ended.
  EXPECT_EQ(rejected.parameters, (ChromPeakModelParameters{10.02, 0.12, 900, 0.04, false}));
  EXPECT_EQ(spoilt->coefficientsRecord(), (ChromPeakModelParameters{10.02, 0.12, 900, 0.04, false}))
      << "the start values are put back";
}

TEST(PeakShapeModelling, RecoversSyntheticPeaks) {
  struct Case {
    const char* what;
    ChromPeakModelParameters truth;
    double noise;
  };
  // A symmetric peak starts with tau 0, which holds it: a Gaussian whose amplitude is its height.
  const Case cases[] = {
      {"tailed peak", {20, 0.08, 5000, 0.1, true}, 0.0},
      {"tailed peak on noise", {20, 0.08, 5000, 0.1, true}, 2.0},
      {"Gaussian peak on noise", {30, 0.1, 20000, 0.0, true}, 5.0},
  };
  // One set of work objects serves all three cases, so a later case begins with whatever the one
  // before left in them.
  Expected<MarquardtFit> work = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
  ASSERT_TRUE(work.has_value());
  for (const Case& c : cases) {
    // The window reaches further to the right of the center than to the left, to take in the tail.
    const std::vector<XYPoint> points =
        sampledPeak(c.truth, c.truth.center - 1.0, c.truth.center + 1.5, 1.0 / 60.0, 0.0, c.noise);
    Expected<ChromPeakModelParameters> modelled =
        executePeakShapeModelling(xOf(points), yOf(points), settingWithWidth(0.3), &*work);
    ASSERT_TRUE(modelled.has_value()) << c.what << ": " << modelled.error().message();
    EXPECT_TRUE(modelled->valid) << c.what;
    EXPECT_NEAR(modelled->center, c.truth.center, 0.01) << c.what;
    EXPECT_NEAR(modelled->sigma, c.truth.sigma, 0.01) << c.what;
    EXPECT_NEAR(modelled->tau, c.truth.tau, 0.01) << c.what;
    // The amplitude is compared relative to its size, two percent, because it is an area of 5000
    // in the tailed cases and a height of 20000 in the Gaussian one.
    EXPECT_NEAR(modelled->amplitude, c.truth.amplitude, 0.02 * c.truth.amplitude) << c.what;
  }
}

TEST(PeakShapeModelling, SameAnswerWithAndWithoutWorkObjects) {
  const std::vector<XYPoint> points = sampledPeak({5, 0.06, 800, 0.05, true}, 4, 6.5, 1.0 / 60.0, 0.0, 1.0, 3);
  Expected<MarquardtFit> work = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
  ASSERT_TRUE(work.has_value());
  Expected<ChromPeakModelParameters> withWork =
      executePeakShapeModelling(xOf(points), yOf(points), settingWithWidth(0.3), &*work);
  Expected<ChromPeakModelParameters> own =
      executePeakShapeModelling(xOf(points), yOf(points), settingWithWidth(0.3), nullptr);
  ASSERT_TRUE(withWork.has_value());
  ASSERT_TRUE(own.has_value());
  // Exact equality is intended: passing work objects saves allocations and must not change a
  // single digit of the result.
  EXPECT_EQ(*withWork, *own);
}

TEST(PeakShapeModelling, FailuresAndFallbacks) {
  // Two points are below the minimum, while the three points at the end of this test are let
  // through.
  const std::vector<double> two{1.0, 2.0};
  Expected<ChromPeakModelParameters> tooFew = executePeakShapeModelling(two, two, settingWithWidth(0.2), nullptr);
  ASSERT_FALSE(tooFew.has_value());
  EXPECT_TRUE(tooFew.error().is("Tessivane_Error", 92));
  EXPECT_EQ(tooFew.error().message(),
            "Error in peak shape modelling. The data contains too few points to allow modelling.");

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Ten points are enough for the count check, so the failure has to come from the intensities. It
  // is reported under the same code as too few points.
  const std::vector<double> x{1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9}, nanY(10, nan);
  Expected<ChromPeakModelParameters> notNumbers = executePeakShapeModelling(x, nanY, settingWithWidth(0.2), nullptr);
  ASSERT_FALSE(notNumbers.has_value()) << "start values that are not numbers";
  EXPECT_TRUE(notNumbers.error().is("Tessivane_Error", 92));

  // Flat data: nothing to fit, but an answer (the start values or a plain Gaussian).
  std::vector<double> flatX, flatY(40, 250.0);
  for (int i = 0; i < 40; ++i) flatX.push_back(3.0 + i / 60.0);
  Expected<ChromPeakModelParameters> flat = executePeakShapeModelling(flatX, flatY, settingWithWidth(0.2), nullptr);
  ASSERT_TRUE(flat.has_value()) << flat.error().description();
  // The valid flag is left open here, since either kind of answer is permitted; what matters is
  // that no NaN or infinity gets out.
  EXPECT_TRUE(std::isfinite(flat->center) && std::isfinite(flat->amplitude));

  // Three points: no fit run can be accepted; a start tau of 0 is answered as it is.
  const std::vector<double> x3{1.0, 1.1, 1.2}, y3{2, 9, 2};
  Expected<ChromPeakModelParameters> three = executePeakShapeModelling(x3, y3, settingWithWidth(0.2), nullptr);
  ASSERT_TRUE(three.has_value());
  // The call succeeds, yet the flag tells the caller that the values are start values and not a
  // fit, so both have to be looked at.
  EXPECT_FALSE(three->valid);
  EXPECT_EQ(three->tau, 0.0);
}

TEST(PeakShapeModelling, ModelEntryLogsFailuresAsNoParameters) {
  const ChromatogramPeakModel model(nullptr, "c", {});
  const std::vector<double> two{1.0, 2.0};
  // The same input that gives an error in the test above gives an empty optional here; the caller
  // of this entry sees no reason for the failure.
  EXPECT_FALSE(model.modelPeakShapeForXValuesAndYValuesWithFixedPeakMaxWorkObjects(two, two, std::nullopt, nullptr));
  const std::vector<XYPoint> points = sampledPeak({5, 0.06, 800, 0.05, true}, 4, 6.5, 1.0 / 60.0);
  const auto unfixed = model.modelPeakShapeForXValuesAndYValuesWithFixedPeakMaxWorkObjects(xOf(points), yOf(points),
                                                                                           std::nullopt, nullptr);
  // The fixed maximum at 5.2 is well away from the center 5, more than three sigma, so it would
  // show in the result if it had any influence.
  const auto fixed = model.modelPeakShapeForXValuesAndYValuesWithFixedPeakMaxWorkObjects(xOf(points), yOf(points),
                                                                                         XYPoint{5.2, 100}, nullptr);
  ASSERT_TRUE(unfixed.has_value());
  EXPECT_EQ(unfixed, fixed) << "the fixed maximum is not used";
}

}  // namespace
}  // namespace tessivane
