// PeptideModel: isotope ratios and their heavy-oxygen shift, isotope counts, cluster extensions,
// model patterns on the m/z grid and the borders of their isotope peaks.
#include "numerics/chemistry/PeptideModel.h"

#include <cmath>

#include <gtest/gtest.h>

#include "numerics/Splines.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {
namespace {

// A neutral mass M at charge z lies at M / z + p on the m/z axis, and a position x stands for the
// mass (x - p) * z. The tests below use both directions.
constexpr double p = PeptideModel::protonMass;

TEST(PeptideModel, RatiosAtMass1000) {
  // Ratios are scaled to the tallest isotope, which gets exactly 1. At mass 1000 that is isotope
  // 0; the next test shows it moving to isotope 1 for heavier peptides.
  const PeptideModel::IsotopeRatios ratios = PeptideModel::relativeIsotopeRatiosForMass(1000.0);
  EXPECT_EQ(ratios[0], 1.0) << "the monoisotopic peak is the most intense";
  EXPECT_NEAR(ratios[1], 0.558, 0.001);
  EXPECT_NEAR(ratios[2], 0.221, 0.001);
  for (double ratio : ratios) EXPECT_GE(ratio, 0.0);
}

TEST(PeptideModel, HeavyMassesCountFromTheMostIntenseIsotope) {
  const PeptideModel::IsotopeRatios light = PeptideModel::relativeIsotopeRatiosForMass(1700.0);
  const PeptideModel::IsotopeRatios heavy = PeptideModel::relativeIsotopeRatiosForMass(1900.0);
  EXPECT_EQ(light[0], 1.0);
  EXPECT_EQ(heavy[1], 1.0);
  EXPECT_LT(heavy[0], 1.0);
  // Counting starts at 1, so isotope 0 is included without being compared, and it stops at the
  // first ratio not above the threshold or at seven. A threshold of 0 therefore gives all seven,
  // while a mass of 0 or a negative threshold gives none.
  std::int64_t expected = 1;
  while (expected < 7 && heavy[static_cast<std::size_t>(expected)] > 0.3) ++expected;
  EXPECT_EQ(PeptideModel::numberOfIsotopesForPeptideMassAtIntensityRatioThreshold(1900.0, 0.3), expected);
  EXPECT_EQ(PeptideModel::numberOfIsotopesForPeptideMassAtIntensityRatioThreshold(1900.0, 0.0), 7);
  EXPECT_EQ(PeptideModel::numberOfIsotopesForPeptideMassAtIntensityRatioThreshold(0.0, 0.1), 0);
  EXPECT_EQ(PeptideModel::numberOfIsotopesForPeptideMassAtIntensityRatioThreshold(1000.0, -0.1), 0);
}

TEST(PeptideModel, FullLabelMovesEveryRatioTwoIsotopesUp) {
  const PeptideModel::IsotopeRatios plain = PeptideModel::relativeIsotopeRatiosForMass(1500.0);
  // Degree 3 must give the same as degree 1: the degree is capped at full label. A negative
  // degree, tested below, counts as no label.
  for (double degree : {1.0, 3.0}) {
    const PeptideModel::LabelledIsotopeRatios labelled =
        PeptideModel::relativeIsotopeRatiosForMassDegreeOf18OLabel(1500.0, degree);
    EXPECT_EQ(labelled[0], 0.0);
    EXPECT_EQ(labelled[1], 0.0);
    // Heavy oxygen with mass 18 is two units above the common 16, so isotope k of the plain
    // pattern lands at k + 2. Seven plain ratios therefore need indexes up to 8, and without label
    // the last of these stays 0.
    for (std::size_t k = 0; k < plain.size(); ++k) EXPECT_DOUBLE_EQ(labelled[k + 2], plain[k]) << k;
  }
  const PeptideModel::LabelledIsotopeRatios none = PeptideModel::relativeIsotopeRatiosForMassDegreeOf18OLabel(1500.0, -1);
  for (std::size_t k = 0; k < plain.size(); ++k) EXPECT_DOUBLE_EQ(none[k], plain[k]);
  EXPECT_EQ(none[8], 0.0);
}

TEST(PeptideModel, CenterOfMassAndItsInverse) {
  for (double mass : {800.0, 1500.0, 3000.0}) {
    const double center = PeptideModel::centerOfMassForFirstIsotopeAt(mass);
    EXPECT_GT(center, mass);
    // The inverse is an approximation: the way there and back returns to the first isotope within
    // half a mass unit, not exactly.
    EXPECT_NEAR(PeptideModel::firstIsotopeForCenterOfMassAt(center), mass, 0.5) << mass;
  }
}

class PeptideModelOnGridTest : public ::testing::Test {
protected:
  // Must stay declared before spectrumModel, which refers to the object this model holds.
  PeptideModel model;  // standard spectrum model: x = 0.01 i, peak width 0.1
  const SpectrumModel& spectrumModel = *model.spectrumModel();
};

TEST_F(PeptideModelOnGridTest, ClusterExtensionRunsFromFirstToLastIsotopeAboveThreshold) {
  const double x = 600.5;
  const PeptideModel::IsotopeRatios ratios = PeptideModel::relativeIsotopeRatiosForMass((x - p) * 2);
  std::size_t last = 6;
  while (ratios[last] <= 0.1) --last;
  std::optional<Interval> cluster = model.isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(x, 2, 0.1);
  ASSERT_TRUE(cluster);
  // Isotopes are taken as exactly one mass unit apart here, not isotopeSpacing. At charge 2 a last
  // isotope with index 3 would lie 1.5 above x, at 602.0.
  const double lastX = ((x - p) * 2 + static_cast<double>(last)) / 2 + p;
  EXPECT_DOUBLE_EQ(cluster->location, spectrumModel.peakExtensionWithMaximumAtX(x, 0.1)->location);
  EXPECT_DOUBLE_EQ(cluster->end(), spectrumModel.peakExtensionWithMaximumAtX(lastX, 0.1)->end());
  EXPECT_FALSE(model.isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(x, 0, 0.1));

  // For a heavy ion the most intense peak is the second isotope.
  const double heavy = 1000.0;
  std::optional<Interval> estimate =
      model.isotopeExtensionEstimateWithPeakMaximumAtXForChargeStateAndThreshold(heavy, 2, 0.1);
  // At charge 2 neighbouring isotopes are 0.5 apart. A tallest peak at 1000 that is the second
  // isotope puts the first at 999.5, and both ways must give the same interval.
  std::optional<Interval> fromFirst =
      model.isotopeExtensionWithFirstIsotopeAtXForChargeStateAndThreshold(heavy - 0.5, 2, 0.1);
  ASSERT_TRUE(estimate && fromFirst);
  EXPECT_EQ(*estimate, *fromFirst);
}

TEST_F(PeptideModelOnGridTest, PatternOnTheGrid) {
  for (std::int64_t charge : {1, 3}) {
    Expected<IsotopePattern> pattern = model.modelIsotopeShapeAtFirstIsotope(500.0, charge, 0.02, 0.1);
    ASSERT_TRUE(pattern) << pattern.error().description();
    ASSERT_FALSE(pattern->empty());
    EXPECT_EQ(pattern->mzFirstIsotope, 500.0f);
    EXPECT_EQ(pattern->xValues.size(), pattern->yValues.size());
    EXPECT_EQ(pattern->y2Values.size(), pattern->yValues.size());
    EXPECT_DOUBLE_EQ(*std::max_element(pattern->yValues.begin(), pattern->yValues.end()), 1.0);
    // The pattern keeps one grid point below the threshold at its edge, so the first value is
    // under 0.1 and the second already reaches it.
    EXPECT_LT(pattern->yValues.front(), 0.1) << "one point beyond the border on each side";
    EXPECT_GE(pattern->yValues[1], 0.1);
    EXPECT_LT(pattern->xValues.front(), 500.0);
    EXPECT_NEAR(pattern->xValues[1] - pattern->xValues[0], 0.01, 1e-9);
    EXPECT_EQ(pattern->isotopeNumbers.front(), 0u);
  }
  // The pattern is scaled to a maximum of 1, so no point reaches a threshold of 1.5. That is an
  // empty pattern and not an error, whereas charge 0 is error 91.
  Expected<IsotopePattern> unreachable = model.modelIsotopeShapeAtFirstIsotope(500.0, 1, 0.02, 1.5);
  ASSERT_TRUE(unreachable);
  EXPECT_TRUE(unreachable->empty());
  Expected<IsotopePattern> noCharge = model.modelIsotopeShapeAtFirstIsotope(500.0, 0, 0.02, 0.1);
  ASSERT_FALSE(noCharge);
  EXPECT_EQ(noCharge.error().code(), 91);
}

TEST_F(PeptideModelOnGridTest, IsotopePeakBordersEncloseEachIsotope) {
  Interval mostIntense;
  Expected<std::vector<IsotopePeakExtension>> peaks =
      model.isotopePeakExtensionsForPeptideMass(1000.0, 2, 0.5, 0.15, &mostIntense);
  ASSERT_TRUE(peaks) << peaks.error().description();
  ASSERT_GE(peaks->size(), 3u);
  // Built with the same 0.15 as the borders above; a pattern of another shape would have other
  // heights at those borders.
  Expected<IsotopePattern> pattern = model.modelIsotopeShapeAtFirstIsotope(1000.0 / 2 + p, 2, 0.15, 0.1);
  ASSERT_TRUE(pattern);
  const PeptideModel::IsotopeRatios ratios = PeptideModel::relativeIsotopeRatiosForMass(1000.0);
  for (std::size_t k = 0; k < peaks->size(); ++k) {
    // The first centre is 1000 / 2 + p, about 501.007, and each further isotope lies
    // isotopeSpacing / 2 higher because of charge 2.
    const double center = 1000.0 / 2 + p + static_cast<double>(k) * PeptideModel::isotopeSpacing / 2;
    const Interval& border = (*peaks)[k].mzInterval;
    EXPECT_LT(border.location, center) << k;
    EXPECT_GT(border.end(), center) << k;
    // The centre rarely falls on a grid point, so its height is read from the spline through the
    // pattern. The borders are checked against half of that local height, not half of the overall
    // maximum, since each isotope has its own height.
    const double height = splineInterpolationWithFloatXValues(pattern->xValues, pattern->yValues, pattern->y2Values,
                                                              center);
    for (double side : {border.location, border.end()}) {
      EXPECT_NEAR(splineInterpolationWithFloatXValues(pattern->xValues, pattern->yValues, pattern->y2Values, side),
                  0.5 * height, 0.03)
          << "the borders lie at half the height of isotope " << k;
    }
    EXPECT_EQ((*peaks)[k].relativeIntensity, ratios[k]);
  }
  // At mass 1000 isotope 0 is the tallest, so the interval handed out through the pointer is the
  // first one.
  EXPECT_EQ(mostIntense, (*peaks)[0].mzInterval);
}

TEST_F(PeptideModelOnGridTest, LabelledBordersSitAtTheirOwnIsotopes) {
  Expected<std::vector<IsotopePeakExtension>> peaks =
      model.isotopePeakExtensionsForPeptideMassDegreeOf18OLabel(1000.0, 1, 1.0, 0.5, 0.05, nullptr);
  ASSERT_TRUE(peaks) << peaks.error().description();
  ASSERT_FALSE(peaks->empty());
  // With full label the first two isotopes are empty and get no entry, so entry 0 of the result
  // belongs to the third isotope. An index into this list is not an isotope number.
  const double third = 1000.0 + p + 2 * PeptideModel::isotopeSpacing;
  EXPECT_LT((*peaks)[0].mzInterval.location, third);
  EXPECT_GT((*peaks)[0].mzInterval.end(), third) << "isotopes 0 and 1 carry no label-free intensity";
}

TEST_F(PeptideModelOnGridTest, ExtensionsWithoutMassOrChargeAreErrors) {
  // One input is missing in each pair: first the mass, then the charge. Both give code 91, while a
  // model without a spectrum model gives code 90 below.
  for (auto [mass, charge] : {std::pair{std::optional<double>(), std::int64_t{2}}, std::pair{std::optional(1000.0), std::int64_t{0}}}) {
    Expected<std::vector<IsotopePeakExtension>> peaks = model.isotopePeakExtensionsForPeptideMass(mass, charge, 0.5, 0.1, nullptr);
    ASSERT_FALSE(peaks);
    EXPECT_EQ(peaks.error().code(), 91);
  }
  PeptideModel withoutModel(nullptr, nullptr);
  Expected<std::vector<IsotopePeakExtension>> peaks =
      withoutModel.isotopePeakExtensionsForPeptideMass(1000.0, 1, 0.5, 0.1, nullptr);
  ASSERT_FALSE(peaks);
  EXPECT_EQ(peaks.error().code(), 90);
}

TEST_F(PeptideModelOnGridTest, FirstIsotopeFoundFromTheMostIntensePeak) {
  // A charge-2 cluster of a heavy peptide as profile points on the grid of the standard model.
  const double firstX = 1100.0;
  const double mass = (firstX - p) * 2;
  const PeptideModel::IsotopeRatios ratios = PeptideModel::relativeIsotopeRatiosForMass(mass);
  std::vector<XYPoint> data;
  // The points run from 1 below the first isotope to 4 above it, which covers all seven: the last
  // one lies about 6 * 0.5 = 3 above the first.
  for (double x = firstX - 1.0; x < firstX + 4.0; x += 0.01) {
    double y = 0.0;
    for (std::size_t k = 0; k < ratios.size(); ++k) {
      const double t = (x - (firstX + static_cast<double>(k) * PeptideModel::isotopeSpacing / 2)) / 0.1;
      // A Gaussian with full width 0.1 at half height: 0.05 from the centre t is 0.5, and exp(-4
      // ln 2 * 0.25) = 0.5.
      y += 1000.0 * ratios[k] * std::exp(-4.0 * std::log(2.0) * t * t);
    }
    data.push_back({x, y});
  }
  std::size_t top = 0;
  for (std::size_t i = 0; i < data.size(); ++i)
    if (data[i].y > data[top].y) top = i;
  const std::size_t first = model.firstIsotopeIndexOfDataWithPeakAtMaximumForChargeState(data, top, 2);
  // The answer is an index into the data, so the position is right to within one and a half grid
  // steps.
  EXPECT_NEAR(data[first].x, firstX, 0.015);
  // A maximum index past the end is answered with data.size(), which callers must check before
  // they index with the result.
  EXPECT_EQ(model.firstIsotopeIndexOfDataWithPeakAtMaximumForChargeState(data, data.size(), 2), data.size());
}

}  // namespace
}  // namespace tessivane
