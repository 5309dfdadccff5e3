// Retention times and precise m/z of ions in synthetic runs with Gaussian elution peaks at known
// times and m/z, and the fall-backs of the searches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "numerics/chemistry/PeptideModel.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/quantification/ChromatogramRetentionTimes.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

using testing::SyntheticIon;
using testing::SyntheticRunSpec;

// Spectra every 1/16 time unit: times and their differences are exact, so peaks whose apex lies
// halfway between two spectra give those two spectra exactly equal intensities.
constexpr double timeStep = 0.0625;
constexpr double peptideMZ = 401.0;
constexpr std::int64_t peptideCharge = 2;
constexpr double peptideMass = (peptideMZ - PeptideModel::protonMass) * peptideCharge;

// An isotope cluster close to what the peptide model expects of a mass near 800.
SyntheticIon peptideIon(double apexTime, double height = 1000.0, double mzShift = 0.0) {
  return SyntheticIon{.mz = peptideMZ + mzShift,
                      .charge = static_cast<int>(peptideCharge),
                      .isotopeIntensities = {1.0, 0.45, 0.12, 0.025, 0.004},
                      .apexTime = apexTime,
                      .timeSigma = 0.15,
                      .height = height};
}

constexpr testing::MzGrid runGrid{400.0, 0.01, 451};

// A run from time 0 to 10 over 400.0 ... 404.5 m/z.
SyntheticRunSpec runSpec(std::vector<SyntheticIon> ions) {
  SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(161, 0.0, timeStep);
  spec.grid = runGrid;
  spec.ions = std::move(ions);
  return spec;
}

class ChromatogramRetentionTimesTest : public testing::SyntheticRunStoreTest {
protected:
  // The run with a chromatographic peak width of width at every time.
  Chromatogram* runWithPeakWidth(const SyntheticRunSpec& spec, double width) {
    Chromatogram* run = savedRun(spec).run;
    if (run == nullptr) return nullptr;
    const std::shared_ptr<ChromatogramPeakModel> peakModel = run->chromatographicPeakModel();
    EXPECT_NE(peakModel, nullptr);
    if (peakModel) peakModel->setPeakWidthParameters({{0.0, 1000.0}, {width, width}, {0.0, 0.0}});
    return run;
  }

  static bool isSpectrumTime(double time) { return std::fabs(time / timeStep - std::round(time / timeStep)) < 1e-9; }
};

// ---- estimated retention time of an m/z -------------------------------------------------------

TEST_F(ChromatogramRetentionTimesTest, EstimateFindsTheApexOfAnMzAndMovesTheMzToItsMostIntensePoint) {
  Chromatogram* run = runWithPeakWidth(runSpec({{.mz = 401.003, .apexTime = 5.0, .timeSigma = 0.15}}), 0.3);
  ASSERT_NE(run, nullptr);

  double measuredMZ = 0.0;
  const double time = estimateRetentionTimeOfXNearX2VariXMaximumX(*run, 401.04, 4.3, true, &measuredMZ);
  EXPECT_NEAR(time, 5.0, 0.1) << "within a bin (a third of the peak width)";
  EXPECT_NEAR(measuredMZ, 401.0, 0.006) << "the summed point nearest the ion";

  double fixedMZ = 0.0;
  EXPECT_NEAR(estimateRetentionTimeOfXNearX2VariXMaximumX(*run, 401.003, 4.3, false, &fixedMZ), 5.0, 0.1);
  EXPECT_EQ(fixedMZ, 401.003) << "an m/z that may not move stays";
  EXPECT_NEAR(estimateRetentionTimeOfXNearX2VariXMaximumX(*run, 401.003, 4.3, false, nullptr), 5.0, 0.1);
}

TEST_F(ChromatogramRetentionTimesTest, EstimateLooksFourBoundedPeakWidthsAround) {
  // With a width estimate of 0.005 the search widens to 0.5: the apex 2.0 away lies within 4 x 0.5.
  Chromatogram* narrow = runWithPeakWidth(runSpec({{.mz = 401.0, .apexTime = 5.0}}), 0.005);
  ASSERT_NE(narrow, nullptr);
  EXPECT_NEAR(estimateRetentionTimeOfXNearX2VariXMaximumX(*narrow, 401.0, 3.5, false, nullptr), 5.0, 0.1);

  // A width of 0.02 is taken as it is: 1.5 away lies outside, and only the flat baseline is seen
  // within 3.5 +- 0.08.
  Chromatogram* trusted = runWithPeakWidth(runSpec({{.mz = 401.0, .apexTime = 5.0}}), 0.02);
  ASSERT_NE(trusted, nullptr);
  EXPECT_NEAR(estimateRetentionTimeOfXNearX2VariXMaximumX(*trusted, 401.0, 3.5, false, nullptr), 3.5, 0.1);
}

// ---- precise m/z of a peak ---------------------------------------------------------------------

TEST_F(ChromatogramRetentionTimesTest, PreciseMzIsTheCentroidOfTheSummedPeak) {
  // The ion lies between grid points; the centroid finds it, the most intense point would not.
  Chromatogram* run = runWithPeakWidth(runSpec({{.mz = 401.004, .apexTime = 5.0}}), 0.3);
  ASSERT_NE(run, nullptr);
  const double mz = preciseMZValueOfPeakAtLocalToTime(*run, 401.02, 5.0);
  EXPECT_NEAR(mz, 401.004, 0.0015);
  EXPECT_NE(mz, 401.0);
}

// ---- retention times of peptides -------------------------------------------------------------

TEST_F(ChromatogramRetentionTimesTest, PeptideRetentionTimeLiesNearTheApexAndTheMzMovesToTheMostIntensePoint) {
  Chromatogram* run = runWithPeakWidth(runSpec({peptideIon(5.0, 1000.0, 0.02)}), 0.5);
  ASSERT_NE(run, nullptr);
  double measuredMZ = 0.0;
  const double time = determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(*run, peptideMass, peptideCharge,
                                                                                       4.0, &measuredMZ);
  EXPECT_NEAR(time, 5.0, 0.07);
  EXPECT_TRUE(isSpectrumTime(time)) << time << ": the first isotope's own maximum, not a bin centre";
  EXPECT_NEAR(measuredMZ, peptideMZ + 0.02, 0.006);
}

TEST_F(ChromatogramRetentionTimesTest, PeptideSearchNearATimeUsesBoundedWidths) {
  // A width estimate of 0.005 counts as 0.5: the window reaches 8 x 0.5 = 4.0 either side.
  Chromatogram* run = runWithPeakWidth(runSpec({peptideIon(5.0)}), 0.005);
  ASSERT_NE(run, nullptr);
  EXPECT_NEAR(
      determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(*run, peptideMass, peptideCharge, 1.5, nullptr),
      5.0, 0.07);
  EXPECT_EQ(
      determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(*run, peptideMass, peptideCharge, 0.25, nullptr),
      0.25)
      << "4.75 away: outside the window";
}

TEST_F(ChromatogramRetentionTimesTest, PrecisePeptideRetentionTimeStaysWithinItsPeakWidths) {
  Chromatogram* run = runWithPeakWidth(runSpec({peptideIon(5.0)}), 0.5);
  ASSERT_NE(run, nullptr);
  const std::optional<double> near = preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(
      *run, peptideMass, peptideCharge, 4.8, 2);
  ASSERT_TRUE(near.has_value());
  EXPECT_NEAR(*near, 5.0, 1e-9) << "the apex is a spectrum";
  EXPECT_EQ(preciseRetentionTimeOfPeptideMassAtChargeStateDegreeOf18OLabelLocalToTimeWithinPeakWidthIntervals(
                *run, peptideMass, peptideCharge, 0.0, 4.8, 2),
            near)
      << "no label is the unlabelled search";

  // 1.5 peak widths away with a window of one: the largest value lies at the window's edge.
  const std::optional<double> far = preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(
      *run, peptideMass, peptideCharge, 4.25, 1);
  ASSERT_TRUE(far.has_value());
  EXPECT_GT(*far, 4.25);
  EXPECT_LE(*far, 4.5);
}

TEST_F(ChromatogramRetentionTimesTest, LargestPeakOfAPeptideOverTheWholeRun) {
  Chromatogram* run = runWithPeakWidth(runSpec({peptideIon(2.5, 400.0), peptideIon(7.5, 1000.0)}), 0.5);
  ASSERT_NE(run, nullptr);
  const std::optional<double> time =
      retentionTimeForMaxPeakOfPeptideMassAtChargeStateDegreeOf18OLabel(*run, peptideMass, peptideCharge, 0.0);
  ASSERT_TRUE(time.has_value());
  EXPECT_NEAR(*time, 7.5, 1e-9);
}

TEST_F(ChromatogramRetentionTimesTest, LabelledPeptideIsFoundAtItsOwnPeak) {
  // The labelled form elutes later, its isotope pattern moved up by two isotopes.
  SyntheticIon labelled = peptideIon(7.5);
  labelled.isotopeIntensities = {0.0, 0.0, 1.0, 0.45, 0.12, 0.025};
  Chromatogram* run = runWithPeakWidth(runSpec({peptideIon(2.5), labelled}), 0.5);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(retentionTimeForMaxPeakOfPeptideMassAtChargeStateDegreeOf18OLabel(*run, peptideMass, peptideCharge, 0.0),
            2.5);
  EXPECT_EQ(retentionTimeForMaxPeakOfPeptideMassAtChargeStateDegreeOf18OLabel(*run, peptideMass, peptideCharge, 1.0),
            7.5);
  EXPECT_EQ(preciseRetentionTimeOfPeptideMassAtChargeStateDegreeOf18OLabelLocalToTimeWithinPeakWidthIntervals(
                *run, peptideMass, peptideCharge, 1.0, 7.3, 2),
            7.5);
}

TEST_F(ChromatogramRetentionTimesTest, LargestPeaksOfManyPeptidesAreThoseOfEachAlone) {
  SyntheticIon labelled = peptideIon(7.5);
  labelled.isotopeIntensities = {0.0, 0.0, 1.0, 0.45, 0.12, 0.025};
  SyntheticIon other = peptideIon(4.0, 700.0, 1.5);
  Chromatogram* run = runWithPeakWidth(runSpec({peptideIon(2.5), labelled, other}), 0.5);
  ASSERT_NE(run, nullptr);
  const std::vector<PeptideIonToFind> peptides{{peptideMass, peptideCharge, 0.0},
                                               {peptideMass, peptideCharge, 1.0},
                                               {peptideMass + 3.0, peptideCharge, 0.0},
                                               {peptideMass, 0, 0.0},
                                               {-1.0, peptideCharge, 0.0}};
  for (const double deltaTimeMin : {timeStep, 0.004}) {  // the run read directly, then in chunks
    run->setDeltaTimeMin(deltaTimeMin);
    const std::vector<std::optional<double>> largest = largestPeakTimesOfPeptides(*run, peptides);
    ASSERT_EQ(largest.size(), peptides.size());
    for (std::size_t i = 0; i < peptides.size(); ++i) {
      const PeptideIonToFind& peptide = peptides[i];
      const std::optional<double> alone = retentionTimeForMaxPeakOfPeptideMassAtChargeStateDegreeOf18OLabel(
          *run, peptide.mass, peptide.charge, peptide.degreeOf18OLabel);
      ASSERT_EQ(largest[i].has_value(), alone.has_value()) << "peptide " << i << ", time step " << deltaTimeMin;
      if (alone) {
        EXPECT_EQ(preciseTimeOfLargestPeakOfPeptide(*run, peptide, *largest[i]), alone) << "peptide " << i;
      }
    }
    EXPECT_EQ(preciseTimeOfLargestPeakOfPeptide(*run, peptides[1], largest[1].value()), 7.5);
    EXPECT_EQ(preciseTimeOfLargestPeakOfPeptide(*run, peptides[2], largest[2].value()), 4.0);
  }
}

// ---- precise retention time of an m/z --------------------------------------------------------

TEST_F(ChromatogramRetentionTimesTest, PreciseMzRetentionTimeAndItsPeakWidthCount) {
  Chromatogram* run = runWithPeakWidth(runSpec({{.mz = 401.0, .apexTime = 5.0}}), 0.5);
  ASSERT_NE(run, nullptr);
  // 4.8 +- 0.25 holds the apex.
  const std::optional<double> one = preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*run, 401.0, 4.8, 1);
  ASSERT_TRUE(one.has_value());
  EXPECT_NEAR(*one, 5.0, 1e-9);
  for (std::int64_t peakWidths : {0, -3})
    EXPECT_EQ(preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*run, 401.0, 4.8, peakWidths), one)
        << peakWidths << " peak widths count as one";
}

TEST_F(ChromatogramRetentionTimesTest, PreciseSearchesTakeASmallPeakWidthAsItIs) {
  // A width of 0.005 leaves a window of one spectrum or two around 4.5, far from the apex at 5.0.
  Chromatogram* run = runWithPeakWidth(runSpec({peptideIon(5.0)}), 0.005);
  ASSERT_NE(run, nullptr);
  const std::optional<double> mzTime =
      preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*run, peptideMZ, 4.5, 1);
  ASSERT_TRUE(mzTime.has_value());
  EXPECT_NEAR(*mzTime, 4.5, timeStep);
  const std::optional<double> peptideTime =
      preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(*run, peptideMass,
                                                                                        peptideCharge, 4.5, 1);
  ASSERT_TRUE(peptideTime.has_value());
  EXPECT_NEAR(*peptideTime, 4.5, timeStep);
}

TEST_F(ChromatogramRetentionTimesTest, EqualMaximaGiveTheEarlierTime) {
  // An elution profile so wide that every spectrum holds the same points: the chromatograms are
  // flat, and the search answers the first spectrum of its window (or the second, where the
  // smoothing's rounding favours it), never a later one.
  SyntheticIon flat = peptideIon(5.0);
  flat.timeSigma = 1e6;
  Chromatogram* run = runWithPeakWidth(runSpec({flat}), 0.5);
  ASSERT_NE(run, nullptr);
  const std::optional<double> mzTime =
      preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*run, peptideMZ, 5.0, 2);
  ASSERT_TRUE(mzTime.has_value());
  EXPECT_GE(*mzTime, 4.5);
  EXPECT_LE(*mzTime, 4.5 + timeStep);
  const std::optional<double> peptideTime =
      preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(*run, peptideMass,
                                                                                        peptideCharge, 5.0, 2);
  ASSERT_TRUE(peptideTime.has_value());
  EXPECT_GE(*peptideTime, 4.5);
  EXPECT_LE(*peptideTime, 4.5 + timeStep);
}

// ---- fall-backs -------------------------------------------------------------------------------

TEST_F(ChromatogramRetentionTimesTest, PeptideWithoutMassOrChargeHasNoRetentionTime) {
  Chromatogram* run = runWithPeakWidth(runSpec({peptideIon(5.0)}), 0.5);
  ASSERT_NE(run, nullptr);
  struct Case {
    const char* what;
    double mass;
    std::int64_t charge;
  };
  const Case cases[] = {{"mass 0", 0.0, 2}, {"charge 0", peptideMass, 0}, {"negative mass", -800.0, 2},
                        {"negative charge", peptideMass, -1}};
  for (const Case& c : cases) {
    double measuredMZ = -1.0;
    EXPECT_EQ(
        determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(*run, c.mass, c.charge, 5.0, &measuredMZ), 0.0)
        << c.what;
    EXPECT_EQ(measuredMZ, -1.0) << c.what << ": the m/z is left alone";
    EXPECT_EQ(retentionTimeForMaxPeakOfPeptideMassAtChargeStateDegreeOf18OLabel(*run, c.mass, c.charge, 0.0),
              std::nullopt)
        << c.what;
  }
}

TEST_F(ChromatogramRetentionTimesTest, SearchesWithoutSpectraFallBack) {
  Chromatogram* empty = newRun();
  empty->setSpectrumModel(runGrid.spectrumModel());
  save();
  double measuredMZ = 0.0;
  EXPECT_EQ(determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(*empty, peptideMass, peptideCharge, 3.0,
                                                                             &measuredMZ),
            3.0);
  EXPECT_NEAR(measuredMZ, peptideMZ, 1e-9) << "the peptide's m/z";
  EXPECT_EQ(estimateRetentionTimeOfXNearX2VariXMaximumX(*empty, 401.0, 3.0, true, &measuredMZ), 3.0);
  EXPECT_EQ(measuredMZ, 401.0);
  EXPECT_EQ(preciseMZValueOfPeakAtLocalToTime(*empty, 401.0, 3.0), 401.0);
  EXPECT_EQ(preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*empty, 401.0, 3.0, 1), std::nullopt);
  EXPECT_EQ(preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(*empty, peptideMass,
                                                                                              peptideCharge, 3.0, 1),
            3.0);
  EXPECT_EQ(retentionTimeForMaxPeakOfPeptideMassAtChargeStateDegreeOf18OLabel(*empty, peptideMass, peptideCharge, 0.0),
            std::nullopt);
}

TEST_F(ChromatogramRetentionTimesTest, WindowsBeyondTheSpectraGiveTheExpectedTime) {
  // The spectra end at 10.0; a window around 30 holds at most the last spectrum.
  Chromatogram* run = runWithPeakWidth(runSpec({peptideIon(5.0)}), 0.5);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(
      determineRetentionTimeOfPeptideMassAtChargeStateNearX2MeasuredMZ(*run, peptideMass, peptideCharge, 30.0, nullptr),
      30.0);
  EXPECT_EQ(estimateRetentionTimeOfXNearX2VariXMaximumX(*run, 401.0, 30.0, false, nullptr), 30.0);
  // An m/z outside the spectra: nothing is summed and nothing is extracted.
  double measuredMZ = 0.0;
  EXPECT_EQ(estimateRetentionTimeOfXNearX2VariXMaximumX(*run, 600.0, 5.0, true, &measuredMZ), 5.0);
  EXPECT_EQ(measuredMZ, 600.0);
  EXPECT_EQ(preciseMZValueOfPeakAtLocalToTime(*run, 600.0, 5.0), 600.0);
}

TEST_F(ChromatogramRetentionTimesTest, UnusableMzOrTimeFallsBack) {
  Chromatogram* run = runWithPeakWidth(runSpec({{.mz = 401.0, .apexTime = 5.0}}), 0.5);
  ASSERT_NE(run, nullptr);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double mz : {-401.0, 0.0, nan}) {
    double measuredMZ = 1.0;
    EXPECT_EQ(estimateRetentionTimeOfXNearX2VariXMaximumX(*run, mz, 5.0, true, &measuredMZ), 5.0) << mz;
    EXPECT_TRUE(measuredMZ == mz || (std::isnan(mz) && std::isnan(measuredMZ))) << mz;
    EXPECT_EQ(preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*run, mz, 5.0, 1), std::nullopt) << mz;
  }
  EXPECT_EQ(preciseMZValueOfPeakAtLocalToTime(*run, -401.0, 5.0), -401.0);
  EXPECT_TRUE(std::isnan(estimateRetentionTimeOfXNearX2VariXMaximumX(*run, 401.0, nan, false, nullptr)));
  EXPECT_EQ(preciseMZValueOfPeakAtLocalToTime(*run, 401.0, nan), 401.0);
}

}  // namespace
}  // namespace tessivane
