// The combined peak shape curve of the fragment peaks at a correlation time point: scaling to the
// apex, the noise gate, the average over all peaks, the apex, the model step and the time point.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "operations/correlation/CorrelationStoreTest.h"
#include "operations/correlation/CorrelationTimePoint.h"
#include "operations/correlation/FragmentPeakShapeCurve.h"

namespace tessivane {
namespace {

// Start and step are exact in binary, so the times 5.0, 5.5, 6.0 and so on carry no rounding error
// of their own. Chromatogram index i lies at 5.0 + 0.5 i, which is the conversion the expected
// apex times below rely on.
constexpr double shapeCurveStartX = 5.0;
constexpr double shapeCurveDeltaX = 0.5;

// The store fixture supplies the context, group and window; each test builds its peaks from plain
// intensity lists. A peak's maximum and range count in chromatogram indexes, while an apex index
// counts from the first point of the curve, so the two differ by the start of the range.
class FragmentPeakShapeCurveTest : public testing::CorrelationStoreTest {
protected:
  // A fragment chromatogram on the common axis: point i at startX + deltaX i with intensities[i].
  FragmentCharacteristics fragment(const std::vector<double>& intensities, std::optional<NoiseLevel> noise = {}) const {
    // A new random fragment ID is drawn on each call, so two peaks with equal intensities still
    // belong to different fragments.
    FragmentCharacteristics made(group->objectID(), Uuid::random(), window->objectID());
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < intensities.size(); ++i)
      points.emplace_back(shapeCurveStartX + shapeCurveDeltaX * static_cast<double>(i), intensities[i]);
    made.noiseFilteredFragChromData = chromatogramBytes(points);
    made.fragChromNoiseLevel = std::move(noise);
    return made;
  }

  // A triangular peak over [location, location + length) with its apex of height at apexIndex, on 40 points.
  ChromatographicFragmentPeak triangle(std::size_t location, std::size_t length, std::size_t apexIndex,
                                       double height) const {
    // The flanks fall by height / length per point and do not reach 0 inside the range. With
    // location 10, length 10, apex 14 and height 500, index 10 gets 300, index 14 gets 500 and
    // index 19 gets 250; outside the range the points stay 0. The range must end within the 40
    // points.
    std::vector<double> intensities(40, 0.0);
    for (std::size_t i = location; i < location + length; ++i)
      intensities[i] = height * (1.0 - std::fabs(static_cast<double>(i) - static_cast<double>(apexIndex)) /
                                           static_cast<double>(length));
    return ChromatographicFragmentPeak{fragment(intensities), static_cast<std::int64_t>(apexIndex),
                                       IndexRange{location, length}, XYPoint{}};
  }

  static std::vector<XYPoint> filled(std::size_t rangeStart, std::size_t n,
                                     const std::vector<ChromatographicFragmentPeak>& peaks,
                                     const ChromatogramPeakModel* model, std::size_t& apexIndex, double& apexTime) {
    // The caller fixes the length of the curve and the index of its first point; the function only
    // fills the points it is given. The apex index it returns is a position in this vector, and
    // the apex time comes back through the reference.
    std::vector<XYPoint> curve(n);
    apexIndex =
        fillFragmentPeakShapeCurve(curve, shapeCurveStartX, shapeCurveDeltaX, rangeStart, peaks, model, apexTime);
    return curve;
  }
};

TEST_F(FragmentPeakShapeCurveTest, OnePeakIsScaledTo100AtItsApexOverItsRangeAndTheFirstOfEqualMaximaIsTheApex) {
  std::vector<double> intensities(12, 0.0);
  // These land on indexes 3 to 7, so the two points of 80 are indexes 5 and 6. Scaling by 100 / 80
  // gives 12.5, 50, 100, 100, 25.
  const std::vector<double> peakPoints{10, 40, 80, 80, 20};
  std::copy(peakPoints.begin(), peakPoints.end(), intensities.begin() + 3);
  const std::vector<ChromatographicFragmentPeak> peaks{
      {fragment(intensities), 6, IndexRange{3, 5}, XYPoint{}}};  // scaled at index 6 (80)
  std::size_t apexIndex = 99;
  double apexTime = 0;
  const std::vector<XYPoint> curve = filled(3, 5, peaks, nullptr, apexIndex, apexTime);
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_DOUBLE_EQ(curve[j].x, shapeCurveStartX + shapeCurveDeltaX * static_cast<double>(3 + j));
    EXPECT_DOUBLE_EQ(curve[j].y, peakPoints[j] * 100.0 / 80.0) << j;
  }
  // The peak names index 6 as its maximum, which is position 3, but the apex is searched anew in
  // the curve. The first 100 is at position 2, index 5, time 7.5.
  EXPECT_EQ(apexIndex, 2u);
  EXPECT_DOUBLE_EQ(apexTime, curve[2].x);
}

TEST_F(FragmentPeakShapeCurveTest, TwoPeaksAreAveragedWhereBothLieAndHalvedWhereOnlyOneDoes) {
  // The ranges cover indexes 10 to 19 and 15 to 29, together 20 points. At index 15 the scaled
  // values are 90 and 53.3, mean 71.7, which is the largest of the curve. The common apex
  // therefore lies at neither peak's own apex, where the mean is only 50.
  const std::vector<ChromatographicFragmentPeak> peaks{triangle(10, 10, 14, 500.0), triangle(15, 15, 22, 60.0)};
  CorrelationTimePoint timePoint{1.0, peaks};
  // The run of the window has no width table: only the average is compared here.
  std::size_t apexIndex = 0;
  double apexTime = 0;
  const std::vector<XYPoint> curve = filled(10, 20, peaks, nullptr, apexIndex, apexTime);
  for (std::size_t j = 0; j < 20; ++j) {
    const std::size_t index = 10 + j;
    const double first = index < 20 ? peaks[0].fragmentCharacteristics.intensityAt(index) * 100.0 / 500.0 : 0.0;
    const double second = index >= 15 ? peaks[1].fragmentCharacteristics.intensityAt(index) * 100.0 / 60.0 : 0.0;
    // The divisor is the number of peaks, not the number of peaks that cover the index, so a point
    // covered by one peak gets half its scaled value.
    EXPECT_NEAR(curve[j].y, (first + second) / 2.0, 1e-12) << index;
  }
  // No range is passed here: the function has to find the joint range of the peaks itself, and it
  // also moves the time point from 1.0 to the apex at 12.5.
  const std::optional<FragmentPeakShapeCurve> made =
      fragmentPeakShapeCurve(&context(), timePoint, shapeCurveStartX, 100.0, shapeCurveDeltaX);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->points.size(), 20u);
  EXPECT_DOUBLE_EQ(made->points.front().x, shapeCurveStartX + 10 * shapeCurveDeltaX);
  EXPECT_EQ(made->apexIndex, apexIndex);
  EXPECT_DOUBLE_EQ(timePoint.timePoint, made->apexTime);
  EXPECT_DOUBLE_EQ(made->apexTime, apexTime);
}

TEST_F(FragmentPeakShapeCurveTest, PointsAtOrBelowOneAndAHalfTimesTheNoiseAddNothing) {
  NoiseLevel noise;
  // A level of 10 puts the gate at 15. The point of exactly 15.0 is dropped and 15.1 passes as
  // 37.75: what passes is scaled by the apex of 40 without the noise being subtracted.
  noise.setNoiseLevels({{0.0, 10.0}});
  const std::vector<double> intensities{15.0, 15.1, 40.0, 14.0};
  const struct {
    std::optional<NoiseLevel> noise;
    std::vector<double> expected;
  } cases[] = {
      {noise, {0.0, 15.1 * 100 / 40, 100.0, 0.0}},
      {std::nullopt, {15.0 * 100 / 40, 15.1 * 100 / 40, 100.0, 14.0 * 100 / 40}},
      {NoiseLevel{}, {15.0 * 100 / 40, 15.1 * 100 / 40, 100.0, 14.0 * 100 / 40}},
  };
  // A missing noise level and one without any levels both leave the gate open. Each case needs a
  // new curve because the function adds to what the curve already holds.
  for (const auto& c : cases) {
    std::vector<XYPoint> curve(4);
    addFragmentPeakToCurve(fragment(intensities, c.noise), 2, IndexRange{0, 4}, 0, curve);
    for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(curve[j].y, c.expected[j], 1e-12) << j;
  }
}

TEST_F(FragmentPeakShapeCurveTest, AZeroApexAddsNothingButCountsAndAnAllZeroCurveTakesItsFirstPoint) {
  std::vector<ChromatographicFragmentPeak> peaks{triangle(2, 6, 4, 300.0), triangle(2, 6, 4, 300.0)};
  peaks[1].maxIndexInChromatogram = 0;  // a point of intensity 0
  std::size_t apexIndex = 0;
  double apexTime = 0;
  std::vector<XYPoint> curve = filled(2, 6, peaks, nullptr, apexIndex, apexTime);
  // The second peak cannot be scaled, since its maximum points at an intensity of 0, yet it still
  // counts in the average: (100 + 0) / 2.
  EXPECT_DOUBLE_EQ(curve[2].y, 50.0);
  EXPECT_EQ(apexIndex, 2u);

  // Now neither peak can be scaled. With all points equal to 0 the first one is the apex, so the
  // time is that of index 2, 6.0.
  peaks[0].maxIndexInChromatogram = 0;
  curve = filled(2, 6, peaks, nullptr, apexIndex, apexTime);
  for (const XYPoint& point : curve) EXPECT_EQ(point.y, 0.0);
  EXPECT_EQ(apexIndex, 0u);
  EXPECT_DOUBLE_EQ(apexTime, shapeCurveStartX + 2 * shapeCurveDeltaX);
}

TEST_F(FragmentPeakShapeCurveTest, WithAPeakModelTheIntensitiesAreTheModelsWhileTheApexStays) {
  std::vector<double> intensities(40, 0.0);
  // A Gaussian centred on index 17 with a standard deviation of 4 points. Its apex is at position
  // 12 of the range that starts at index 5.
  for (std::size_t i = 0; i < 40; ++i) {
    const double u = (static_cast<double>(i) - 17.0) / 4.0;
    intensities[i] = 1000.0 * std::exp(-0.5 * u * u);
  }
  const std::vector<ChromatographicFragmentPeak> peaks{{fragment(intensities), 17, IndexRange{5, 25}, XYPoint{}}};
  const ChromatogramPeakModel model(nullptr, "run", {});
  std::size_t plainApex = 0, modelledApex = 0;
  double plainTime = 0, modelledTime = 0;
  const std::vector<XYPoint> plain = filled(5, 25, peaks, nullptr, plainApex, plainTime);
  const std::vector<XYPoint> modelled = filled(5, 25, peaks, &model, modelledApex, modelledTime);
  EXPECT_EQ(modelledApex, plainApex);
  EXPECT_DOUBLE_EQ(modelledTime, plainTime);

  std::vector<double> times, averaged;
  for (const XYPoint& point : plain) {
    times.push_back(point.x);
    averaged.push_back(point.y);
  }
  // The expected values repeat the model step by hand: the parameters are measured on the averaged
  // curve at its plain apex time, and every intensity is then replaced by the model's value at the
  // same x.
  const ChromPeakModelParameters parameters =
      model.measurePeakShapeParametersWithXDataYDataAt(times, averaged, plainTime);
  for (std::size_t j = 0; j < modelled.size(); ++j)
    EXPECT_DOUBLE_EQ(modelled[j].y, ChromatogramPeakModel::peakShapeValueForXAndCurveParameters(times[j], parameters));
  // Without this check a model step that changed nothing could go unnoticed if the model happened
  // to reproduce the averages.
  EXPECT_NE(modelled, plain);
}

TEST_F(FragmentPeakShapeCurveTest, NoPeaksNoContextOrNoIndexesGiveNoCurveAndLeaveTheTime) {
  CorrelationTimePoint empty{3.25, {}};
  EXPECT_FALSE(fragmentPeakShapeCurve(&context(), empty, 0.0, 10.0, 0.1).has_value());

  // A length of 0 keeps the loop in triangle from running, so nothing is divided by 0 there. The
  // peak exists but covers no index, which is a different case from having no peaks.
  CorrelationTimePoint emptyRange{3.25, {triangle(4, 0, 4, 100.0)}};
  EXPECT_FALSE(fragmentPeakShapeCurve(&context(), emptyRange, 0.0, 10.0, 0.1).has_value());
  EXPECT_EQ(emptyRange.timePoint, 3.25);

  // The peak itself is usable, so only the null context accounts for the missing curve.
  CorrelationTimePoint withoutContext{3.25, {triangle(4, 6, 6, 100.0)}};
  EXPECT_FALSE(fragmentPeakShapeCurve(nullptr, withoutContext, 0.0, 10.0, 0.1).has_value());
  EXPECT_EQ(withoutContext.timePoint, 3.25);
}

}  // namespace
}  // namespace tessivane
