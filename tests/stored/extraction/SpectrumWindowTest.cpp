// The spectrum window of a time range, and the synthetic run the extraction tests stand on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

// Checks how two times select a list of consecutive spectra, for MS1 spectra and for fragment
// spectra. Each test saves a run built from a SyntheticRunSpec and queries it; the first checks
// the links, time step and intensities of such a run, which the window tests then build on.
// Windows are compared through startsOf, by start time and not by pointer.
class SpectrumWindowTest : public testing::SyntheticRunStoreTest {
protected:
  static std::vector<double> startsOf(const std::vector<Spectrum*>& window) {
    std::vector<double> starts;
    // A spectrum without a start time shows up as -1.0, which no expected list contains.
    for (const Spectrum* spectrum : window) starts.push_back(spectrum->startX2().value_or(-1.0));
    return starts;
  }
};

TEST_F(SpectrumWindowTest, SyntheticRunIsLinkedAndCarriesItsIons) {
  testing::SyntheticRunSpec spec;
  // The starts run from 1.0 to 3.0, so spectrum 10 starts at 2.0, exactly at the ion's apex.
  spec.startTimes = testing::evenStartTimes(21, 1.0, 0.1);
  spec.ions = {{.mz = 401.0, .charge = 2, .isotopeIntensities = {1.0, 0.5}, .apexTime = 2.0, .timeSigma = 0.2}};
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  EXPECT_EQ(built.run->numberOfSpectra(), 21);
  EXPECT_NEAR(built.run->deltaTimeMin().value_or(0.0), 0.1, 1e-9);
  EXPECT_EQ(firstSpectrum(*built.run), built.spectra.front());
  EXPECT_EQ(built.spectra[3]->nextSpectrum(), built.spectra[4]);

  const Spectrum& apex = *built.spectra[10];
  double expectedSum = 0.0;  // the grid points 400.98 ... 401.02
  for (std::size_t i = 98; i <= 102; ++i) expectedSum += testing::syntheticIntensity(spec, spec.grid.mzAt(i), 2.0);
  // The bounds lie half a grid step outside 400.98 and 401.02, so rounding cannot decide whether
  // an edge point counts.
  EXPECT_NEAR(ySumBetweenXAndX(apex, 400.975, 401.025), expectedSum, 1e-3);
  // The same sum by hand: the height is 1000 at 401.00, times exp(-2) one step of 0.01 away and
  // times exp(-8) two steps away, which makes about 1271.3.
  EXPECT_NEAR(expectedSum, 1000.0 * (1 + 2 * std::exp(-2.0) + 2 * std::exp(-8.0)), 0.1);
  const double secondIsotope = testing::isotopeMz(spec.ions[0], 1);
  EXPECT_NEAR(yMaxBetweenXAndX(apex, secondIsotope - 0.01, secondIsotope + 0.01),
              testing::syntheticIntensity(spec, 401.50, 2.0), 1e-3)
      << "the grid point nearest the second isotope";
  EXPECT_LT(ySumBetweenXAndX(*built.spectra[0], 400.98, 401.02), 1.0) << "five sigmas from the apex";
}

TEST_F(SpectrumWindowTest, WindowRunsFromTheSpectrumAtTheEarlierTimeToTheLastStartingByTheLater) {
  testing::SyntheticRunSpec spec;
  spec.startTimes = {1.0, 2.0, 3.0, 4.0, 5.0};
  spec.grid.points = 20;
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  struct Case {
    const char* what;
    double t1, t2;
    std::vector<double> starts;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // The window starts at the first spectrum at or after the earlier time and ends at the last one
  // starting by the later time. For 2.2 to 2.8 these are 3.0 and 2.0, and the start wins, giving
  // {3.0}. A range outside the run gives the nearest end spectrum, so only a bound that is not a
  // number leaves the window empty here.
  const Case cases[] = {
      {"exact starts", 2.0, 4.0, {2.0, 3.0, 4.0}},
      {"bounds in either order", 4.0, 2.0, {2.0, 3.0, 4.0}},
      {"later bound between spectra steps back", 1.5, 3.5, {2.0, 3.0}},
      {"range between two spectra gives the one after", 2.2, 2.8, {3.0}},
      {"before the run", -5.0, -1.0, {1.0}},
      {"after the run", 7.0, 9.0, {5.0}},
      {"whole run and more", -1.0, 10.0, {1.0, 2.0, 3.0, 4.0, 5.0}},
      {"a point", 3.0, 3.0, {3.0}},
      {"infinite bounds", -infinity, infinity, {1.0, 2.0, 3.0, 4.0, 5.0}},
      {"not a number", nan, 3.0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(startsOf(spectrumWindowFromTimeToTime(*run, c.t1, c.t2)), c.starts) << c.what;
  EXPECT_TRUE(spectrumWindowFromTimeToTime(*newRun(), 0.0, 10.0).empty()) << "a run without spectra";
}

TEST_F(SpectrumWindowTest, FragmentWindowWalksTheFragmentSpectra) {
  testing::SyntheticRunSpec spec;
  spec.startTimes = {1.0, 2.0, 3.0, 4.0};
  spec.grid.points = 20;
  spec.fragmentGrid.points = 20;
  spec.fragmentSpectra = true;
  spec.parallelFragmentation = true;
  spec.fragmentTimeOffset = 0.5;
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_EQ(built.fragmentSpectra.size(), 4u);
  // The offset of 0.5 puts the fragment spectra at 1.5, 2.5, 3.5 and 4.5. From 2.0 the first at or
  // after is 2.5, and 4.0 steps back to 3.5.
  const std::vector<Spectrum*> window = fragmentSpectrumWindowFromTimeToTime(*built.run, 2.0, 4.0);
  EXPECT_EQ(startsOf(window), (std::vector<double>{2.5, 3.5}));
  EXPECT_NE(dynamic_cast<FragmentSpectrum*>(window.front()), nullptr);
  EXPECT_EQ(startsOf(spectrumWindowFromTimeToTime(*built.run, 2.0, 4.0)), (std::vector<double>{2.0, 3.0, 4.0}))
      << "MS1 spectra are unaffected by the fragment spectra";
}

}  // namespace
}  // namespace tessivane
