// PeakFitTest - the model peak fit with reused work objects, its fallbacks and errors, the Gauss
// width fit and fits on several threads with one shared model.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumModelErrors.h"

namespace tessivane {
namespace {

// Fits the model's own peak shape to synthetic peaks and checks the height, background and shift
// that come back. The peaks are computed from the same model on its 0.005 grid, so the true values
// are known. Most tests go through one helper that passes the points both as the data to fit and
// as the grid data. Work objects can be passed in and reused from fit to fit, or left out with a
// null pointer. The model is const throughout, which lets several threads share it while each has
// work objects of its own.
SpectrumModel fineGridModel() {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  model.setXAxisModelCoefficients({300.0, 0.005});
  return model;
}

// The model peak of the model itself at maximumX, on the grid around it.
std::vector<XYPoint> modelPeakPoints(const SpectrumModel& model, double maximumX, double height, double background) {
  const double width = model.peakWidthAtX(maximumX);
  const EigenPeakSamples eigenPeak = model.eigenPeakSamples();
  std::vector<XYPoint> points;
  const std::uint64_t center = model.indexForX(maximumX);
  // Sixty-one points reach 0.15 to either side. At width 0.1 the eigen peak ends 0.13 from its
  // maximum, so the outermost points hold pure background.
  for (std::uint64_t i = center - 30; i <= center + 30; ++i) {
    const double x = model.xForIndex(static_cast<std::int64_t>(i));
    points.push_back({x, background + height * modelPeakIntensity(eigenPeak, maximumX, width, x)});
  }
  return points;
}

// The background is kept beside the fit because the fit hands it back through its argument, not in
// its result.
struct FitOutcome {
  Expected<PeakShapeFit> fit;
  std::optional<double> background;
};

FitOutcome fitPeak(const SpectrumModel& model, const std::vector<XYPoint>& points, FitWorkObjects* workObjects,
                   std::optional<double> background = std::nullopt) {
  // The parameter background is the helper's own copy and the fit may change it, so it goes into
  // the outcome after the call.
  Expected<PeakShapeFit> fit =
      model.peakShapeFittedToData(points, points, IndexRange{0, points.size()}, background, workObjects);
  return {std::move(fit), background};
}

TEST(PeakFitTest, RecoversIntensityBackgroundAndShiftWithReusedWorkObjects) {
  const SpectrumModel model = fineGridModel();
  // One set serves three peaks of very different height, so values left over from one fit would
  // disturb the next.
  Expected<FitWorkObjects> workObjects =
      FitWorkObjects::allocateForFittingFunction(FittingFunction::peakShapeFitFunction);
  ASSERT_TRUE(workObjects);
  struct Case {
    double maximumX, height, background, offset;
  };
  for (const Case c :
       {Case{500.0, 5000.0, 40.0, 0.004}, Case{734.2, 120.0, 3.0, -0.006}, Case{1200.0, 1e6, 500.0, 0.0}}) {
    // The data peak lies a little beside the highest grid point the fit starts from.
    std::vector<XYPoint> points = modelPeakPoints(model, c.maximumX + c.offset, c.height, c.background);
    const FitOutcome outcome = fitPeak(model, points, &*workObjects);
    ASSERT_TRUE(outcome.fit) << outcome.fit.error().description();
    EXPECT_NEAR(outcome.fit->modeledIntensityValue, c.height, 0.01 * c.height) << c.maximumX;
    // The tolerance is relative to the height, not to the background: for the peak of height 120
    // the background 3 may be off by 1.2.
    EXPECT_NEAR(*outcome.background, c.background, 0.01 * c.height) << c.maximumX;
    ASSERT_EQ(outcome.fit->modeledPeakData.size(), points.size());
    for (std::size_t i = 0; i < points.size(); i += 7)
      EXPECT_NEAR(outcome.fit->modeledPeakData[i].y, points[i].y, 0.01 * c.height) << c.maximumX;
  }
  // The work objects still hold room for the 61 points after the fits.
  EXPECT_GE(workObjects->peakShapeData.size(), 61u);
}

TEST(PeakFitTest, LowBackgroundIsAnsweredAsOneAndFixedBackgroundStays) {
  const SpectrumModel model = fineGridModel();
  const std::vector<XYPoint> points = modelPeakPoints(model, 600.0, 800.0, 0.0);
  // The data has no background at all and the fit starts from 0.2, yet the answer is 1.
  const FitOutcome outcome = fitPeak(model, points, nullptr, 0.2);
  ASSERT_TRUE(outcome.fit);
  EXPECT_EQ(*outcome.background, 1.0);

  Expected<FitWorkObjects> workObjects = FitWorkObjects::allocateWithNumberOfFunctionCoefficients(3);
  ASSERT_TRUE(workObjects);
  // With the background fixed, the fit has to keep the given 20 although the data sits on 50.
  workObjects->fixBackground = true;
  const std::vector<XYPoint> raised = modelPeakPoints(model, 600.0, 800.0, 50.0);
  const FitOutcome fixed = fitPeak(model, raised, &*workObjects, 20.0);
  ASSERT_TRUE(fixed.fit);
  EXPECT_FLOAT_EQ(*fixed.background, 20.0f);
}

TEST(PeakFitTest, ARunawayShiftIsRefittedWithTheShiftHeld) {
  const SpectrumModel model = fineGridModel();
  // A spike half a width beside the peak becomes the highest point the fit centres on, so the
  // shift runs beyond a quarter of the width and the fit is redone with the shift held at 0.
  std::vector<XYPoint> points = modelPeakPoints(model, 600.05, 1000.0, 10.0);
  // The difference of two grid indexes is the position in points: the list starts at 30 grid steps
  // below 600.05, so 600.0 is entry 20.
  const std::size_t spike = model.indexForX(600.0) - model.indexForX(points.front().x);
  points[spike].y = 1500.0;
  const FitOutcome outcome = fitPeak(model, points, nullptr);
  ASSERT_TRUE(outcome.fit) << outcome.fit.error().description();
  // Exactly 0, since the second fit does not vary the shift.
  EXPECT_EQ(outcome.fit->modeledXShift, 0.0f);
  EXPECT_GT(outcome.fit->modeledIntensityValue, 0.0f);
}

TEST(PeakFitTest, ErrorsWithoutEigenPeakAndWithoutIntensity) {
  std::optional<double> background;
  const std::vector<XYPoint> zeros(20, XYPoint{500.0, 0.0});
  const Expected<PeakShapeFit> noShape =
      SpectrumModel().peakShapeFittedToData(zeros, zeros, {0, 20}, background, nullptr);
  ASSERT_FALSE(noShape);
  EXPECT_TRUE(noShape.error().is("Tessivane_Error", 180));
  EXPECT_EQ(noShape.error().message(), "No mass spectrum peak description found");

  const SpectrumModel model = fineGridModel();
  // Points without intensity and no points at all end in the same error.
  for (const std::vector<XYPoint>& data : {zeros, std::vector<XYPoint>{}}) {
    const Expected<PeakShapeFit> empty = model.peakShapeFittedToData(data, zeros, {0, 20}, background, nullptr);
    ASSERT_FALSE(empty);
    EXPECT_TRUE(empty.error().is("Tessivane_Error", 92));
  }
  // The failed fits have left the background unset.
  EXPECT_FALSE(background);
  // One point cannot carry three coefficients: the passes end in a singular matrix.
  const std::vector<XYPoint> single{{500.0, 0.0}, {500.005, 40.0}, {500.01, 0.0}};
  EXPECT_FALSE(model.peakShapeFittedToData(single, single, {0, 3}, background, nullptr));
  // A grid range beyond the grid data is clipped.
  const std::vector<XYPoint> points = modelPeakPoints(model, 500.0, 100.0, 5.0);
  const Expected<PeakShapeFit> clipped = model.peakShapeFittedToData(points, points, {50, 100}, background, nullptr);
  ASSERT_TRUE(clipped);
  // The range asks for 100 points from entry 50, but 61 exist, so 11 remain.
  EXPECT_EQ(clipped->modeledPeakData.size(), points.size() - 50);
}

TEST(PeakFitTest, WorkObjectsNeedAtLeastOneCoefficient) {
  const Expected<FitWorkObjects> none = FitWorkObjects::allocateWithNumberOfFunctionCoefficients(0);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().is("Tessivane_Error", 92));
  const Expected<FitWorkObjects> three = FitWorkObjects::allocateWithNumberOfFunctionCoefficients(3);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->fit.fitCoefficients.size(), 3u);
  // Looking up a name that is not known gives an empty answer, not an error.
  EXPECT_EQ(fittingFunctionNamed("isotopeShapeFitFunction"), FittingFunction::isotopeShapeFitFunction);
  EXPECT_FALSE(fittingFunctionNamed("chromatographicPeakFitFunction"));
}

TEST(PeakFitTest, GaussFitAnswersTheWidthAtOneTwentiethOfTheHeight) {
  std::vector<double> x, y;
  for (int i = -40; i <= 40; ++i) {
    x.push_back(500.0 + 0.05 * i);
    y.push_back(200.0 * std::exp(-std::pow((x.back() - 500.1) / 1.0, 2)));
  }
  // The values passed in, 500.0, 190.0 and 1.5, are off the curve's real centre 500.1, height 200
  // and width 1.0, so the fit has to move to find them.
  const std::optional<float> width = SpectrumModel::peakFitAgainstGaussCurve(x, y, 500.0, 190.0, 1.5);
  ASSERT_TRUE(width);
  // The curve exp(-d * d) falls to 1/20 at d = sqrt(ln 20), about 1.7308, and twice that is the
  // full width.
  EXPECT_NEAR(*width, 3.4616368f, 1e-4);
  EXPECT_FALSE(SpectrumModel::peakFitAgainstGaussCurve({{1.0, 2.0}}, {{1.0, 2.0}}, 1.0, 2.0, 1.0));
}

TEST(PeakFitTest, BoxSmoothingKeepsTheXValues) {
  const std::vector<XYPoint> points{{1, 0}, {2, 3}, {3, 0}, {4, 3}, {5, 0}};
  const std::vector<XYPoint> smoothed = SpectrumModel::boxSmoothingOfSpectrumData(points, 3);
  ASSERT_EQ(smoothed.size(), points.size());
  // The middle value becomes the mean of its three neighbours, (3 + 0 + 3) / 3 = 2, while x stays
  // 3.
  EXPECT_EQ(smoothed[2], (XYPoint{3, 2.0}));
}

TEST(PeakFitTest, SeveralThreadsFitWithOneSharedModel) {
  const SpectrumModel model = fineGridModel();
  std::vector<std::vector<XYPoint>> peaks;
  for (int k = 0; k < 40; ++k) peaks.push_back(modelPeakPoints(model, 400.0 + 13.7 * k, 100.0 + 50.0 * k, 5.0));
  auto fitAll = [&](std::vector<float>& intensities) {
    // Created inside the function so that each thread writes to its own; sharing them would let
    // fits overwrite each other's intermediate values.
    Expected<FitWorkObjects> workObjects =
        FitWorkObjects::allocateForFittingFunction(FittingFunction::peakShapeFitFunction);
    ASSERT_TRUE(workObjects);
    for (const std::vector<XYPoint>& points : peaks) {
      const FitOutcome outcome = fitPeak(model, points, &*workObjects);
      // A failed fit is recorded as -1, which keeps the lists aligned peak by peak.
      intensities.push_back(outcome.fit ? outcome.fit->modeledIntensityValue : -1.0f);
    }
  };
  std::vector<float> expected;
  fitAll(expected);
  std::vector<std::vector<float>> results(4);
  std::vector<std::thread> threads;
  // The outer vector has its final size before the first thread starts, so the references handed
  // to the threads stay valid, and each thread fills a different list.
  for (std::vector<float>& result : results) threads.emplace_back([&] { fitAll(result); });
  for (std::thread& thread : threads) thread.join();
  // Exact equality is intended: the same input must give the same floats whether or not other
  // threads are fitting.
  for (const std::vector<float>& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace tessivane
