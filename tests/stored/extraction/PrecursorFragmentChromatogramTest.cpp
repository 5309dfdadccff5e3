// Chromatograms of runs with parallel fragmentation: a precursor range combined with fragment
// ranges, and the fragment chromatogram points of one range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

constexpr double precursorFrom = 400.48, precursorTo = 400.52;
// Start and length: fragmentA covers 149.98 - 150.02 around the fragment at 150.0, and fragmentB
// covers 150.28 - 150.32 around the one at 150.3.
const Interval fragmentA{149.98, 0.04};
const Interval fragmentB{150.28, 0.04};
// The fragment grid ends at 149.5 + 99 * 0.01 = 150.49, so a range from 160 to 161 finds no point
// in any fragment spectrum.
const Interval beyondFragmentGrid{160.0, 1.0};

// 12 MS1 spectra at 1.0, 1.125, ... 2.375, each followed 0.001 later by a fragment spectrum; one
// ion at m/z 400.5 with fragments at 150.0 and 150.3, eluting at 1.75.
class PrecursorFragmentChromatogramTest : public testing::SyntheticRunStoreTest {
protected:
  // The flag changes only how the run is marked; fragment spectra are built in either case, so a
  // refused extraction cannot be put down to their absence.
  static testing::SyntheticRunSpec runSpec(bool parallel = true) {
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(12, 1.0, 0.125);
    spec.grid = {400.0, 0.01, 100};
    spec.fragmentGrid = {149.5, 0.01, 100};
    spec.fragmentSpectra = true;
    spec.parallelFragmentation = parallel;
    spec.ions = {{.mz = 400.5,
                  .apexTime = 1.75,
                  .timeSigma = 0.5,
                  .fragments = {{.mz = 150.0, .relativeIntensity = 0.5}, {.mz = 150.3, .relativeIntensity = 0.2}}}};
    return spec;
  }

  // The base fixture is set up first because savedRun() builds on it. Each test gets a freshly
  // saved run and may change it.
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    built_ = savedRun(runSpec());
    ASSERT_NE(built_.run, nullptr);
  }

  // The geometric mean of the precursor sum and the fragment sums at spectrum i, read directly.
  double expectedValue(std::size_t i, const std::vector<Interval>& fragments) const {
    double logSum = std::log(ySumBetweenXAndX(*built_.spectra[i], precursorFrom, precursorTo));
    for (const Interval& range : fragments)
      logSum += std::log(ySumBetweenXAndX(*built_.fragmentSpectra[i], range.location, range.end()));
    return std::exp(logSum / static_cast<double>(fragments.size() + 1));
  }

  // Passes the precursor bounds in reverse, upper one first, so the tests that use this helper
  // also cover bounds given in either order.
  std::optional<ChromatographicDataPoints> extract(const std::vector<Interval>& fragments, double t1, double t2,
                                                   std::uint64_t steps = 1) {
    return chromatographicDataPointsFromXToXAndFragmentXRangesFromTimeToTimeWithSamplingSteps(
        *built_.run, precursorTo, precursorFrom, fragments, t1, t2, steps);
  }

  testing::SyntheticRun built_;
};

TEST_F(PrecursorFragmentChromatogramTest, ValueIsTheGeometricMeanOfPrecursorAndFragmentSums) {
  struct Case {
    const char* what;
    std::vector<Interval> fragments;
  };
  const Case cases[] = {
      {"two fragments", {fragmentA, fragmentB}},
      {"one fragment", {fragmentB}},
      {"no fragments: the precursor sum", {}},
  };
  for (const Case& c : cases) {
    const std::optional<ChromatographicDataPoints> points = extract(c.fragments, 0.0, 10.0);
    ASSERT_TRUE(points.has_value()) << c.what;
    ASSERT_EQ(points->xValues.size(), 12u) << c.what;
    ASSERT_EQ(points->yValues.size(), 12u) << c.what;
    double largest = 0.0;
    for (std::size_t i = 0; i < 12; ++i) {
      // The time of a point is that of the MS1 spectrum, not of the fragment spectrum that starts
      // 0.001 later.
      EXPECT_EQ(points->xValues[i], built_.spectra[i]->startX2()) << c.what;
      // The tolerance is relative because the mean may be rounded differently when it is worked
      // out in another order of steps.
      EXPECT_NEAR(points->yValues[i], expectedValue(i, c.fragments), 1e-9 * expectedValue(i, c.fragments))
          << c.what << " at " << i;
      largest = std::max(largest, points->yValues[i]);
    }
    EXPECT_EQ(points->yMax, largest) << c.what;
    // Makes sure that real intensities were compared and not a row of values close to 0.
    EXPECT_GT(largest, 100.0) << c.what;
  }
}

TEST_F(PrecursorFragmentChromatogramTest, AnyEmptySumSilencesThePoint) {
  // fragmentA alone would give intensity; the empty second range makes the product, and with it
  // the geometric mean, 0. The points keep their places with value 0 and are not dropped.
  const std::optional<ChromatographicDataPoints> noFragment = extract({fragmentA, beyondFragmentGrid}, 0.0, 10.0);
  ASSERT_TRUE(noFragment.has_value());
  EXPECT_EQ(noFragment->yValues, std::vector<double>(12, 0.0)) << "a fragment range without intensity";
  EXPECT_EQ(noFragment->yMax, 0.0);

  const std::optional<ChromatographicDataPoints> noPrecursor =
      chromatographicDataPointsFromXToXAndFragmentXRangesFromTimeToTimeWithSamplingSteps(
          *built_.run, 500.0, 501.0, std::vector<Interval>{fragmentA}, 0.0, 10.0, 1);
  ASSERT_TRUE(noPrecursor.has_value());
  EXPECT_EQ(noPrecursor->yValues, std::vector<double>(12, 0.0)) << "a precursor range without intensity";
}

// Kept are the first spectrum and those whose number, counted from one, is a multiple of the step:
// with 3 the numbers 1, 3, 6, 9 and 12, which are the positions 0, 2, 5, 8 and 11. Range list
// extraction samples differently, at positions 0, 3, 6 and 9.
TEST_F(PrecursorFragmentChromatogramTest, StepsKeepTheFirstAndEveryStepsThSpectrumCountedFromOne) {
  const std::optional<ChromatographicDataPoints> points = extract({fragmentA}, 10.0, 0.0, 3);
  ASSERT_TRUE(points.has_value());
  std::vector<std::optional<double>> expected;
  for (std::size_t position : {0, 2, 5, 8, 11}) expected.push_back(built_.spectra[position]->startX2());
  EXPECT_EQ(std::vector<std::optional<double>>(points->xValues.begin(), points->xValues.end()), expected);

  // Steps 0 counts as 1. The spectrum at 1.625, the first after the bound 1.6, is not taken,
  // unlike on the direct path of a range list.
  const std::optional<ChromatographicDataPoints> window = extract({fragmentA}, 1.1, 1.6, 0);
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->xValues, (std::vector<double>{1.125, 1.25, 1.375, 1.5})) << "spectra starting in the window";
}

TEST_F(PrecursorFragmentChromatogramTest, UsedSpectraAreFaultedAgainButKeepUnsavedChanges) {
  // Turning this spectrum back into a fault would throw the new name away, so the extraction has
  // to leave changed objects alone while it releases the others.
  built_.spectra[4]->setSpectrumName("renamed, not saved");
  ASSERT_TRUE(extract({fragmentA}, 0.0, 10.0).has_value());
  EXPECT_TRUE(built_.spectra[3]->isFault());
  EXPECT_TRUE(built_.fragmentSpectra[3]->isFault());
  EXPECT_EQ(built_.spectra[4]->spectrumName(), "renamed, not saved");
}

TEST_F(PrecursorFragmentChromatogramTest, NothingWithoutParallelFragmentationOrFragmentSpectra) {
  // The first fragment spectrum starts at 1.001, so the window up to 0.9 holds none, and the
  // answer is nullopt instead of points with value 0.
  EXPECT_EQ(extract({fragmentA}, 0.0, 0.9), std::nullopt) << "no fragment spectra in the window";
  built_.run->setParallelFragmentation(false);
  EXPECT_EQ(extract({fragmentA}, 0.0, 10.0), std::nullopt);
  EXPECT_TRUE(
      fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*built_.run, 149.98, 150.02, 0.0, 10.0, 1)
          .empty());
  built_.run->setParallelFragmentation(std::nullopt);
  EXPECT_EQ(extract({fragmentA}, 0.0, 10.0), std::nullopt) << "unset counts as no parallel fragmentation";
}

TEST_F(PrecursorFragmentChromatogramTest, FragmentPointsSampleTheFragmentSpectrumWindow) {
  // The fragment window 1.0 - 2.0 holds the fragment spectra at 1.001 ... 1.876 (8).
  const std::vector<XYPoint> points =
      fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*built_.run, 150.02, 149.98, 2.0, 1.0, 2);
  ASSERT_EQ(points.size(), 4u);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const FragmentSpectrum& fragment = *built_.fragmentSpectra[2 * k];
    // A missing start time becomes -1.0, which matches no point, so it fails the comparison
    // instead of being read from an empty optional.
    EXPECT_EQ(points[k].x, fragment.startX2().value_or(-1.0)) << k;
    EXPECT_EQ(points[k].y, ySumBetweenXAndX(fragment, 149.98, 150.02)) << k;
  }
  EXPECT_EQ(
      fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*built_.run, 149.98, 150.02, 1.0, 2.0, 0)
          .size(),
      8u)
      << "steps 0 counts as 1";
  EXPECT_EQ(
      fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*built_.run, 149.98, 150.02, 7.0, 9.0, 1)
          .size(),
      1u)
      << "a window after the run holds the last fragment spectrum";
  EXPECT_TRUE(fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*built_.run, 149.98, 150.02,
                                                                                    std::nan(""), 9.0, 1)
                  .empty());
}

TEST_F(PrecursorFragmentChromatogramTest, RunWithoutParallelFragmentationAnswersNothing) {
  // Here the run is saved without parallel fragmentation from the start, whereas the test above
  // switches the flag off on a run already built with it.
  const testing::SyntheticRun dependent = savedRun(runSpec(false));
  ASSERT_NE(dependent.run, nullptr);
  EXPECT_EQ(chromatographicDataPointsFromXToXAndFragmentXRangesFromTimeToTimeWithSamplingSteps(
                *dependent.run, precursorFrom, precursorTo, std::vector<Interval>{fragmentA}, 0.0, 10.0, 1),
            std::nullopt);
  EXPECT_TRUE(fragmentChromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(*dependent.run, 149.98, 150.02, 0.0,
                                                                                    10.0, 1)
                  .empty());
}

}  // namespace
}  // namespace tessivane
