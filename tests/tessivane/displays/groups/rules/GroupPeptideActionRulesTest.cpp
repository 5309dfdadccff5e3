// The rules behind the group peptide panes' quantity displays and actions: the shared type flip,
// mass shift and band rules in the cases of joined peptides and protein group peptides, the alerts
// of the chromatogram actions and the 18O question.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/common/rules/QuantityDisplayRules.h"
#include "tessivane/displays/groups/rules/GroupPeptideActionRules.h"
#include "tessivane/displays/search/rules/PeptideActionRules.h"

namespace tessivane {
namespace {

using namespace GroupPeptideActionRules;

// The stored type is returned untouched unless a change is asked for. A change swaps 1 and 2, and
// the peak matching flag matters when nothing is stored yet.
TEST(GroupPeptideActionRules, TypeFlipsOfBothPanes) {
  struct Case {
    std::int64_t stored;
    bool changing;
    bool peakMatching;
    std::int64_t asked;
  };
  // Starting from 0, a change gives 2 with peak matching and 1 without. Type 3 is outside the swap
  // and stays 3 even when a change is asked for.
  const Case cases[] = {
      {1, false, true, 1}, {2, false, false, 2}, {1, true, true, 2}, {2, true, true, 1},
      {0, true, true, 2},  {0, true, false, 1},  {3, true, true, 3}, {0, false, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(requestedQuantificationType(c.stored, c.changing, c.peakMatching), c.asked)
        << c.stored << (c.changing ? " changing" : "") << (c.peakMatching ? " by peak matching" : "");
}

TEST(GroupPeptideActionRules, PeptidesAreQuantifiedAtTheirOwnMzAndTimeWhenTheStoredOnesAreZero) {
  // A protein group peptide of mass 1000 at charge 2, its reference partner 8 Da lighter.
  const double delta = mzShiftOfPartner(8.0, 2);
  // The mass difference is spread over the charges: 8 Da at charge 2 moves the peak by 8 / 2 = 4.
  EXPECT_DOUBLE_EQ(delta, 4.0);
  const double ownMz = groupPeptideMz(1000.0, 2);
  // The expected value is 1000 / 2 plus one proton mass, since the two protons are also shared
  // between two charges.
  EXPECT_DOUBLE_EQ(ownMz, 500.0 + quantityDisplayProtonMass);
  struct Case {
    const char* what;
    std::optional<double> storedMz;
    std::optional<double> storedTime;
    QuantificationPlace place;
  };
  // Stored m/z and time are used as a pair. If one of them is 0 the other is dropped too: with m/z
  // 0 the stored time 30.5 gives way to the peptide's own 21.0, and the m/z becomes ownMz + 4.
  const Case cases[] = {
      {"stored", 612.3, 30.5, {612.3, 30.5}},
      {"m/z 0", 0.0, 30.5, {ownMz + delta, 21.0}},
      {"time 0", 612.3, 0.0, {ownMz + delta, 21.0}},
      {"none stored", std::nullopt, std::nullopt, {ownMz + delta, 21.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(quantificationPlace(c.storedMz, c.storedTime, ownMz, delta, 21.0), c.place) << c.what;
  // Without charge (or charge 0) a peptide counts as singly charged.
  EXPECT_DOUBLE_EQ(groupPeptideMz(1000.0, std::nullopt), 1000.0 + quantityDisplayProtonMass);
  // Charge 0 must not reach the division; it is treated like a missing charge, as 1.
  EXPECT_DOUBLE_EQ(groupPeptideMz(1000.0, 0), 1000.0 + quantityDisplayProtonMass);
  // The shift follows the same rule, so at charge 0 the whole 8 Da is the m/z difference.
  EXPECT_DOUBLE_EQ(mzShiftOfPartner(8.0, 0), 8.0);
}

TEST(GroupPeptideActionRules, TheBandCoversFourTimesTheLargerExtremeOfTheTrace) {
  // The extremes are compared by size without sign: 50 beats 20, so the band starts at -2 * 50 =
  // -100 and is 4 * 50 = 200 high, centred on zero.
  EXPECT_EQ(feedbackBand(10.0, 2.0, bandHalfHeight(-50.0, 20.0)), (DataBand{10.0, -100.0, 2.0, 200.0}));
  // A missing extreme drops out of the comparison. The remaining 20 gives a start of -40 and a
  // height of 80.
  EXPECT_EQ(feedbackBand(10.0, 2.0, bandHalfHeight(std::nullopt, 20.0)), (DataBand{10.0, -40.0, 2.0, 80.0}));
}

TEST(GroupPeptideActionRules, ChromatogramAlertsNameTheGroupAndTheMissingPart) {
  struct Case {
    GroupKind group;
    ChromatogramAction action;
    const char* message;
    const char* informative;
  };
  // The message follows the action alone. The informative text is the same for both actions in a
  // search group, but in a protein group it names the peptides for one action and the group for
  // the other.
  const Case cases[] = {
      {GroupKind::searchGroup, ChromatogramAction::peptideChromatogram, "The peptide chromatogram could not be generated.",
       "The database search result must first be linked to a chromatogram"},
      {GroupKind::searchGroup, ChromatogramAction::mzChromatogram, "The chromatogram could not be generated.",
       "The database search result must first be linked to a chromatogram"},
      {GroupKind::proteinGroup, ChromatogramAction::peptideChromatogram, "The peptide chromatogram could not be generated.",
       "The peptides must first be linked to a chromatogram"},
      {GroupKind::proteinGroup, ChromatogramAction::mzChromatogram, "The chromatogram could not be generated.",
       "The protein group must first be linked to a chromatogram"},
  };
  for (const Case& c : cases) {
    // The group and the action are both needed here, because neither alone settles the two texts.
    const AlertTexts texts = unlinkedGroupAlert(c.group, c.action);
    EXPECT_EQ(texts.messageText, c.message);
    EXPECT_EQ(texts.informativeText, c.informative);
  }
  // A single row's display without chromatogram speaks of the peptide chromatogram in either action.
  EXPECT_EQ(missingChromatogramAlert().messageText, "The peptide chromatogram could not be generated.");
  EXPECT_EQ(missingChargeAlert("ELVISK").informativeText, "The peptide ELVISK needs to have a charge state assigned");
}

TEST(GroupPeptideActionRules, OnlyALabelledGroupIsAskedAboutItsLabel) {
  // A missing degree and a degree of 0 both mean that there is no label to ask about; a degree
  // above 0, such as 0.5, brings the question.
  EXPECT_FALSE(asksAbout18OLabel(std::nullopt));
  EXPECT_FALSE(asksAbout18OLabel(0.0));
  EXPECT_TRUE(asksAbout18OLabel(0.5));
}

TEST(GroupPeptideActionRules, TheEndOfARetentionTimeDeterminationListsAtMostSixErrors) {
  struct Case {
    const char* what;
    bool cancelled;
    std::vector<std::string> errors;
    const char* message;
    const char* informative;
  };
  // The number of errors chooses the form: none gives the count of processed peptides, one is
  // given as a reason, and several become a numbered list. Entries end with \r, and at six entries
  // the list closes with "...", which five do not get.
  const Case cases[] = {
      {"cancelled", true, {}, "Retention time determination was cancelled.", ""},
      {"nothing selected", false, {}, "Retention time determination completed.", "0 peptides processed"},
      {"no chromatogram", false, {"A chromatogram needs to be defined to determine retention times."},
       "An error occurred while determining retention times.",
       "Reason: A chromatogram needs to be defined to determine retention times."},
      {"five", false, {"a", "b", "c", "d", "e"}, "Multiple errors occurred while determining retention times.",
       "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r"},
      {"six", false, {"a", "b", "c", "d", "e", "f"}, "Multiple errors occurred while determining retention times.",
       "1 : a\r2 : b\r3 : c\r4 : d\r5 : e\r6 : f\r..."},
  };
  for (const Case& c : cases) {
    // The 0 is the number of processed peptides; it shows up in the text of the case without
    // errors, "0 peptides processed".
    const PeptideActionRules::AlertTexts texts = PeptideActionRules::retentionTimeDeterminationReport(c.cancelled, 0, c.errors);
    EXPECT_EQ(texts.messageText, c.message) << c.what;
    EXPECT_EQ(texts.informativeText, c.informative) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
