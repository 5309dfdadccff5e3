// Tests of the measured isotope pattern of an ion around a time point.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "numerics/chemistry/PeptideModel.h"
#include "stored/extraction/ChromatogramIsotopeRatios.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

using testing::SyntheticIon;
using testing::SyntheticRunSpec;

constexpr double protonMass = PeptideModel::protonMass;
// The first isotope's index on the grids below; a neutral mass near 1500 Da expects three isotopes.
constexpr std::size_t firstIsotopeIndex = 100;

class IsotopeRatiosTest : public testing::SyntheticRunStoreTest {
protected:
  // A grid of 1/200 isotope spacing at charge z whose point firstIsotopeIndex has the neutral mass
  // 1500 at z, so that every isotope the ratios look for lies on a grid point.
  static testing::MzGrid isotopeGrid(int z) {
    const double spacing = protonMass / (200.0 * z);
    const double firstIsotope = 1500.0 / z + protonMass;
    return {firstIsotope - spacing * firstIsotopeIndex, spacing, 800};
  }

  // One ion per isotope of height heights[i] (none for 0) at mz + i * proton mass / z.
  static std::vector<SyntheticIon> cluster(double mz, int z, const std::vector<double>& heights, double apex) {
    std::vector<SyntheticIon> ions;
    for (std::size_t i = 0; i < heights.size(); ++i)
      if (heights[i] > 0)
        ions.push_back({.mz = mz + static_cast<double>(i) * protonMass / z,
                        .apexTime = apex,
                        .timeSigma = 0.8,
                        .height = heights[i]});
    return ions;
  }

  // Spectra at 0, 1, ..., 10 without baseline: only the ions leave points.
  static SyntheticRunSpec runSpec(int z) {
    SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(11, 0.0, 1.0);
    spec.grid = isotopeGrid(z);
    spec.mzSigma = 2 * spec.grid.spacing;
    spec.baseline = 0.0;
    return spec;
  }

  static double firstIsotopeMz(const SyntheticRunSpec& spec) { return spec.grid.mzAt(firstIsotopeIndex); }

  static void expectRatios(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << ", " << i;
  }
};

TEST_F(IsotopeRatiosTest, RatiosAreRelativeToTheMostIntenseIsotope) {
  SyntheticRunSpec spec = runSpec(2);
  spec.ions = cluster(firstIsotopeMz(spec), 2, {400.0, 1000.0, 300.0}, 5.0);
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, firstIsotopeMz(spec), 2, 5.0),
               {0.4, 1.0, 0.3}, "charge 2");
}

TEST_F(IsotopeRatiosTest, ChargeZeroCountsAsOne) {
  SyntheticRunSpec spec = runSpec(1);
  spec.ions = cluster(firstIsotopeMz(spec), 1, {1000.0, 800.0, 500.0}, 5.0);
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  const double mz = firstIsotopeMz(spec);
  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, mz, 1, 5.0), {1.0, 0.8, 0.5}, "charge 1");
  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, mz, 0, 5.0), {1.0, 0.8, 0.5}, "charge 0");
  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, mz, -3, 5.0), {1.0, 0.8, 0.5}, "charge -3");
}

TEST_F(IsotopeRatiosTest, AMissingIsotopeStaysZeroAndTheNextIsStillFound) {
  SyntheticRunSpec spec = runSpec(2);
  spec.ions = cluster(firstIsotopeMz(spec), 2, {1000.0, 0.0, 600.0}, 5.0);
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, firstIsotopeMz(spec), 2, 5.0),
               {1.0, 0.0, 0.6}, "second isotope missing");
}

TEST_F(IsotopeRatiosTest, NothingFoundLeavesEveryRatioAtZero) {
  SyntheticRunSpec spec = runSpec(2);
  spec.ions = cluster(firstIsotopeMz(spec), 2, {1000.0, 500.0, 250.0}, 5.0);
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  // Half an isotope spacing off: every window falls between the ion's peaks.
  const double between = firstIsotopeMz(spec) + protonMass / 4;
  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, between, 2, 5.0), {0.0, 0.0, 0.0},
               "between the peaks");

  Chromatogram* empty = newRun();
  empty->setSpectrumModel(spec.grid.spectrumModel());
  save();
  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*empty, firstIsotopeMz(spec), 2, 5.0),
               {0.0, 0.0, 0.0}, "run without spectra");
}

TEST_F(IsotopeRatiosTest, UnusableInputGivesNoRatios) {
  SyntheticRunSpec spec = runSpec(2);
  spec.ions = cluster(firstIsotopeMz(spec), 2, {1000.0, 500.0, 250.0}, 5.0);
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  struct Case {
    const char* what;
    double mz;
    std::optional<double> time;
  };
  const Case cases[] = {
      {"no time", firstIsotopeMz(spec), std::nullopt},
      {"m/z 0", 0.0, 5.0},
      {"negative m/z", -750.0, 5.0},
      {"no mass left after the proton", 0.5, 5.0},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, c.mz, 2, c.time).empty()) << c.what;
}

TEST_F(IsotopeRatiosTest, OnlyTheSpectrumAtTheTimeAndItsNeighboursCount) {
  // Two clusters at the same m/z: one elutes at the run's start, the other at its end.
  SyntheticRunSpec spec = runSpec(2);
  const double mz = firstIsotopeMz(spec);
  spec.ions = cluster(mz, 2, {1000.0, 500.0, 250.0}, 0.0);
  for (SyntheticIon& ion : cluster(mz, 2, {300.0, 1000.0, 600.0}, 10.0)) spec.ions.push_back(ion);
  for (SyntheticIon& ion : spec.ions) ion.timeSigma = 1.0;
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);

  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, mz, 2, 1.0), {1.0, 0.5, 0.25}, "early");
  // The last spectrum has no next one: its window ends with it and reaches back to its former one only.
  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, mz, 2, 10.0), {0.3, 1.0, 0.6}, "last");
  expectRatios(isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*run, mz, 2, 0.0), {1.0, 0.5, 0.25}, "first");
}

}  // namespace
}  // namespace tessivane
