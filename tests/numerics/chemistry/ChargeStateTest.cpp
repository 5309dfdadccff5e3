// PeptideModel charge states: synthetic isotope clusters in profile and centroided spectra, the
// isotope distance, its scale deviation functions and the isotope shape fit.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "numerics/chemistry/IsotopeFitFunctions.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/FitWorkObjects.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/SpectrumTestSupport.h"

namespace tessivane {
namespace {

// Builds isotope clusters of known charge and first-isotope position, then checks that
// PeptideModel finds both again. Profile clusters are sampled from the model's own pattern on the
// spectrum model's grid, centroided ones are sticks spaced 1 / charge apart. The points are passed
// to the search directly, while the attached spectrum answers questions such as whether it is
// centroided and how fine its x step is. Further tests cover the isotope distance, the deviation
// function of the intensity scale and the shape fit, each with a case where no answer is possible.
constexpr double proton = PeptideModel::protonMass;

// The in-memory spectrum's answers, marked centroided (a spectrum of sticks) or with an x
// uncertainty of its own.
class AdjustedSpectrum final : public SpectrumAccess {
public:
  // The inner spectrum is held by value and takes over the points, while the model stays shared.
  // Without an uncertainty argument, the inner spectrum's own value is used.
  AdjustedSpectrum(std::vector<XYPoint> points, std::shared_ptr<const SpectrumModel> model, bool centroided,
                   std::optional<double> uncertainty = std::nullopt)
      : inner_(std::move(points), std::move(model)), centroided_(centroided), uncertainty_(uncertainty) {}
  std::optional<double> startX() const override { return inner_.startX(); }
  std::optional<double> endX() const override { return inner_.endX(); }
  bool centroided() const override { return centroided_; }
  double yMaxWithContext(std::string_view purpose) const override { return inner_.yMaxWithContext(purpose); }
  std::vector<XYPoint> yExtremaBetweenXAndX(double a, double b) const override { return inner_.yExtremaBetweenXAndX(a, b); }
  std::vector<XYPoint> dataArrayBetweenXAndX(double a, double b) const override { return inner_.dataArrayBetweenXAndX(a, b); }
  std::optional<Interval> measurePeakExtensionWithMaximumAtX(double x) const override {
    return inner_.measurePeakExtensionWithMaximumAtX(x);
  }
  std::optional<Interval> peakExtensionWithMaximumAtX(double x) const override { return inner_.peakExtensionWithMaximumAtX(x); }
  // The test is for presence, not for the number, so an uncertainty of 0 or NaN is handed on as
  // given. The step test below depends on this.
  double xUncertaintyAtX(double x) const override { return uncertainty_ ? *uncertainty_ : inner_.xUncertaintyAtX(x); }
  IndexRange indexRangeForXRangeOfDataIndexHint(Interval range, std::span<const XYPoint> data, std::size_t hint) const override {
    return inner_.indexRangeForXRangeOfDataIndexHint(range, data, hint);
  }
  std::size_t indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const override {
    return inner_.indexOfClosestPointToXOfData(x, data);
  }
  std::size_t bisectioningSpectralDataSearchingXValueInPointIndexRange(std::span<const XYPoint> data, double x,
                                                                       IndexRange range) const override {
    return inner_.bisectioningSpectralDataSearchingXValueInPointIndexRange(data, x, range);
  }
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return inner_.spectrumModel(); }

private:
  synthetic::InMemorySpectrum inner_;
  bool centroided_;
  std::optional<double> uncertainty_;
};

// Among equal maxima the first wins. An empty list also answers 0, so callers must pass at least
// one point before using the index.
std::size_t indexOfMaximum(const std::vector<XYPoint>& points) {
  std::size_t top = 0;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].y > points[top].y) top = i;
  return top;
}

class ChargeStateTest : public ::testing::Test {
protected:
  // The same model makes the clusters and serves the code under test, so both use one grid.
  // Declared first, it is ready for every member and test body that needs it.
  std::shared_ptr<const SpectrumModel> spectrumModel =
      std::make_shared<const SpectrumModel>(SpectrumModel::standardSpectrumModel());
  // GoogleTest builds a new fixture for each test, so these buffers are shared by the calls within
  // one test but never between tests.
  FitWorkObjects workObjects = *FitWorkObjects::allocateForFittingFunction(FittingFunction::isotopeShapeFitFunction);

  // The model pattern of a cluster as profile points on the grid, with flat zero around it.
  std::vector<XYPoint> profileCluster(const PeptideModel& model, double firstX, std::int64_t charge) {
    Expected<IsotopePattern> pattern = model.modelIsotopeShapeAtFirstIsotope(firstX, charge, 0.02, 0.001);
    std::vector<XYPoint> points;
    // The points run from 2 below the first isotope to 5 above it. Stepping by grid index gives
    // them the spacing the spectrum model prescribes at that x.
    for (auto i = static_cast<std::int64_t>(spectrumModel->indexForX(firstX - 2.0));
         i < static_cast<std::int64_t>(spectrumModel->indexForX(firstX + 5.0)); ++i) {
      const double x = spectrumModel->xForIndex(i);
      double y = 0.0;
      // The spline is read only inside the pattern, because a cubic continued past its last knot
      // can grow without limit. Outside, the flat zero stands.
      if (x >= pattern->xValues.front() && x <= pattern->xValues.back())
        y = 1000.0 * splineInterpolationWithFloatXValues(pattern->xValues, pattern->yValues, pattern->y2Values, x);
      // A cubic spline can dip below 0 between its knots, and intensities must not be negative.
      points.push_back({x, std::max(y, 0.0)});
    }
    return points;
  }

  // Isotope sticks between two weak sticks far away.
  static std::vector<XYPoint> stickCluster(double firstX, std::int64_t charge) {
    // The ratios depend on the neutral mass: at x = 640.42 and charge 2 it is about (640.42 -
    // 1.007) * 2 = 1279.
    const PeptideModel::IsotopeRatios ratios = PeptideModel::relativeIsotopeRatiosForMass((firstX - proton) * charge);
    std::vector<XYPoint> sticks{{firstX - 3.1, 40.0}};
    for (std::size_t k = 0; k < ratios.size(); ++k)
      if (ratios[k] > 0.02) sticks.push_back({firstX + static_cast<double>(k) / static_cast<double>(charge), 1000.0 * ratios[k]});
    sticks.push_back({firstX + 6.3, 35.0});
    return sticks;
  }
};

TEST_F(ChargeStateTest, ProfileClustersOfCharge1To5) {
  for (std::int64_t charge = 1; charge <= 5; ++charge) {
    const double firstX = 750.0 + 0.37 * static_cast<double>(charge);
    std::vector<XYPoint> points;
    // No spectrum is needed to build the pattern, so the model starts with none and receives one
    // made from its own cluster. It must be set before the charge search.
    PeptideModel model(spectrumModel, nullptr);
    points = profileCluster(model, firstX, charge);
    model.setSpectrum(std::make_shared<synthetic::InMemorySpectrum>(points, spectrumModel));
    double firstIsotope = 0.0;
    const std::size_t top = indexOfMaximum(points);
    // The result has two layers: an error means the call itself failed, an empty optional that it
    // ran but found no charge. The first isotope comes back through the reference argument.
    Expected<std::optional<std::int64_t>> found =
        model.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(top, points, firstIsotope, workObjects);
    ASSERT_TRUE(found) << found.error().description();
    EXPECT_EQ(*found, charge);
    // The search starts at the tallest point, which need not belong to the first isotope, so this
    // checks that it walked back to the right peak. The grid and the overlap of peaks allow only
    // 0.03.
    EXPECT_NEAR(firstIsotope, firstX, 0.03) << charge;
  }
}

// The x step of a stored spectrum can be 0 (a run without an axis model or point spacing), or
// come out too fine or not a number: the lag grid cannot be made, so no charge is found.
TEST_F(ChargeStateTest, ProfileSpectrumWithoutAUsableXStepHasNoCharge) {
  const double firstX = 750.74;
  PeptideModel reference(spectrumModel, nullptr);
  const std::vector<XYPoint> points = profileCluster(reference, firstX, 2);
  // The cluster is a clear charge 2, so only the step can prevent an answer. Zero, a negative
  // step, one so small that the grid would need too many points, and NaN must all end in success
  // with no charge.
  for (double uncertainty : {0.0, -0.01, 1e-300, std::nan("")}) {
    PeptideModel model(spectrumModel, std::make_shared<AdjustedSpectrum>(points, spectrumModel, false, uncertainty));
    double firstIsotope = 1.0;
    Expected<std::optional<std::int64_t>> found =
        model.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(indexOfMaximum(points), points, firstIsotope, workObjects);
    ASSERT_TRUE(found) << found.error().description();
    EXPECT_EQ(*found, std::nullopt) << uncertainty;
  }
}

TEST(PeptideModel, PeakWidthChoosesCandidateChargesAndComparison) {
  struct Case {
    double width;
    PeptideModel::ProfileComparison expected;
  };
  // In this table 4 goes with widths from 0.5 up, 5 with 0.4 and 6 with 0.2 or less, where the
  // flag also turns false. Width 0 is a valid input and is treated like the narrow ones.
  const Case cases[] = {
      {0.5, {4, true}},  {1.0, {4, true}},  {3.0, {4, true}},  {0.4, {5, true}},
      {0.2, {6, false}}, {0.1, {6, false}}, {0.0, {6, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(PeptideModel::profileComparisonForPeakWidth(c.width), c.expected) << c.width;
}

TEST_F(ChargeStateTest, ProfileIndexBeyondThePointsIsAnError) {
  std::vector<XYPoint> points{{500.0, 1.0}, {500.01, 2.0}};
  PeptideModel model(spectrumModel, std::make_shared<synthetic::InMemorySpectrum>(points, spectrumModel));
  double firstIsotope = 0.0;
  Expected<std::optional<std::int64_t>> found =
      model.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(2, points, firstIsotope, workObjects);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().code(), 91);
}

// Charge 1 is left out: with sticks only up to the third isotope the centre-of-mass estimate of the
// first isotope falls short of the narrow model peak (width 0.1) of the standard model.
TEST_F(ChargeStateTest, CentroidedClustersOfCharge2To4) {
  // The spectrum is empty on purpose: the sticks are passed to the call, and the spectrum
  // contributes its centroided mark and its model.
  PeptideModel model(spectrumModel, std::make_shared<AdjustedSpectrum>(std::vector<XYPoint>{}, spectrumModel, true));
  for (std::int64_t charge = 2; charge <= 4; ++charge) {
    const double firstX = 640.0 + 0.21 * static_cast<double>(charge);
    const std::vector<XYPoint> sticks = stickCluster(firstX, charge);
    double firstIsotope = 0.0;
    Expected<std::optional<std::int64_t>> found = model.chargeStateOfCentroidedPeakWithMaximumAtIndexOfCentroidedSpectrumData(
        indexOfMaximum(sticks), sticks, firstIsotope, workObjects);
    ASSERT_TRUE(found) << found.error().description();
    EXPECT_EQ(*found, charge);
    // Equality is exact here, unlike the profile case, because the answer is the x of an existing
    // stick and not a fitted position.
    EXPECT_EQ(firstIsotope, firstX) << charge;
  }
}

TEST_F(ChargeStateTest, CentroidedPeakWithoutIsotopesHasNoCharge) {
  PeptideModel model(spectrumModel, std::make_shared<AdjustedSpectrum>(std::vector<XYPoint>{}, spectrumModel, true));
  const std::vector<XYPoint> lonely{{400.0, 10.0}, {640.0, 1000.0}, {900.0, 10.0}};
  double firstIsotope = 0.0;
  Expected<std::optional<std::int64_t>> found =
      model.chargeStateOfCentroidedPeakWithMaximumAtIndexOfCentroidedSpectrumData(1, lonely, firstIsotope, workObjects);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, std::nullopt);
  // Even without a charge the reference argument is set, to the x of the peak that was asked
  // about.
  EXPECT_EQ(firstIsotope, 640.0);
  // Three sticks end at index 2, so index 3 is an error and not merely a peak without a charge.
  EXPECT_FALSE(model.chargeStateOfCentroidedPeakWithMaximumAtIndexOfCentroidedSpectrumData(3, lonely, firstIsotope,
                                                                                            workObjects));
}

TEST_F(ChargeStateTest, IsotopeDistanceNeedsTheSecondAndForHighChargesTheThirdIsotope) {
  PeptideModel model(spectrumModel, std::make_shared<AdjustedSpectrum>(std::vector<XYPoint>{}, spectrumModel, true));
  const double firstX = 900.0;
  std::vector<XYPoint> full;
  const PeptideModel::IsotopeRatios ratios = PeptideModel::relativeIsotopeRatiosForMass((firstX - proton) * 3);
  // Five sticks in the model's own ratios, a third of a unit apart, make the best case that the
  // changed lists are compared with.
  for (std::size_t k = 0; k < 5; ++k) full.push_back({firstX + static_cast<double>(k) / 3.0, 1000.0 * ratios[k]});
  const double matching = model.isotopeDistanceForChargeStateFirstIsotopeMZWithCentroidedPeakData(3, firstX, full, workObjects);
  EXPECT_LT(matching, PeptideModel::noMatch);
  std::vector<XYPoint> distorted = full;
  // Cutting the third isotope to 30 % keeps every position, so a larger distance can come only
  // from the intensities.
  distorted[2].y *= 0.3;
  EXPECT_GT(model.isotopeDistanceForChargeStateFirstIsotopeMZWithCentroidedPeakData(3, firstX, distorted, workObjects),
            matching);
  std::vector<XYPoint> withoutThird;
  for (const XYPoint& stick : full)
    if (stick.x != full[2].x) withoutThird.push_back(stick);
  EXPECT_EQ(model.isotopeDistanceForChargeStateFirstIsotopeMZWithCentroidedPeakData(3, firstX, withoutThird, workObjects),
            PeptideModel::noMatch);
  // A default SpectrumModel has no eigen peak to build a pattern from. The distance then reports
  // noMatch, where the shape fit below returns an error.
  PeptideModel noEigenPeak(std::make_shared<const SpectrumModel>(), std::make_shared<AdjustedSpectrum>(std::vector<XYPoint>{}, spectrumModel, true));
  EXPECT_EQ(noEigenPeak.isotopeDistanceForChargeStateFirstIsotopeMZWithCentroidedPeakData(3, firstX, full, workObjects),
            PeptideModel::noMatch);
}

TEST(IsotopeFitFunctions, ScaleDeviationAndItsSlope) {
  // With h = count / 2, the first h numbers are scaled and compared with the next h. For count 4
  // the pairs are 1.0 with 10.0 and 0.5 with 4.0.
  const double parameters[] = {1.0, 0.5, 10.0, 4.0, 99.0};
  struct Case {
    const char* what;
    std::int64_t count;
    double scale;
    double deviation;
  };
  // In the one-pair row the first and last terms cancel, which leaves (1.0 * 3 - 0.5)^2 = 6.25.
  // Count 5 also gives h = 2, so the trailing 99 is never read and the result equals that of count
  // 4.
  const Case cases[] = {
      {"no pairs", 1, 3.0, 0.0},
      {"one pair", 2, 3.0, (0.5 * 3 - 10.0) * (0.5 * 3 - 10.0) + 0.0 * 0.0 + ((1.0 * 3 - 0.5) * (1.0 * 3 - 0.5)) - ((0.5 * 3 - 10.0) * (0.5 * 3 - 10.0))},
      {"two pairs", 4, 8.0, (8.0 - 10.0) * (8.0 - 10.0) + (4.0 - 4.0) * (4.0 - 4.0)},
      {"odd count uses the integer half", 5, 8.0, (8.0 - 10.0) * (8.0 - 10.0) + (4.0 - 4.0) * (4.0 - 4.0)},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(isotopeScaleDeviation(c.scale, parameters, c.count), c.deviation) << c.what;
    const double h = 1e-6;
    // The deviation is quadratic in the scale, so a central difference has no truncation error,
    // only rounding. For two pairs at scale 8 the slope is 2 * (1.0 * -2 + 0.5 * 0) = -4.
    const double numeric = (isotopeScaleDeviation(c.scale + h, parameters, c.count) -
                            isotopeScaleDeviation(c.scale - h, parameters, c.count)) / (2 * h);
    EXPECT_NEAR(isotopeScaleDeviationSlope(c.scale, parameters, c.count), numeric, 1e-4) << c.what;
  }
}

TEST_F(ChargeStateTest, IsotopeShapeFitFindsIntensityAndShift) {
  PeptideModel model(spectrumModel, nullptr);
  const double firstX = 820.0;
  const std::int64_t charge = 2;
  // The data are shifted by 0.02 while the fit is told firstX, so the shift is what it has to
  // find.
  std::vector<XYPoint> points = profileCluster(model, firstX + 0.02, charge);
  // The cut uses the height before halving: 19 becomes 0 and 20 becomes 10. This removes the faint
  // flanks and leaves a cluster of half the original scale of 1000.
  for (XYPoint& point : points) point.y = point.y < 20.0 ? 0.0 : 0.5 * point.y;
  Expected<std::optional<PeakShapeFit>> fit = model.isotopeShapeWithFirstIsotopeAtAndChargeStateFittedToData(
      firstX, charge, points, Interval{}, workObjects);
  ASSERT_TRUE(fit) << fit.error().description();
  ASSERT_TRUE(*fit);
  EXPECT_NEAR((*fit)->modeledXShift, 0.02, 0.005);
  // Half of 1000 is 500. The tolerance of 5 % leaves room for the flanks that were cut away.
  EXPECT_NEAR((*fit)->modeledIntensityValue, 500.0, 25.0);
  EXPECT_FALSE((*fit)->modeledPeakData.empty());
  // The modelled curve must not dip below 0 either, although it comes from the same kind of spline
  // pattern.
  for (const XYPoint& point : (*fit)->modeledPeakData) EXPECT_GE(point.y, 0.0);

  PeptideModel withoutEigenPeak(std::make_shared<const SpectrumModel>(), nullptr);
  Expected<std::optional<PeakShapeFit>> noModel = withoutEigenPeak.isotopeShapeWithFirstIsotopeAtAndChargeStateFittedToData(
      firstX, charge, points, Interval{}, workObjects);
  ASSERT_FALSE(noModel);
  // Without an eigen peak there is nothing to fit, and this is an error, not an empty result.
  EXPECT_EQ(noModel.error().code(), 90);
}

}  // namespace
}  // namespace tessivane
