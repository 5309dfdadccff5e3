// Retention times of peptide identifications and protein group peptides: the stored and measured
// times in the own chromatogram, the static time, and times carried into other chromatograms and
// refined there within 4 or 14 peak widths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/peaks/ChromatogramPeakModel.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

// The synthetic ion and the identifications in this file share this m/z, so a time measured from
// an identification lands on the elution peak that peptideRunSpec puts into the run.
constexpr double peptideRunMZ = 401.0;

// The 161 starts run from 0 to 160 x 0.0625 = 10.0 min, and the apex times used here, 5.0 and 6.0,
// fall exactly on a start. The tolerance of 0.07 in the tests is therefore just over one spectrum
// step.
testing::SyntheticRunSpec peptideRunSpec(double apexTime) {
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(161, 0.0, 0.0625);
  spec.grid = {400.0, 0.01, 200};
  spec.ions = {{.mz = peptideRunMZ, .apexTime = apexTime, .timeSigma = 0.15}};
  return spec;
}

class PeptideRetentionTimesTest : public testing::SyntheticRunStoreTest {
protected:
  // Returns null when no run could be saved, so callers assert on the result before using it. The
  // peak width is the same at both ends of 0 to 1000 and so does not vary with time; the tests
  // count their search windows in multiples of it.
  Chromatogram* runWithApexAt(double apexTime, double peakWidth) {
    Chromatogram* run = savedRun(peptideRunSpec(apexTime)).run;
    if (run == nullptr) return nullptr;
    std::shared_ptr<ChromatogramPeakModel> peakModel = run->chromatographicPeakModel();
    EXPECT_NE(peakModel, nullptr);
    if (peakModel) peakModel->setPeakWidthParameters({{0.0, 1000.0}, {peakWidth, peakWidth}, {0.0, 0.0}});
    return run;
  }

  // The identification reaches its chromatogram through the search result, and a null run leaves
  // it unlinked. An elution time of 0.0 stands for one that is not stated.
  PeptideID* identificationIn(Chromatogram* run, double elutionTime) {
    auto* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    result->setChromatogram(run);
    auto* identification = *context().insertNewObject<PeptideID>("PeptideID");
    identification->setDatabaseSearchResult(result);
    identification->setMzValue(peptideRunMZ);
    identification->setCharge(1);
    identification->setElutionTime(elutionTime);
    return identification;
  }
};

// Adds one source of time after another to show the precedence: 0 without any, then the mean (10 +
// 12) / 2 = 11 of the spectra, then the stated 8, then the measured 9.
TEST_F(PeptideRetentionTimesTest, AnIdentificationsStoredTimes) {
  PeptideID* identification = identificationIn(nullptr, 0.0);
  EXPECT_EQ(identification->retentionTime(), 0.0);
  for (double time : {10.0, 12.0}) {
    auto* spectrum = *context().insertNewObject<FragmentSpectrum>("FragmentSpectrum");
    spectrum->setTime(time);
    ASSERT_TRUE(identification->mutableFragmentSpectrum().insert(spectrum).has_value());
  }
  EXPECT_EQ(identification->retentionTime(), 11.0) << "the mean of the fragment spectra";
  identification->setElutionTime(8.0);
  EXPECT_EQ(identification->retentionTime(), 8.0);
  identification->setElutionTimeMeasured(9.0);
  EXPECT_EQ(identification->retentionTime(), 9.0);
  EXPECT_EQ(identification->retentionTimeInChromatogram(nullptr, false), 9.0) << "not linked: the stored time";
  // The static time passes over the measured 9.0 and takes the stated elution time.
  EXPECT_EQ(identification->staticRetentionTime(), 8.0);
}

TEST_F(PeptideRetentionTimesTest, TheOwnChromatogramMeasuresOnceAndStoresTheTime) {
  Chromatogram* run = runWithApexAt(5.0, 0.3);
  ASSERT_NE(run, nullptr);
  PeptideID* identification = identificationIn(run, 4.5);
  // The window is 4 x 0.3 = 1.2 min. Even when split over both sides it reaches 0.6 from 4.5 and
  // so includes the apex at 5.0.
  const double measured = identification->retentionTimeInChromatogram(run, false);
  EXPECT_NEAR(measured, 5.0, 0.07) << "within 4 peak widths of 4.5";
  EXPECT_EQ(identification->elutionTimeMeasured(), measured);
  // A new measurement from 1.0 could not reach the apex, since even 1.2 min to one side ends at
  // 2.2. Getting the same value again shows that it was not measured anew.
  identification->setElutionTime(1.0);
  EXPECT_EQ(identification->retentionTimeInChromatogram(nullptr, false), measured) << "served from the store";

  identification->setElutionTime(4.95);
  std::optional<double> fixed = identification->staticRetentionTime();
  ASSERT_TRUE(fixed.has_value());
  EXPECT_NEAR(*fixed, 5.0, 0.07) << "refined within one peak width";
  EXPECT_EQ(identification->elutionTime(), 4.95) << "a stated time is kept";
  EXPECT_NEAR(identification->retentionTimeInChromatogram(run, true), 5.0, 0.07);

  // With no stated time the refinement starts from the measured 4.9. Unlike the 4.95 above, which
  // is kept, the empty elution time is then filled with the result.
  PeptideID* unstated = identificationIn(run, 0.0);
  unstated->setElutionTimeMeasured(4.9);
  EXPECT_NEAR(*unstated->staticRetentionTime(), 5.0, 0.07);
  EXPECT_NEAR(*unstated->elutionTime(), 5.0, 0.07) << "an empty elution time takes the refined one";
}

// The apex of the other run lies 1.0 min from the carried time. 14 x 0.2 = 2.8 min reaches it even
// when split over both sides, while 4 x 0.2 = 0.8 does not.
TEST_F(PeptideRetentionTimesTest, AnotherChromatogramRefinesTheCarriedTimeWithin4Or14PeakWidths) {
  Chromatogram* own = runWithApexAt(5.0, 0.1);
  Chromatogram* elsewhere = runWithApexAt(6.0, 0.2);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  PeptideID* identification = identificationIn(own, 5.0);
  EXPECT_NEAR(identification->retentionTimeInChromatogram(elsewhere, false), 6.0, 0.07)
      << "1.0 away lies within 14 x 0.2";
  // Passing true selects the narrow window. A result less than 0.5 from 5.0 cannot be the apex at
  // 6.0.
  const double kept = identification->retentionTimeInChromatogram(elsewhere, true);
  EXPECT_LT(std::fabs(kept - 5.0), 0.5) << "4 x 0.2 around the unconverted time (to the spectra that reach it)";
}

TEST_F(PeptideRetentionTimesTest, IsotopeRatiosFollowThePatternAlsoAtTheRunsLastSpectrum) {
  testing::SyntheticRunSpec spec = peptideRunSpec(5.0);
  // At charge 2 the isotopes lie about 0.5 apart, near 401, 401.5 and 402, so this run takes a
  // longer grid than the 200 points of peptideRunSpec.
  spec.grid = {400.0, 0.01, 451};
  spec.ions = {
      {.mz = peptideRunMZ, .charge = 2, .isotopeIntensities = {1.0, 0.5, 0.2}, .apexTime = 5.0, .timeSigma = 3.0}};
  // The wide sigma of 3 min keeps signal at the end of the run: 10.0 is 5 / 3 sigma after the
  // apex, where a Gaussian still has about a quarter of its height.
  Chromatogram* run = savedRun(spec).run;
  ASSERT_NE(run, nullptr);
  PeptideID* identification = identificationIn(run, 5.0);
  identification->setCharge(2);
  EXPECT_TRUE(identification->isotopeRatiosAtTime(std::nullopt, run).empty());
  EXPECT_TRUE(identification->isotopeRatiosAtTime(5.0, nullptr).empty());
  for (double time : {5.0, 10.0}) {  // 10.0 is the last spectrum: its window ends at its own end
    std::vector<double> ratios = identification->isotopeRatiosAtTime(time, run);
    // The size is asserted because the second ratio is read below. Ratios are relative to the
    // first isotope, which is therefore exactly 1.
    ASSERT_GE(ratios.size(), 2u) << time;
    EXPECT_EQ(ratios[0], 1.0) << time;
    EXPECT_NEAR(ratios[1], 0.5, 0.05) << time;
  }
}

// The peptide finds its own chromatogram through protein and group. With charge 0 its elution time
// of 7.0 is returned unchanged for the own and the other run.
TEST_F(PeptideRetentionTimesTest, AProteinGroupPeptideWithoutChargeIsNotRefined) {
  Chromatogram* own = newRun();
  Chromatogram* elsewhere = newRun();
  auto* group = *context().insertNewObject<ProteinGroup>("ProteinGroup");
  group->setChromatogram(own);
  auto* protein = *context().insertNewObject<Protein>("Protein");
  protein->setProteinGroup(group);
  auto* peptide = *context().insertNewObject<Peptide>("Peptide");
  peptide->setProtein(protein);
  peptide->setChargeState(0);
  peptide->setElutionTime(7.0);
  EXPECT_EQ(peptide->retentionTimeInChromatogram(elsewhere, false), 7.0) << "carried, unrefined";
  EXPECT_EQ(peptide->retentionTimeInChromatogram(own, false), 7.0);
  // An absent value and a stored 0.0 both pass, since both mean that nothing was measured.
  EXPECT_EQ(peptide->elutionTimeMeasured().value_or(0.0), 0.0) << "nothing stored";
  peptide->setElutionTimeMeasured(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(peptide->retentionTimeInChromatogram(own, false))) << "a NaN counts as measured";

  // Setting the retention time writes the elution time and resets the measured one to 0, which
  // also removes the NaN stored above.
  peptide->setRetentionTime(8.0);
  EXPECT_EQ(peptide->elutionTime(), 8.0);
  EXPECT_EQ(peptide->elutionTimeMeasured(), 0.0);
  auto* loose = *context().insertNewObject<Peptide>("Peptide");
  loose->setElutionTime(3.0);
  loose->setElutionTimeMeasured(4.0);
  // This must be asked before the static time: the measured 4.0 is still there now and is gone
  // after the two calls.
  EXPECT_EQ(loose->retentionTime(), 4.0);
  EXPECT_EQ(loose->staticRetentionTime(), 3.0);
  EXPECT_EQ(loose->elutionTimeMeasured(), 0.0) << "cleared even without a chromatogram";
}

}  // namespace
}  // namespace tessivane
