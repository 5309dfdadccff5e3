// ModelPeakTest - the standard model, the Gauss shape, the peak width kinds and the geometry of
// model peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "numerics/spectrum/GridXTable.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/settings/UserDefaults.h"

namespace tessivane {
namespace {

// Sets "mzPeakWideningFactor" for one test and removes it afterwards.
class WideningFactor {
public:
  explicit WideningFactor(double factor) {
    EXPECT_TRUE(UserDefaults::standard().setObject(mzPeakWideningFactorKey, Value(factor)));
  }
  // Removal in the destructor also happens when a failed ASSERT leaves the test early. Otherwise
  // the factor would stay in the shared defaults and widen the peaks of later tests in the same
  // process.
  ~WideningFactor() { (void)UserDefaults::standard().removeObjectForKey(mzPeakWideningFactorKey); }
};

TEST(ModelPeakTest, StandardModelHasTheGaussShapeOnAHundredthGrid) {
  const SpectrumModel model = SpectrumModel::standardSpectrumModel();
  // The grid step is in effect although the model carries no coefficient data of its own.
  EXPECT_EQ(model.c1(), 0.01);
  EXPECT_TRUE(model.xAxisModelCoefficients().empty());
  const PeakDescription& d = model.peakDescription();
  ASSERT_EQ(d.yEigenPeak.size(), 18u);
  EXPECT_DOUBLE_EQ(*d.startXEigenPeak, -1.3);
  // Eighteen samples from -1.3 to 1.3 enclose 17 steps of about 0.153.
  EXPECT_DOUBLE_EQ(*d.deltaXEigenPeak, 2.6 / 17.0);
  EXPECT_EQ(d.peakWidthCalculatorID->peakWidthCalculationID, "constantPeakWidth");
  // About 0.6 wide at half height: the constant is 1/(4 ln 2).
  const Interval half = *model.eigenPeakExtensionForThreshold(0.5);
  EXPECT_GE(half.length, 0.6);  // from grid point to grid point
  // The ends lie on samples, so each side may reach up to one step further out: 0.6 + 2 * 0.153 is
  // about 0.906.
  EXPECT_LE(half.length, 0.6 + 2.0 * 2.6 / 17.0);
  EXPECT_NEAR(model.centroidEigenPeak().x, 0.0, 1e-6);
  // 0.1 wide, but never below twice the grid spacing.
  EXPECT_NEAR(model.peakWidthAtX(500.0), 0.1, 1e-7);
}

TEST(ModelPeakTest, GaussFormRejectsTooFewPointsAndKeepsTheShape) {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  const PeakDescription before = model.peakDescription();
  // The step is the span divided by one less than the number of points, so a single point would
  // divide by zero.
  EXPECT_FALSE(model.takeGaussFormAsPeakShape(-1.0, 1.0, 1));
  EXPECT_FALSE(model.takeGaussFormAsPeakShape(-1.0, 1.0, 0));
  EXPECT_EQ(model.peakDescription(), before);
  ASSERT_TRUE(model.takeGaussFormAsPeakShape(1.0, -1.0, 21));  // ends in either order
  EXPECT_DOUBLE_EQ(*model.peakDescription().startXEigenPeak, -1.0);
}

TEST(ModelPeakTest, PeakWidthKinds) {
  struct Case {
    const char* what;
    PeakWidthCalculatorID id;
    double x, width;
  };
  // Worked values: the linear kind gives 0.01 + 0.0002 * 500 = 0.11, and the generic kind gives
  // exp(1.5 * ln 900 - 12), about 0.166. A kind with too few parameters still yields a function,
  // but one that answers 0. At x = 0 the logarithm has no finite value, and the expected width is
  // 0 as well.
  const Case cases[] = {
      {"constant", {"constantPeakWidth", {0.25f}}, 700.0, 0.25},
      {"constant without parameters", {"constantPeakWidth", {}}, 700.0, 0.0},
      {"linear", {"linearIncreasingPeakWidth", {0.01f, 0.0002f}}, 500.0, 0.01 + 0.0002 * 500.0},
      {"linear with one parameter", {"linearIncreasingPeakWidth", {0.01f}}, 500.0, 0.0},
      {"generic", {"generic", {-12.0f, 1.5f}}, 900.0, std::exp(1.5 * std::log(900.0) - 12.0)},
      {"generic at 0", {"generic", {-12.0f, 1.5f}}, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const std::optional<PeakWidthFunction> function = PeakWidthFunction::fromCalculatorID(c.id);
    ASSERT_TRUE(function) << c.what;
    // The parameters are floats, so 0.0002f differs slightly from the double used for the expected
    // width; the tolerance allows for that.
    EXPECT_NEAR((*function)(c.x), c.width, 1e-6 * std::max(1.0, c.width)) << c.what;
  }
  EXPECT_FALSE(PeakWidthFunction::fromCalculatorID({"quartic", {1.0f}}));
  // A description that names no width calculator yields no function either.
  EXPECT_FALSE(SpectrumModel::peakWidthCalculationBlockFromID(PeakDescription{}));
}

TEST(ModelPeakTest, WideningFactorScalesEveryPeakWidth) {
  const SpectrumModel model = SpectrumModel::standardSpectrumModel();
  // Must be measured before the factor is set. The same model then answers with the doubled width,
  // so the factor acts on models that already exist.
  const Interval normal = *model.peakExtensionWithMaximumAtX(600.0);
  WideningFactor doubled(2.0);
  EXPECT_NEAR(model.peakWidthAtX(600.0), 0.2, 1e-6);
  const Interval wide = *model.peakExtensionWithMaximumAtX(600.0);
  EXPECT_NEAR(wide.length, 2.0 * normal.length, 1e-6);
  // The distance from the maximum to the start of the interval scales too, so the widened interval
  // keeps its place around the peak.
  EXPECT_NEAR(wide.location - 600.0, 2.0 * (normal.location - 600.0), 1e-6);
}

TEST(ModelPeakTest, EigenPeakExtensionClampsItsThreshold) {
  const SpectrumModel model = SpectrumModel::standardSpectrumModel();
  // Thresholds are brought into the range 0 to 0.99 instead of being refused.
  EXPECT_EQ(model.eigenPeakExtensionForThreshold(1.5), model.eigenPeakExtensionForThreshold(0.99));
  EXPECT_EQ(model.eigenPeakExtensionForThreshold(-1.0), model.eigenPeakExtensionForThreshold(0.0));
  // Eighteen steps of 2.6 / 17 make about 2.753, one step more than the distance between the first
  // and the last sample.
  const Interval everything = *model.eigenPeakExtensionForThreshold(0.0);
  EXPECT_NEAR(everything.location, -1.3, 1e-12);
  EXPECT_NEAR(everything.length, 2.6 + 2.6 / 17.0, 1e-12);  // upper index n when nothing falls to 0
  const Interval narrow = *model.eigenPeakExtensionForThreshold(0.99);
  EXPECT_LT(narrow.length, 0.5);
}

TEST(ModelPeakTest, ModelsWithoutEigenPeakAnswerNothing) {
  // Without a shape the answers differ by return type: the optional ones are empty, while the
  // plain ones are an empty interval or 0. A caller of the plain ones has to know that 0 can mean
  // no peak.
  const SpectrumModel model;
  EXPECT_FALSE(model.eigenPeakExtensionForThreshold(0.1));
  EXPECT_FALSE(model.peakExtensionWithMaximumAtX(500.0));
  EXPECT_FALSE(model.peakExtensionWithCentroidAtX(500.0));
  EXPECT_EQ(model.completeModelPeakExtensionWithMaximumAtX(500.0), Interval{});
  EXPECT_EQ(model.centroidedXForModelPeakMaximumAtX(500.0), 0.0);
  EXPECT_FALSE(model.modelPeakForCentroidedDataPoint({500.0, 100.0}));
}

TEST(ModelPeakTest, ModelPeakIntensityFollowsTheSplineAndRejectsZeroWidth) {
  const SpectrumModel model = SpectrumModel::standardSpectrumModel();
  const EigenPeakSamples eigenPeak = model.eigenPeakSamples();
  // The samples lie symmetrically around 0 with none at 0 itself; the nearest are at about -0.076
  // and 0.076. The height at the maximum is therefore interpolated, which is why it is compared
  // with 1 within 0.01.
  EXPECT_NEAR(modelPeakIntensity(eigenPeak, 500.0, 0.1, 500.0), 1.0, 0.01);
  EXPECT_EQ(modelPeakIntensity(eigenPeak, 500.0, 0.1, 500.2), 0.0);  // beyond the grid
  // A zero width cannot scale a distance to the eigen peak's grid, and a NaN position has no place
  // on it; both answer 0 instead of passing NaN on.
  EXPECT_EQ(modelPeakIntensity(eigenPeak, 500.0, 0.0, 500.0), 0.0);
  EXPECT_EQ(modelPeakIntensity(eigenPeak, 500.0, 0.1, std::nan("")), 0.0);
  // A central difference of the intensity serves as the reference for the slope. The points lie on
  // both flanks, so a wrong sign would show.
  const double h = 1e-6;
  for (double x : {499.97, 500.02, 500.05}) {
    const double numeric =
        (modelPeakIntensity(eigenPeak, 500.0, 0.1, x + h) - modelPeakIntensity(eigenPeak, 500.0, 0.1, x - h)) /
        (2.0 * h);
    EXPECT_NEAR(modelPeakSlope(eigenPeak, 500.0, 0.1, x), numeric, 1e-4 * std::max(1.0, std::fabs(numeric))) << x;
  }
}

// The values computed side by side are those of the single calls, bit for bit, also beyond the
// eigen peak's grid, for points that are not numbers and for a width that is not usable.
TEST(ModelPeakTest, ModelPeakIntensitiesAreThoseOfSingleCalls) {
  const SpectrumModel model = SpectrumModel::standardSpectrumModel();
  const EigenPeakSamples eigenPeak = model.eigenPeakSamples();
  std::vector<double> xs;
  // The points run from 499.8 to about 500.202. At width 0.1 the eigen peak reaches 0.13 to either
  // side, so both ends lie beyond its grid.
  for (int i = 0; i < 150; ++i) xs.push_back(499.8 + 0.0027 * i);  // past the side-by-side chunk
  xs.push_back(std::nan(""));
  for (double width : {0.1, 0.037, 0.0}) {
    std::vector<double> values = xs;
    // The call replaces the x values by intensities in place, so each width starts from a fresh
    // copy of xs.
    modelPeakIntensities(eigenPeak, 500.0, width, values);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double single = modelPeakIntensity(eigenPeak, 500.0, width, xs[i]);
      // Comparing bytes also tells 0.0 from -0.0, which == would treat as equal.
      EXPECT_EQ(std::memcmp(&values[i], &single, sizeof single), 0) << width << " at " << xs[i];
    }
  }
}

// A grid x table gives the axis function's own values: the model peak is the same with it, where
// it covers the peak and where it covers only part of it.
TEST(ModelPeakTest, ModelPeakIsTheSameReadingGridXFromATable) {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  model.setXAxisModelCoefficients({300.0, 0.005});
  const std::optional<CentroidedModelPeak> alone = model.modelPeakForCentroidedDataPoint({500.0, 1000.0});
  ASSERT_TRUE(alone);
  const std::uint64_t middle = alone->xIndexRange.location + alone->xIndexRange.length / 2;
  // The first table starts ten grid points below the peak. The second starts at its middle, so the
  // x values of the lower half have to come from the axis function.
  for (std::uint64_t first : {alone->xIndexRange.location - 10, middle}) {
    const GridXTable table(model.xForIndexFunction(), model.axisCoefficients(), first, middle + 100);
    const std::optional<CentroidedModelPeak> read = model.modelPeakForCentroidedDataPoint({500.0, 1000.0}, &table);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->xIndexRange, alone->xIndexRange);
    EXPECT_EQ(read->yValues, alone->yValues);
  }
}

TEST(ModelPeakTest, ModelPeakForACentroidedPointSumsToItsIntensity) {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  model.setXAxisModelCoefficients({300.0, 0.005});
  // Zero intensity still gives a peak with its full index range, just with values that sum to 0.
  for (double intensity : {1000.0, 0.0}) {
    const std::optional<CentroidedModelPeak> peak = model.modelPeakForCentroidedDataPoint({500.0, intensity});
    ASSERT_TRUE(peak);
    ASSERT_EQ(peak->yValues.size(), peak->xIndexRange.length);
    EXPECT_GT(peak->xIndexRange.length, 20u);
    // The intensity of a centroided point is the sum over the grid points, not the height at the
    // maximum.
    EXPECT_NEAR(std::accumulate(peak->yValues.begin(), peak->yValues.end(), 0.0), intensity, 1e-6);
    const Interval complete = model.completeModelPeakExtensionWithMaximumAtX(500.0);
    // The first grid point may lie inside the complete extension, but by no more than one grid
    // step of 0.005.
    EXPECT_LE(model.xForIndex(static_cast<std::int64_t>(peak->xIndexRange.location)), complete.location + 0.005);
  }
  // The centroid of the model peak lies where the point is.
  const double centroid = model.centroidedXForModelPeakMaximumAtX(500.0);
  EXPECT_NEAR(centroid, 500.0, 1e-6);
  const Interval byCentroid = *model.peakExtensionWithCentroidAtX(500.0);
  const Interval byMaximum = *model.peakExtensionWithMaximumAtX(500.0);
  // The Gauss shape is symmetric, so its centroid and maximum coincide and both ways of placing
  // the peak give the same interval.
  EXPECT_NEAR(byCentroid.location, byMaximum.location, 1e-6);
}

TEST(ModelPeakTest, ReplacingTheEigenPeakRenewsItsExtensionAndCentroid) {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  // Asking for the extension before the shape changes makes sure that anything remembered for the
  // old shape would show up as a stale answer afterwards.
  const Interval before = *model.peakExtensionWithMaximumAtX(500.0);
  ASSERT_TRUE(model.takeGaussFormAsPeakShape(-0.5, 2.1, 18));  // cut on the left
  EXPECT_NE(*model.peakExtensionWithMaximumAtX(500.0), before);
  // Samples from -0.5 to 2.1 lack most of the left flank, so the centroid moves to the right of 0.
  EXPECT_GT(model.centroidEigenPeak().x, 0.005);
}

}  // namespace
}  // namespace tessivane
