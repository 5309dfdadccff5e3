// Unlinking poorly identified peptides: which side of a score or significance threshold is poor,
// what the typed threshold may be, what an unlinked peptide loses (and what the others keep), and
// the report with its singular and plural.
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/identifications/ThresholdUnlinking.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Runs the unlinking in the order it needs: select the peptides beyond a threshold, unlink them
// from their spectra, then delete the ion volume groups left empty. The peptides all belong to one
// result, whose groups are handed to the last two steps.
class ThresholdUnlinkingTest : public testing::IdentificationStoreTest {
protected:
  // The base class is set up first, because result() relies on the store it prepares.
  void SetUp() override {
    IdentificationStoreTest::SetUp();
    owner = result("search");
  }
  // Makes a peptide without a protein, as the threshold only looks at the score or the expectation
  // value. When linked is set it gets a new spectrum of its own, so each linked peptide adds one
  // to the count of unlinked spectra unless a test shares a spectrum.
  PeptideID* scored(double score, std::optional<double> expectation, bool linked) {
    PeptideID* made = peptide(owner, nullptr, "PEPTIDE");
    made->setScore(score);
    made->setExpectationValue(expectation);
    if (linked) {
      // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
      // returns a peptide.
      EXPECT_TRUE(made->mutableFragmentSpectrum().insert(insert<FragmentSpectrum>("FragmentSpectrum")).has_value());
    }
    return made;
  }

  DatabaseSearchResult* owner = nullptr;
};

TEST(ThresholdRules, TypesAndTypedThresholds) {
  EXPECT_EQ(thresholdTypeNamed("databaseThreshold"), ThresholdType::databaseThreshold);
  EXPECT_EQ(thresholdTypeNamed("significanceLevel"), ThresholdType::significanceLevel);
  // An unknown or empty name gives no type instead of falling back to one of the two.
  EXPECT_EQ(thresholdTypeNamed("score"), std::nullopt);
  EXPECT_EQ(thresholdTypeNamed(""), std::nullopt);

  struct Case {
    std::string text;
    std::optional<float> threshold;
  };
  // Blanks around the number are accepted and zero is the lowest threshold. Negative numbers, nan,
  // inf, blank text and a number followed by other text give no threshold at all, so a typing
  // error cannot turn into a threshold of 0.
  const std::vector<Case> cases = {{"20", 20.0f},  {" 0.05 ", 0.05f}, {"0", 0.0f},          {"1e-3", 0.001f},
                                   {"", std::nullopt}, {"  ", std::nullopt}, {"-1", std::nullopt}, {"nan", std::nullopt},
                                   {"inf", std::nullopt}, {"20 points", std::nullopt}, {"abc", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(thresholdFromText(c.text), c.threshold) << '"' << c.text << '"';
}

TEST(ThresholdRules, EqualValuesStayOnTheGoodSide) {
  struct Case {
    float value;
    float threshold;
    ThresholdType type;
    bool beyond;
  };
  // The two types point in opposite directions: a score is poor when it is lower (19.9 against
  // 20), an expectation value when it is higher (0.5 against 0.05). The comparison is strict, so
  // 20 against 20 and 0.05 against 0.05 stay.
  const std::vector<Case> cases = {
      {35, 20, ThresholdType::databaseThreshold, false},       {20, 20, ThresholdType::databaseThreshold, false},
      {19.9f, 20, ThresholdType::databaseThreshold, true},     {0, 20, ThresholdType::databaseThreshold, true},
      {0.5f, 0.05f, ThresholdType::significanceLevel, true},   {0.05f, 0.05f, ThresholdType::significanceLevel, false},
      {0.001f, 0.05f, ThresholdType::significanceLevel, false}};
  for (const Case& c : cases)
    EXPECT_EQ(isBeyondThreshold(c.value, c.threshold, c.type), c.beyond) << c.value << " against " << c.threshold;
}

TEST(ThresholdRules, ReportsCountFragmentSpectraInSingularAndPlural) {
  struct Case {
    std::size_t unlinked;
    std::int64_t assigned;
    std::string message;
    std::string informative;
  };
  // Only a count of exactly one takes the singular. When nothing was unlinked, the second sentence
  // changes as well: peptides "are assigned" where they otherwise "remained assigned".
  const std::vector<Case> cases = {
      {2, 7, "2 fragment spectra unlinked.", "7 peptides remained assigned to fragment spectra."},
      {1, 0, "1 fragment spectrum unlinked.", "0 peptides remained assigned to fragment spectra."},
      {0, 4, "No fragment spectrum found to unlink.", "4 peptides are assigned to fragment spectra."}};
  for (const Case& c : cases) {
    const ThresholdUnlinkingReport report = thresholdUnlinkingReport(c.unlinked, c.assigned);
    EXPECT_EQ(report.messageText, c.message);
    EXPECT_EQ(report.informativeText, c.informative);
  }
  // A progress window from 51 peptides to unlink on.
  EXPECT_FALSE(thresholdUnlinkingShowsProgress(50));
  EXPECT_TRUE(thresholdUnlinkingShowsProgress(51));
}

TEST_F(ThresholdUnlinkingTest, ScoresBelowTheThresholdLoseSpectraQuantitiesAndMeasuredValues) {
  Chromatogram* run = insert<Chromatogram>("Chromatogram");
  // The scores lie on both sides of 20 and one lies exactly on it. The expectation values are all
  // alike, so they cannot influence the selection.
  PeptideID* best = scored(35, 0.001, true);
  PeptideID* even = scored(20, 0.001, true);
  PeptideID* below = scored(19.9, 0.001, true);
  PeptideID* never = scored(5, 0.001, false);  // never linked: unlinks no spectrum
  PeptideID* sharing = scored(3, 0.001, false);
  // This peptide takes the spectrum of another poor one. Both lose it, but it may count only once.
  ASSERT_TRUE(sharing->mutableFragmentSpectrum().insert(below->fragmentSpectrum().front()).has_value());
  // All five get the same measured values and a volume for the same run, so any difference
  // afterwards comes from the unlinking.
  for (PeptideID* each : {best, even, below, never, sharing}) {
    ASSERT_TRUE(each->setIonVolumeValue(4.0, 1, *run).has_value());
    each->setElutionTimeMeasured(12.5);
    each->setMzMeasured(500.25);
  }
  save();
  const std::vector<PeptideID*> all = owner->peptideID();
  const std::vector<PeptideID*> poor = peptidesBeyondThreshold(all, 20.0f, ThresholdType::databaseThreshold);
  ASSERT_THAT(poor, UnorderedElementsAre(below, never, sharing));

  // Three peptides are unlinked but the answer is 1: below and sharing had the same spectrum, and
  // never had none.
  EXPECT_EQ(unlinkPeptidesFromFragmentSpectra(poor, owner->ionVolumeGroups()), 1u)
      << "the one spectrum of two peptides";
  deleteEmptiedIonVolumeGroups(context(), owner->ionVolumeGroups());
  EXPECT_EQ(owner->ionVolumeGroups().size(), 1u) << "the group keeps the volumes of the others";
  for (PeptideID* gone : {below, never, sharing}) {
    // A measured value of 0 means not measured, so the unlinked peptides fall back to their
    // unmeasured state.
    EXPECT_THAT(gone->fragmentSpectrum(), IsEmpty());
    EXPECT_EQ(gone->ionVolumeFor(run), nullptr);
    EXPECT_EQ(gone->elutionTimeMeasured(), 0.0);
    EXPECT_EQ(gone->mzMeasured(), 0.0);
  }
  for (PeptideID* kept : {best, even}) {
    EXPECT_EQ(kept->fragmentSpectrum().size(), 1u);
    EXPECT_NE(kept->ionVolumeFor(run), nullptr);
    EXPECT_EQ(kept->elutionTimeMeasured(), 12.5);
  }
  // Counts peptides, not spectra: best and even are the two that are still linked.
  EXPECT_EQ(peptidesAssignedToFragmentSpectra(all), 2);
  save();
}

TEST_F(ThresholdUnlinkingTest, ExpectationValuesAboveTheLevelAreUnlinkedAndEmptiedGroupsGo) {
  Chromatogram* run = insert<Chromatogram>("Chromatogram");
  // All scores are 50, so only the expectation value can single out this peptide: 0.5 is above the
  // level of 0.05, while the next peptide lies exactly on it.
  PeptideID* poor = scored(50, 0.5, true);
  scored(50, 0.05, true);
  scored(50, 0.001, true);
  scored(50, std::nullopt, true);  // no value counts as 0: good
  // No other peptide gets a volume, so unlinking this one leaves its group empty.
  ASSERT_TRUE(poor->setIonVolumeValue(4.0, 1, *run).has_value());
  save();
  const std::vector<PeptideID*> beyond =
      peptidesBeyondThreshold(owner->peptideID(), 0.05f, ThresholdType::significanceLevel);
  ASSERT_THAT(beyond, ElementsAre(poor));
  ASSERT_EQ(owner->ionVolumeGroups().size(), 1u);
  // The list is taken before unlinking and passed to both steps, so the group emptied by the first
  // is still in the list given to the second.
  const std::vector<IonVolumeGroup*> groups = owner->ionVolumeGroups();
  EXPECT_EQ(unlinkPeptidesFromFragmentSpectra(beyond, groups), 1u);
  EXPECT_EQ(owner->ionVolumeGroups().size(), 1u) << "an emptied group stays until it is deleted";
  deleteEmptiedIonVolumeGroups(context(), groups);
  EXPECT_THAT(owner->ionVolumeGroups(), IsEmpty());
  // The peptides at 0.05, at 0.001 and without a value keep their spectra.
  EXPECT_EQ(peptidesAssignedToFragmentSpectra(owner->peptideID()), 3);
  save();
}

}  // namespace
}  // namespace tessivane
