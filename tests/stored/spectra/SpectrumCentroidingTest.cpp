// Tests of centroiding by integration and by peak fitting on synthetic profile spectra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/settings/UserDefaults.h"
#include "stored/spectra/PeakTestSpectrum.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "stored/spectra/SpectrumIntegration.h"

namespace tessivane {
namespace {

using peaktest::PeakTestSpectrum;
using peaktest::ProfilePeak;
using peaktest::sumOfY;

// The intensity of the range widened by the peak width at either end, which a profile list carries.
double widenedTotal(const PeakTestSpectrum& spectrum, double lo, double hi) {
  // The extensions are dereferenced unchecked, so the spectrum must have one at lo and at hi. Just
  // their lengths are used, not their positions.
  return sumOfY(spectrum.dataArrayBetweenXAndX(lo - spectrum.peakExtensionWithMaximumAtX(lo)->length,
                                               hi + spectrum.peakExtensionWithMaximumAtX(hi)->length));
}

// Sets the intensity threshold and leaves the number of points open; withLimit does the reverse.
CentroidingConditions withThreshold(float threshold) {
  return {threshold, std::nullopt};
}
CentroidingConditions withLimit(std::int32_t limit) {
  return {std::nullopt, limit};
}

std::vector<double> xOf(std::span<const XYPoint> points) {
  std::vector<double> x;
  for (const XYPoint& p : points) x.push_back(p.x);
  return x;
}

// Narrow peaks (model width 0.1, extension about 0.11 m/z): centroided by integration.
struct NarrowPeaks : ::testing::Test {
  std::shared_ptr<SpectrumModel> model = peaktest::gaussModel(0.1);

  // Background and noise stay at their default of zero, so all intensity comes from the peaks and
  // the range total can be shared out among them without a remainder.
  PeakTestSpectrum spectrumOf(std::vector<ProfilePeak> peaks, double from = 399.0, double to = 411.0) {
    return PeakTestSpectrum(peaktest::profilePoints(*model, peaks, from, to), model);
  }
  // The test framework builds a new fixture for each test, so buffers are shared between the calls
  // of one test but not between tests.
  CentroidingWorkObjects workObjects;
};

TEST_F(NarrowPeaks, IntegrationFindsEveryPeakAtItsMzWithTheRangeTotal) {
  const std::vector<ProfilePeak> peaks{{401.0, 1000.0}, {403.5, 4000.0}, {406.25, 2000.0}};
  const PeakTestSpectrum spectrum = spectrumOf(peaks);
  const SpectrumCentroiding centroiding(spectrum, 2.0f);
  // The bounds are passed in descending order on purpose; the result has to be the list for 400 to
  // 410.
  Expected<std::optional<std::vector<XYPoint>>> list =
      centroiding.centroidedDataPointsFromXToX(410.0, 400.0, {}, workObjects);
  // The outer value tells that no error occurred, the inner one that centroiding had an answer at
  // all. Both must hold before the list is read.
  ASSERT_TRUE(list.has_value() && list->has_value());
  const std::vector<XYPoint>& centroids = **list;
  ASSERT_EQ(centroids.size(), 3u);
  const double total = widenedTotal(spectrum, 400.0, 410.0);
  EXPECT_NEAR(sumOfY(centroids), total, 1e-6 * total);
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    EXPECT_NEAR(centroids[k].x, peaks[k].mz, 1e-3) << k;
    // The list is scaled to the range total, so heights are compared as ratios to the first peak,
    // for example 4000 / 1000 = 4.
    EXPECT_NEAR(centroids[k].y / centroids[0].y, peaks[k].height / peaks[0].height, 1e-3) << k;
  }
}

// Peaks are visited from the most intense down. With the threshold 100 the peak of 80 is the first
// one below it and is still listed, then the visit ends and the peak of 60 is left out.
TEST_F(NarrowPeaks, IntegrationThresholdEndsTheVisitAfterTheFirstPeakBelowIt) {
  const PeakTestSpectrum spectrum = spectrumOf({{401.0, 500.0}, {403.0, 300.0}, {405.0, 80.0}, {407.0, 60.0}});
  const SpectrumCentroiding centroiding(spectrum, 2.0f);
  const std::vector<XYPoint> centroids =
      centroiding.centroidedDataPointsByIntegrationFromXToX(400.0, 410.0, withThreshold(100.0f), workObjects);
  ASSERT_EQ(centroids.size(), 3u);
  EXPECT_NEAR(centroids[2].x, 405.0, 1e-3);
}

TEST_F(NarrowPeaks, DesiredNumberOfPointsKeepsTheMostIntensePeaksRescaledToTheTotal) {
  const PeakTestSpectrum spectrum =
      spectrumOf({{401.0, 100.0}, {402.0, 900.0}, {403.0, 300.0}, {404.0, 700.0}, {405.0, 200.0}});
  const SpectrumCentroiding centroiding(spectrum, 2.0f);
  // The heights 900 and 700 are kept out of a sum of 2200. Since all peaks have the same width,
  // both centroids grow by about 2200 / 1600 = 1.375 to carry the intensity of the peaks that were
  // dropped.
  const std::vector<XYPoint> centroids =
      centroiding.centroidedDataPointsByIntegrationFromXToX(400.0, 406.0, withLimit(2), workObjects);
  ASSERT_EQ(centroids.size(), 2u);
  EXPECT_NEAR(centroids[0].x, 402.0, 1e-3);
  EXPECT_NEAR(centroids[1].x, 404.0, 1e-3);
  const double total = widenedTotal(spectrum, 400.0, 406.0);
  EXPECT_NEAR(sumOfY(centroids), total, 1e-6 * total);
}

TEST_F(NarrowPeaks, EmptyAndNegativeRangesGiveEmptyLists) {
  const PeakTestSpectrum spectrum = spectrumOf({{401.0, 1000.0}});
  const SpectrumCentroiding centroiding(spectrum, 2.0f);
  // The first range lies beyond the last point at 411, the second below zero.
  for (auto [from, to] : {std::pair{500.0, 510.0}, std::pair{-20.0, -10.0}}) {
    Expected<std::optional<std::vector<XYPoint>>> list =
        centroiding.centroidedDataPointsFromXToX(from, to, {}, workObjects);
    // A range without data is answered with a list that is present but empty. An absent list
    // stands for a different case, a spectrum without a peak extension.
    ASSERT_TRUE(list.has_value() && list->has_value()) << from;
    EXPECT_TRUE((*list)->empty()) << from;
  }
}

TEST_F(NarrowPeaks, WorkObjectsGrowForLargerSpectraAndAreReusedForSmallerOnes) {
  const PeakTestSpectrum large = spectrumOf({{401.0, 1000.0}, {405.0, 800.0}});
  const PeakTestSpectrum small = spectrumOf({{401.0, 1000.0}}, 400.0, 402.0);
  (void)SpectrumCentroiding(large, 2.0f).centroidedDataPointsByIntegrationFromXToX(399.0, 411.0, {}, workObjects);
  // Taken after the large spectrum has sized the buffer. An unchanged capacity at the end shows
  // that the small spectrum neither reallocated nor shrank it.
  const std::size_t capacity = workObjects.yValues.capacity();
  const std::vector<XYPoint> centroids =
      SpectrumCentroiding(small, 2.0f).centroidedDataPointsByIntegrationFromXToX(400.0, 402.0, {}, workObjects);
  // The large spectrum also had a peak at 405; a second centroid here would mean that its old
  // values were still being read.
  ASSERT_EQ(centroids.size(), 1u);
  EXPECT_NEAR(centroids[0].x, 401.0, 1e-3);
  EXPECT_EQ(workObjects.yValues.capacity(), capacity);
}

// Handmade points with a fixed peak extension (start 100.0, width 0.105) and grid step 0.01.
struct OnePeak : ::testing::Test {
  // The model is default-constructed and serves as a placeholder, since the extension and the grid
  // step both come from the overrides.
  static PeakTestSpectrum spectrumOf(std::vector<XYPoint> points) {
    PeakTestSpectrum spectrum(std::move(points), std::make_shared<SpectrumModel>());
    // The answer ignores the x asked for, so the extension stays at 100.0 to 100.105 whichever
    // point is centroided.
    spectrum.extensionAt = [](double) { return Interval{100.0, 0.105}; };
    spectrum.fixedUncertainty = 0.01;
    return spectrum;
  }
};

// The spacing of 0.05 inside the extension does not end the region; a gap counts on the flanks
// outside it, where 100.13 to 100.16 is three grid steps.
TEST_F(OnePeak, IntegrationRegionStopsWhereTheFlankRisesOrAGapOpens) {
  // Extension 100.00 ... 100.105 plus the falling flanks: left stops at the minimum 99.97 before the
  // rise at 99.96, right stops before the gap 100.13 -> 100.16.
  const std::vector<XYPoint> points{{99.95, 1.0},  {99.96, 9.0},  {99.97, 2.0},   {99.98, 3.0},
                                    {99.99, 4.0},  {100.00, 5.0}, {100.05, 10.0}, {100.10, 5.0},
                                    {100.11, 4.0}, {100.12, 3.0}, {100.13, 2.0},  {100.16, 1.0}};
  const PeakTestSpectrum spectrum = spectrumOf(points);
  const std::optional<IntegratedPeak> peak =
      SpectrumCentroiding(spectrum, 2.0f).centroidPeakByIntegrationAtIndexOfSpectrumData(6, points);
  ASSERT_TRUE(peak);
  // The range is a start index and a length: 9 points from index 2 (99.97) to index 10 (100.13),
  // both included.
  EXPECT_EQ(peak->blankedOutPeakIndexRange, (IndexRange{2, 9}));
  double y = 0.0;
  double xy = 0.0;
  for (std::size_t k = 2; k <= 10; ++k) {
    y += points[k].y;
    xy += points[k].x * points[k].y;
  }
  // The centroid's intensity is the plain sum of the region's points, here 38, not an area over x.
  // Its x is the mean weighted by intensity.
  EXPECT_DOUBLE_EQ(peak->centroidedPeak.y, y);
  EXPECT_NEAR(peak->centroidedPeak.x, xy / y, 1e-12);
}

TEST_F(OnePeak, IntegrationAnswersNothingForBadIndexesOrWithoutExtension) {
  const std::vector<XYPoint> points{{100.0, 1.0}, {100.01, 2.0}};
  PeakTestSpectrum spectrum = spectrumOf(points);
  const SpectrumCentroiding centroiding(spectrum, 2.0f);
  // With two points the index 2 is one past the end, the smallest index that must be refused.
  EXPECT_FALSE(centroiding.centroidPeakByIntegrationAtIndexOfSpectrumData(2, points));
  EXPECT_FALSE(centroiding.centroidPeakByIntegrationAtIndexOfSpectrumData(0, std::vector<XYPoint>{}));
  // The centroiding object was built before this change and must still see it, because it asks the
  // spectrum for the extension at the time of the call.
  spectrum.extensionAt = [](double) { return std::nullopt; };
  EXPECT_FALSE(centroiding.centroidPeakByIntegrationAtIndexOfSpectrumData(0, points));
  CentroidingWorkObjects workObjects;
  // The call succeeds, so value() may be taken, but the optional inside is empty. This is how a
  // missing extension differs from a range without peaks.
  EXPECT_FALSE(centroiding.centroidedDataPointsFromXToX(100.0, 100.01, {}, workObjects).value());
}

TEST_F(OnePeak, IntegrationAtTheLastPointEndsThere) {
  const std::vector<XYPoint> points{{99.98, 1.0}, {99.99, 2.0}, {100.00, 3.0}};
  PeakTestSpectrum spectrum = spectrumOf(points);
  // The extension starts at the maximum itself and reaches to 100.1, past the last point, so the
  // region has to be cut at the end of the data.
  spectrum.extensionAt = [](double x) { return Interval{x, 0.1}; };
  const std::optional<IntegratedPeak> peak =
      SpectrumCentroiding(spectrum, 2.0f).centroidPeakByIntegrationAtIndexOfSpectrumData(2, points);
  ASSERT_TRUE(peak);
  // Indexes 0 and 1 lie before the extension and are joined as the falling left flank; the length
  // 3 ends exactly at the last point.
  EXPECT_EQ(peak->blankedOutPeakIndexRange, (IndexRange{0, 3}));
}

TEST_F(OnePeak, NarrowWidthsDownToZeroStillCentroidEachPeak) {
  // These widths are at or below one grid step, so an extension may cover no point besides the
  // maximum, and with 0.0 it has no length at all.
  for (double width : {0.01, 0.001, 0.0}) {
    std::vector<XYPoint> points;
    // Four points, at k = 5, 15, 25 and 35, stand out with 100 over neighbours of 1.
    for (int k = 0; k < 40; ++k) points.push_back({100.0 + 0.01 * k, k % 10 == 5 ? 100.0 : 1.0});
    PeakTestSpectrum spectrum = spectrumOf(points);
    spectrum.extensionAt = [width](double x) { return Interval{x - width / 2.0, width}; };
    CentroidingWorkObjects workObjects;
    Expected<std::optional<std::vector<XYPoint>>> list =
        SpectrumCentroiding(spectrum, 2.0f).centroidedDataPointsFromXToX(100.0, 100.39, {}, workObjects);
    ASSERT_TRUE(list.has_value() && list->has_value()) << width;
    // No intensity may be lost or counted twice: the points sum to 4 * 100 + 36 * 1 = 436.
    EXPECT_NEAR(sumOfY(**list), sumOfY(points), 1e-9) << width;
    // A lower bound is enough, since leftover points of the baseline may form centroids of their
    // own.
    EXPECT_GE((*list)->size(), 4u) << width;
  }
}

TEST_F(OnePeak, MethodFollowsTheWidthAtTheMiddleOfTheRange) {
  // Without a model peak shape every fit fails: a fitted list is empty, an integrated one is not.
  const std::vector<XYPoint> points{{99.98, 1.0}, {99.99, 5.0}, {100.00, 10.0}, {100.01, 5.0}, {100.02, 1.0}};
  // An extension of 0.3 is still integrated and 0.31 is already fitted, which pins the switch
  // between the methods to this narrow step.
  for (auto [width, integrates] : {std::pair{0.3, true}, std::pair{0.31, false}}) {
    PeakTestSpectrum spectrum = spectrumOf(points);
    spectrum.extensionAt = [width](double x) { return Interval{x - width / 2.0, width}; };
    CentroidingWorkObjects workObjects;
    Expected<std::optional<std::vector<XYPoint>>> list =
        SpectrumCentroiding(spectrum, 2.0f).centroidedDataPointsFromXToX(99.98, 100.02, {}, workObjects);
    ASSERT_TRUE(list.has_value() && list->has_value()) << width;
    EXPECT_EQ((*list)->empty(), !integrates) << width;
  }
}

TEST_F(OnePeak, ManualCentroidWeighsThePointsAboveTheBackground) {
  // The background around the peak is the mean of its five lowest points: 2.
  std::vector<XYPoint> points;
  // The baseline of 2 runs far beyond the peak, so that enough untouched points surround it for
  // the background estimate.
  for (int k = 0; k < 30; ++k) points.push_back({99.90 + 0.01 * k, 2.0});
  points[14].y = 6.0;
  points[15].y = 12.0;
  points[16].y = 4.0;
  PeakTestSpectrum spectrum = spectrumOf(points);
  spectrum.extensionAt = [](double x) { return Interval{x - 0.02, 0.04}; };
  PeakFittingWorkObjects workObjects = PeakFittingWorkObjects::allocate().value();
  const ManualCentroid centroid =
      SpectrumCentroiding(spectrum, 2.0f)
          .manuallyCentroidPeakAtIndexOfSpectrumData(15, points, IndexRange{13, 5}, workObjects);
  EXPECT_FLOAT_EQ(centroid.background, 2.0f);
  ASSERT_TRUE(centroid.numberOfPointsUsed);
  // The points 13 and 17 lie at the background, have no weight and are not counted.
  EXPECT_EQ(*centroid.numberOfPointsUsed, 3);
  ASSERT_TRUE(centroid.centroidedPeak);
  // The weights are the intensities less the background of 2: 6, 12 and 4 become 4, 10 and 2,
  // which sum to 16.
  const double weighted = 4.0 * points[14].x + 10.0 * points[15].x + 2.0 * points[16].x;
  EXPECT_NEAR(centroid.centroidedPeak->x, weighted / 16.0, 1e-12);
  // The background is taken off for the position but not for the intensity, which is 6 + 12 + 4 =
  // 22.
  EXPECT_DOUBLE_EQ(centroid.centroidedPeak->y, 22.0);
  // The call writes to the caller's points: the whole range is levelled to the background, so the
  // same peak is not found again.
  for (std::size_t k = 13; k < 18; ++k) EXPECT_EQ(points[k].y, 2.0) << k;

  const ManualCentroid outside =
      SpectrumCentroiding(spectrum, 2.0f)
          .manuallyCentroidPeakAtIndexOfSpectrumData(5, points, IndexRange{13, 5}, workObjects);
  EXPECT_FALSE(outside.centroidedPeak);
  EXPECT_FALSE(outside.numberOfPointsUsed);
}

TEST(BackgroundEstimation, MeanOfTheFiveLowestNeverBelowOne) {
  std::vector<double> scratch;
  const std::vector<XYPoint> low{{1.0, 0.2}, {2.0, 0.2}, {3.0, 0.2}, {4.0, 0.2}};
  // The mean of 0.2 is raised to the lower limit of 1.
  EXPECT_EQ(SpectrumCentroiding::backgroundEstimationForIndexRangeOfData({0, 3}, low, scratch), 1.0);
  std::vector<XYPoint> points;
  for (double y : {50.0, 3.0, 9.0, 4.0, 40.0, 5.0, 6.0, 7.0, 30.0}) points.push_back({points.size() * 1.0, y});
  // The five lowest are 3, 4, 5, 6 and 7 with the mean 5; the peaks of 30, 40 and 50 have no
  // influence.
  EXPECT_DOUBLE_EQ(SpectrumCentroiding::backgroundEstimationForIndexRangeOfData({0, 9}, points, scratch), 5.0);
  // A range past the last point counts the points up to the end.
  EXPECT_DOUBLE_EQ(SpectrumCentroiding::backgroundEstimationForIndexRangeOfData({5, 100}, points, scratch), 12.0);
  // One point, 30, is left at the end of the list. It is not taken as the background; the result
  // is the lower limit of 1.
  EXPECT_EQ(SpectrumCentroiding::backgroundEstimationForIndexRangeOfData({8, 2}, points, scratch), 1.0);
}

TEST(SpectrumIntegration, TrapezoidsOneGridStepForASinglePointAndNothingForNone) {
  // The spectrum holds no points because the integration takes them as an argument and asks the
  // spectrum for the grid step.
  PeakTestSpectrum spectrum({}, std::make_shared<SpectrumModel>());
  spectrum.fixedUncertainty = 0.02;
  EXPECT_EQ(integrateSpectrumPoints({}, spectrum), 0.0);
  // A single point has no neighbour to span a trapezoid with, so it counts as one grid step wide:
  // 50 * 0.02 = 1.
  EXPECT_DOUBLE_EQ(integrateSpectrumPoints(std::vector<XYPoint>{{100.0, 50.0}}, spectrum), 1.0);
  // The trapezoids follow the actual spacing: (2 + 4) / 2 * 1 = 3 and (4 + 0) / 2 * 2 = 4,
  // together 7.
  EXPECT_DOUBLE_EQ(integrateSpectrumPoints(std::vector<XYPoint>{{1.0, 2.0}, {2.0, 4.0}, {4.0, 0.0}}, spectrum), 7.0);
}

TEST(CentroidedSpectrum, PointsAreSelectedByIntensityAndReturnedInMzOrder) {
  std::vector<XYPoint> points;
  for (double y : {5.0, 80.0, 20.0, 60.0, 1.0, 90.0, 30.0, 10.0, 40.0, 70.0})
    points.push_back({100.0 + static_cast<double>(points.size()), y});
  // The last argument marks the spectrum as centroided, so its points are picked from as they are
  // and no peaks are searched.
  const PeakTestSpectrum spectrum(points, peaktest::gaussModel(0.1), true);
  const SpectrumCentroiding centroiding(spectrum, 2.0f);
  CentroidingWorkObjects workObjects;
  const std::vector<XYPoint> three =
      centroiding.centroidedDataPointsByIntegrationFromXToX(99.0, 110.0, withLimit(3), workObjects);
  // By intensity the choice is 90, 80 and 70 at 105, 101 and 109; the list is then put back into
  // m/z order.
  EXPECT_EQ(xOf(three), (std::vector<double>{101.0, 105.0, 109.0}));
  EXPECT_EQ(three[1].y, 90.0);  // no rescaling
  // Two points lie in this range, fewer than the limit of 3, and both are returned.
  const std::vector<XYPoint> twoOfTwo =
      centroiding.centroidedDataPointsByIntegrationFromXToX(100.5, 102.5, withLimit(3), workObjects);
  EXPECT_EQ(xOf(twoOfTwo), (std::vector<double>{101.0, 102.0}));
  // The fitting entry point also just selects points when the spectrum is centroided. The bounds
  // are reversed here, and no fitting work objects have been allocated.
  const Expected<std::vector<XYPoint>> aboveThreshold =
      centroiding.centroidedDataPointsByPeakfittingFromXToX(110.0, 99.0, withThreshold(50.0f), workObjects);
  ASSERT_TRUE(aboveThreshold.has_value());
  EXPECT_EQ(xOf(*aboveThreshold), (std::vector<double>{101.0, 103.0, 105.0, 109.0}));
}

// Wide peaks (model width 0.5, extension about 0.55 m/z) on a noisy background of about 50:
// centroided by fitting.
struct WidePeaks : ::testing::Test {
  // Members are initialised in the order of their declaration, and spectrum is built from model
  // and peaks, so it has to stay below them.
  std::shared_ptr<SpectrumModel> model = peaktest::gaussModel(0.5);
  std::vector<ProfilePeak> peaks{{402.0, 3000.0}, {405.0, 1000.0}, {408.0, 2000.0}};
  PeakTestSpectrum spectrum{peaktest::profilePoints(*model, peaks, 399.0, 411.0, 50.0, 2.0), model};
  CentroidingWorkObjects workObjects;
};

TEST_F(WidePeaks, FittingFindsEveryPeakWithTheBackgroundTakenOff) {
  // Allocated by the test and not left to the call, because the state of the fit is inspected
  // afterwards.
  workObjects.peakFittingWorkObjects = PeakFittingWorkObjects::allocate().value();
  const SpectrumCentroiding centroiding(spectrum, 2.0f);
  Expected<std::optional<std::vector<XYPoint>>> list =
      centroiding.centroidedDataPointsFromXToX(400.0, 410.0, {}, workObjects);
  ASSERT_TRUE(list.has_value() && list->has_value());
  const std::vector<XYPoint>& centroids = **list;
  ASSERT_EQ(centroids.size(), peaks.size());
  // This total is summed over the raw profile, background included. Taking the background off
  // therefore shows in the ratios between the centroids, not in their sum.
  const double total = widenedTotal(spectrum, 400.0, 410.0);
  EXPECT_NEAR(sumOfY(centroids), total, 1e-6 * total);
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    // The fit yields a centroid, not the x of the maximum, so the model's own conversion gives the
    // expected position.
    EXPECT_NEAR(centroids[k].x, model->centroidedXForModelPeakMaximumAtX(peaks[k].mz), 0.01) << k;
    // The weakest peak is the reference because background left in it would weigh most: a ratio
    // such as 3000 / 1000 = 3 would be pulled towards 1, beyond the 3 percent allowed.
    EXPECT_NEAR(centroids[k].y / centroids[1].y, peaks[k].height / peaks[1].height,
                0.03 * peaks[k].height / peaks[1].height)
        << k;
  }
  // The second pass ran with the background held; the next call starts from it.
  EXPECT_TRUE(workObjects.peakFittingWorkObjects->fit.fixBackground);
  ASSERT_TRUE(workObjects.peakFittingWorkObjects->backgroundEstimation);
  EXPECT_NEAR(*workObjects.peakFittingWorkObjects->backgroundEstimation, 50.0, 5.0);
}

TEST_F(WidePeaks, ReusedWorkObjectsGiveTheSameListAgain) {
  workObjects.peakFittingWorkObjects = PeakFittingWorkObjects::allocate().value();
  const SpectrumCentroiding centroiding(spectrum, 2.0f);
  const std::vector<XYPoint> first =
      centroiding.centroidedDataPointsByPeakfittingFromXToX(399.0, 411.0, {}, workObjects).value();
  // Confirms that the second call starts from a changed state, with the background held from the
  // first one.
  ASSERT_TRUE(workObjects.peakFittingWorkObjects->fit.fixBackground);
  const std::vector<XYPoint> second =
      centroiding.centroidedDataPointsByPeakfittingFromXToX(399.0, 411.0, {}, workObjects).value();
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t k = 0; k < first.size(); ++k) {
    // The two runs start from different background values, so the fits agree closely but need not
    // be identical.
    EXPECT_NEAR(second[k].x, first[k].x, 1e-3) << k;
    EXPECT_NEAR(second[k].y, first[k].y, 1e-3 * first[k].y) << k;
  }
}

TEST_F(WidePeaks, FittingWithoutOwnWorkObjectsAllocatesForTheCall) {
  const Expected<std::vector<XYPoint>> list =
      SpectrumCentroiding(spectrum, 2.0f).centroidedDataPointsByPeakfittingFromXToX(400.0, 410.0, {}, workObjects);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->size(), peaks.size());
  // Work objects that the call allocates for itself are not handed back, so the member stays empty
  // and no background estimate is kept.
  EXPECT_FALSE(workObjects.peakFittingWorkObjects);
}

TEST_F(WidePeaks, APeakBelowTheFitThresholdLeavesTheBackgroundAndNoArea) {
  // A copy is needed because centroiding a peak overwrites its points.
  std::vector<XYPoint> points = spectrum.points();
  const std::size_t top = indexOfClosestPointToXOfData(points, 405.0);
  PeakFittingWorkObjects fitting = PeakFittingWorkObjects::allocate().value();
  // The peak rises to about 1050, far below the threshold of 1.0e6, so it is not given an area.
  const std::optional<FittedPeak> peak =
      SpectrumCentroiding(spectrum, 1.0e6f).centroidPeakByPeakFittingAtIndexOfSpectrumData(top, points, fitting);
  ASSERT_TRUE(peak);
  // The peak is still answered, with the area 0 and a usable background, so a caller can tell it
  // from a bad index, which gives no answer.
  EXPECT_EQ(peak->centroidedPeak.y, 0.0);
  EXPECT_NEAR(peak->backgroundLevel, 50.0, 5.0);
  // The top point has been lowered to the background although nothing was fitted, which keeps a
  // search for the next maximum from returning to it.
  EXPECT_FLOAT_EQ(static_cast<float>(points[top].y), peak->backgroundLevel);
  EXPECT_FALSE(SpectrumCentroiding(spectrum, 2.0f)
                   .centroidPeakByPeakFittingAtIndexOfSpectrumData(points.size(), points, fitting));
}

// Work objects sized and filled by a larger spectrum must give exactly the list that fresh ones
// give: no stale buffer content may leak into the next spectrum. Fresh fitting work objects get
// the background estimate that the used ones hand on, the one state that is carried on purpose.
TEST(ReusedWorkObjects, GiveExactlyTheListsOfFreshOnes) {
  struct Case {
    const char* what;
    double peakWidth;
    double background;
    double noise;
  };
  // The width alone selects the method: 0.1 is integrated and 0.5 is fitted, the latter with a
  // noisy background.
  for (const Case& c : {Case{"integration", 0.1, 0.0, 0.0}, Case{"peak fitting", 0.5, 50.0, 2.0}}) {
    const std::shared_ptr<SpectrumModel> model = peaktest::gaussModel(c.peakWidth);
    const std::vector<ProfilePeak> many{{396.0, 900.0}, {399.0, 5000.0}, {403.0, 700.0},
                                        {407.0, 2500.0}, {412.0, 1500.0}, {417.0, 4000.0}};
    const std::vector<ProfilePeak> few{{402.0, 3000.0}, {405.0, 1000.0}, {408.0, 2000.0}};
    const PeakTestSpectrum large(peaktest::profilePoints(*model, many, 394.0, 420.0, c.background, c.noise), model);
    const PeakTestSpectrum small(peaktest::profilePoints(*model, few, 399.0, 411.0, c.background, c.noise), model);

    CentroidingWorkObjects used;
    // Allocated for the integration case too, because the estimate is copied through both pointers
    // below.
    used.peakFittingWorkObjects = PeakFittingWorkObjects::allocate().value();
    // The large spectrum spans 26 m/z units against 12 for the small one, so the buffers end up
    // longer than the next call needs.
    ASSERT_TRUE(SpectrumCentroiding(large, 2.0f).centroidedDataPointsFromXToX(395.0, 419.0, {}, used).has_value());
    CentroidingWorkObjects fresh;
    fresh.peakFittingWorkObjects = PeakFittingWorkObjects::allocate().value();
    // Must stand between the two runs on the used objects: the large spectrum has to have left its
    // estimate, and the small one has not yet replaced it.
    fresh.peakFittingWorkObjects->backgroundEstimation = used.peakFittingWorkObjects->backgroundEstimation;

    const SpectrumCentroiding centroiding(small, 2.0f);
    const Expected<std::optional<std::vector<XYPoint>>> fromUsed =
        centroiding.centroidedDataPointsFromXToX(400.0, 410.0, {}, used);
    const Expected<std::optional<std::vector<XYPoint>>> fromFresh =
        centroiding.centroidedDataPointsFromXToX(400.0, 410.0, {}, fresh);
    ASSERT_TRUE(fromUsed.has_value() && fromUsed->has_value()) << c.what;
    ASSERT_TRUE(fromFresh.has_value() && fromFresh->has_value()) << c.what;
    // Guards against two lists that agree because both are empty or incomplete.
    EXPECT_EQ(fromUsed->value().size(), few.size()) << c.what;
    // Compared exactly, without a tolerance: the same input and starting state must lead to the
    // same arithmetic, so the smallest difference points to leftover buffer content.
    EXPECT_EQ(fromUsed->value(), fromFresh->value()) << c.what;
  }
}

TEST(CentroidingThresholds, ComeFromTheDefaultOfTheSpectrumKind) {
  // The defaults are registered as strings and have to be read as numbers. Different values for
  // the two keys show which one was used.
  UserDefaults::standard().registerDefaults({{std::string(centroidedPeakIntensityThresholdForMSKey), Value("2.0")},
                                             {std::string(centroidedPeakIntensityThresholdForMSMSKey), Value("7.5")}});
  EXPECT_EQ(SpectrumCentroiding::fitIntensityThresholdFromDefaults(false), 2.0f);
  EXPECT_EQ(SpectrumCentroiding::fitIntensityThresholdFromDefaults(true), 7.5f);
}

}  // namespace
}  // namespace tessivane
