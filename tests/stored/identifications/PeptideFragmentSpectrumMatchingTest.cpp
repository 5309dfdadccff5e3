// Which fragment spectrum a peptide identification was made from: the score, distance and
// counting matchers over the fragment spectra of a synthetic run whose fragments rise and fall
// with their precursor's elution, and the identification's spectra of one run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/identifications/FragmentIonData.h"
#include "stored/spectra/CentroidingWorkObjects.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

constexpr double firstFragmentMz = 110.0;
constexpr double secondFragmentMz = 125.0;
constexpr double absentFragmentMz = 140.0;  // on the grid, but no ion fragments there

// One ion eluting at 1.0 min with two fragments; fragment spectra every 0.1 min from 0.5 min.
class PeptideFragmentSpectrumMatchingTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(11, 0.5, 0.1);
    spec.mzSigma = 0.02;
    spec.ions = {{.mz = 450.0,
                  .apexTime = 1.0,
                  .timeSigma = 0.2,
                  .height = 5000.0,
                  .fragments = {{firstFragmentMz, 0.5}, {secondFragmentMz, 1.0}}}};
    spec.grid = {449.0, 0.01, 300};
    spec.fragmentSpectra = true;
    spec.fragmentGrid = {100.0, 0.01, 5000};
    spec_ = spec;
    built_ = savedRun(spec);
    ASSERT_EQ(built_.fragmentSpectra.size(), 11u);
    identification_ = *context().insertNewObject<PeptideID>("PeptideID");
  }

  FragmentSpectrum* fragmentAt(std::size_t index) const { return built_.fragmentSpectra[index]; }

  void setIons(std::vector<FragmentIonPeak> ions) {
    identification_->setIonData(ionDataFromFragmentIons(std::move(ions)));
  }

  // The ions as the fragment spectrum at index shows them at its apexes.
  std::vector<FragmentIonPeak> ionsSeenAt(std::size_t index) const {
    const double time = *fragmentAt(index)->startX2();
    return {{firstFragmentMz, testing::syntheticFragmentIntensity(spec_, firstFragmentMz, time)},
            {secondFragmentMz, testing::syntheticFragmentIntensity(spec_, secondFragmentMz, time)}};
  }

  // The integral the score matcher takes for an ion at mz in spectrum.
  static double scoringIntegral(const FragmentSpectrum& spectrum, double mz) {
    std::optional<Interval> extension = spectrum.spectrumModel()->peakExtensionWithMaximumAtX(mz, 0.2);
    EXPECT_TRUE(extension.has_value());
    return integrateBetweenXAndX(spectrum, extension->location - extension->length,
                                 extension->location + 2.0 * extension->length);
  }

  testing::SyntheticRunSpec spec_;
  testing::SyntheticRun built_;
  PeptideID* identification_ = nullptr;
  CentroidingWorkObjects workObjects_;
};

TEST_F(PeptideFragmentSpectrumMatchingTest, ScoreMatcherTakesTheHighestGeometricMeanOfTheIntegrals) {
  setIons({{firstFragmentMz, 1.0}});
  const std::vector<FragmentSpectrum*> candidates{fragmentAt(2), fragmentAt(5), fragmentAt(8)};
  double score = -1.0;
  EXPECT_EQ(identification_->bestMatchingFragmentSpectrumFrom(candidates, &score), fragmentAt(5));
  EXPECT_NEAR(score, scoringIntegral(*fragmentAt(5), firstFragmentMz) * firstFragmentMz, 1e-6 * score);

  // An ion without data adds nothing to the sum but counts in the mean.
  setIons({{firstFragmentMz, 1.0}, {absentFragmentMz + 3000.0, 1.0}});
  EXPECT_EQ(identification_->bestMatchingFragmentSpectrumFrom(candidates, &score), fragmentAt(5));
  EXPECT_NEAR(score, std::sqrt(scoringIntegral(*fragmentAt(5), firstFragmentMz) * firstFragmentMz), 1e-6 * score);
}

TEST_F(PeptideFragmentSpectrumMatchingTest, ScoreMatcherWithoutCandidatesIonsOrScoresAnswersNone) {
  double score = -1.0;
  setIons({{firstFragmentMz, 1.0}});
  EXPECT_EQ(identification_->bestMatchingFragmentSpectrumFrom(std::vector<FragmentSpectrum*>{}, &score), nullptr);
  EXPECT_EQ(score, 0.0);

  identification_->setIonData(std::nullopt);
  EXPECT_EQ(identification_->bestMatchingFragmentSpectrumFrom({fragmentAt(5)}, &score), nullptr);
  EXPECT_EQ(score, 0.0);

  // Ions far off the spectra's range integrate to 0: nobody scores above 1.0.
  setIons({{9000.0, 1.0}, {9100.0, 1.0}});
  EXPECT_EQ(identification_->bestMatchingFragmentSpectrumFrom({fragmentAt(4), fragmentAt(5)}, &score), nullptr);
  EXPECT_EQ(score, 1.0);
}

TEST_F(PeptideFragmentSpectrumMatchingTest, DistanceMatcherTakesTheCandidateWithTheClosestIntensities) {
  setIons(ionsSeenAt(3));
  EXPECT_EQ(
      identification_->bestMatchingFragmentSpectrumFrom({fragmentAt(5), fragmentAt(3), fragmentAt(1)}, workObjects_),
      fragmentAt(3));
  // A single candidate is taken without a test, even without ions.
  identification_->setIonData(std::nullopt);
  EXPECT_EQ(identification_->bestMatchingFragmentSpectrumFrom({fragmentAt(9)}, workObjects_), fragmentAt(9));
  EXPECT_EQ(identification_->bestMatchingFragmentSpectrumFrom({fragmentAt(8), fragmentAt(9)}, workObjects_), nullptr);
  EXPECT_EQ(identification_->bestMatchingFragmentSpectrumFrom(std::vector<FragmentSpectrum*>{}, workObjects_), nullptr);
}

TEST_F(PeptideFragmentSpectrumMatchingTest, CountingMatcherNeedsEnoughIonsAmongTheCentroids) {
  setIons(ionsSeenAt(5));
  EXPECT_EQ(identification_->matchingFragmentSpectrumFrom({fragmentAt(5), fragmentAt(4)}, workObjects_), fragmentAt(5));

  // Ions where no spectrum has a peak are not found.
  setIons({{absentFragmentMz, 100.0}, {absentFragmentMz + 5.0, 100.0}});
  EXPECT_EQ(identification_->matchingFragmentSpectrumFrom({fragmentAt(5), fragmentAt(4)}, workObjects_), nullptr);
  identification_->setIonData(std::nullopt);
  EXPECT_EQ(identification_->matchingFragmentSpectrumFrom({fragmentAt(5)}, workObjects_), nullptr);
}

TEST_F(PeptideFragmentSpectrumMatchingTest, FragmentSpectraOfOneRunOnly) {
  ASSERT_TRUE(identification_->mutableFragmentSpectrum().insert(fragmentAt(2)).has_value());
  ASSERT_TRUE(identification_->mutableFragmentSpectrum().insert(fragmentAt(7)).has_value());
  std::vector<FragmentSpectrum*> own = identification_->fragmentSpectraFromChromatogram(built_.run);
  EXPECT_EQ(own.size(), 2u);
  EXPECT_TRUE(std::ranges::find(own, fragmentAt(7)) != own.end());
  EXPECT_TRUE(identification_->fragmentSpectraFromChromatogram(newRun()).empty());
  EXPECT_TRUE(identification_->fragmentSpectraFromChromatogram(nullptr).empty());
}

}  // namespace
}  // namespace tessivane
