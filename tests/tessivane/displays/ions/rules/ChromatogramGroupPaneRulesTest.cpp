/*
 * Checks how a chromatogram group's pane chooses and answers drops, and how it words the result of
 * an alignment. A drop passes through several rules: the offered type names are matched to one
 * known type, facts about the source decide acceptance and the hover text, and the type then
 * selects the action. The remaining tests cover row emphasis, the split position, the start of an
 * alignment and its report. Each rule is a plain function of its arguments, so no order of calls
 * is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessivane/displays/ions/rules/ChromatogramGroupPaneRules.h"

namespace tessivane {
namespace {

using Type = GroupDropType;

TEST(ChromatogramGroupPaneRules, TheFirstOfferedTypeOfTheSixteenIsChosen) {
  ASSERT_EQ(groupDropTypeNames().size(), 16u);
  EXPECT_EQ(groupDropTypeName(Type::ionGroupLinkage), "IonGroupLinkage");
  EXPECT_EQ(groupDropTypeName(Type::molecularMarkerGroupLinkage), "MolecularMarkerGroupLinkage");
  // The order of the known types decides, not the order in which the source offers them:
  // "ProteinObjects" comes first in this list, yet the map link is chosen. Reordering the known
  // types would therefore change what a drop with several types does. Names that are not known are
  // passed over.
  const std::vector<std::string> offered{"ProteinObjects", "MapLinkage", "public.utf8-plain-text"};
  EXPECT_EQ(firstOfferedGroupDropType(offered), Type::mapLinkage);
  const std::vector<std::string> none{"Label"};
  EXPECT_FALSE(firstOfferedGroupDropType(none).has_value());
}

TEST(ChromatogramGroupPaneRules, AcceptanceAndPopoverByType) {
  struct Case {
    Type type;
    GroupDropFacts facts;
    GroupDropHover hover;
  };
  // Facts that a row does not name keep their defaults, so each row shows just the facts that
  // matter for its type.
  const GroupDropFacts none{};
  // An empty hover means that the drop is refused and no text is shown. The paired rows differ in
  // one fact: a database search needs its chromatogram to be in the group already, and a marker
  // link needs parallel fragmentation. The table's own rows can't be dropped back on it. The last
  // row shows that another window refuses a type that is accepted without any facts further up.
  const Case cases[] = {
      {Type::spectrumLinkage, {.sourceSpectrumHasChromatogram = true}, {true, "Adding chromatogram to group"}},
      {Type::fragmentLinkage, none, {}},
      {Type::ionGroupLinkage, none, {true, "Quantifying chromatographic ions in chromatograms"}},
      {Type::databaseSearchLinkage, {.sourceHasChromatogram = true}, {}},
      {Type::databaseSearchLinkage, {.sourceHasChromatogram = true, .sourceChromatogramInGroup = true},
       {true, "Quantifying peptides in chromatograms"}},
      {Type::databaseSearchJoinLinkage, none, {true, "Quantifying peptides in chromatograms"}},
      {Type::mapLinkage, {.sourceHasChromatogram = true}, {true, "Adding a chromatogram to the group"}},
      {Type::chromatogramGroupChromatograms, {.rowsOfOwnTable = true}, {}},
      {Type::chromatogramGroupChromatograms, none, {true, "Adding chromatograms to the group"}},
      {Type::molecularMarkerGroupLinkage, none, {}},
      {Type::molecularMarkerGroupLinkage, {.groupHasParallelFragmentation = true},
       {true, "Detecting and quantifying markers in chromatograms"}},
      {Type::molecularReferencesLinkage, none, {true, "Assigning references to chromatograms"}},
      {Type::proteinObjects, none, {true, "Defining a norm-protein for chromatograms"}},
      {Type::ionGroupLinkage, {.sourceInOtherWindow = true}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(groupDropHover(c.type, c.facts), c.hover) << groupDropTypeName(c.type);
}

TEST(ChromatogramGroupPaneRules, DropActionsAndAnswers) {
  // Several types share an action, so a new type needs an entry here as well as in the hover
  // rules.
  EXPECT_EQ(groupDropAction(Type::chromatogramLinkage), GroupDropAction::addChromatogramOfSpectrum);
  EXPECT_EQ(groupDropAction(Type::mapLinkage), GroupDropAction::addChromatogramOfMap);
  EXPECT_EQ(groupDropAction(Type::normIonGroup), GroupDropAction::linkIons);
  EXPECT_EQ(groupDropAction(Type::proteinGroupLinkage), GroupDropAction::linkPeptides);
  EXPECT_EQ(groupDropAction(Type::proteinIDObjects), GroupDropAction::setNormProtein);
  // The mask must equal 1; a second bit beside it makes the drop an ordinary one.
  EXPECT_TRUE(isOptionDrop(1));
  EXPECT_FALSE(isOptionDrop(1 | 2));
  // The answer is the opposite of the flag passed in.
  EXPECT_FALSE(referenceDropAnswer(true));
  EXPECT_TRUE(referenceDropAnswer(false));
  EXPECT_EQ(groupLinkFailureMessage("gone"), "A link to the chromatogram group failed. Reason: gone");
  // With no chromatogram changed there is nothing to report. One is written as a word with a
  // singular noun, larger counts as digits with a plural, and the flag switches "set" to "reset".
  EXPECT_FALSE(normProteinReport(0, false).has_value());
  EXPECT_EQ(*normProteinReport(1, false), "Norm-Protein for one chromatogram set.");
  EXPECT_EQ(*normProteinReport(3, true), "Norm-Protein for 3 chromatograms reset.");
}

TEST(ChromatogramGroupPaneRules, RowsSplitAndAlignmentStart) {
  EXPECT_EQ(chromatogramRowEmphasis(false, false), RowEmphasis::plain);
  EXPECT_EQ(chromatogramRowEmphasis(true, false), RowEmphasis::aligned);
  EXPECT_EQ(chromatogramRowEmphasis(false, true), RowEmphasis::reference);
  // For a total of 200 the position is held between 40 and 180; values inside that range pass
  // unchanged.
  EXPECT_EQ(clampGroupSplitPosition(10.0, 200.0), 40.0);
  EXPECT_EQ(clampGroupSplitPosition(195.0, 200.0), 180.0);
  EXPECT_EQ(clampGroupSplitPosition(100.0, 200.0), 100.0);
  // The first result is true if either argument is, and the second depends on the second argument
  // alone, as its opposite. With both set, the outcome is thus the same as with only the second.
  EXPECT_EQ(alignmentStart(false, false), (AlignmentStart{false, true}));
  EXPECT_EQ(alignmentStart(true, false), (AlignmentStart{true, true}));
  EXPECT_EQ(alignmentStart(false, true), (AlignmentStart{true, false}));
  EXPECT_EQ(alignmentStart(true, true), (AlignmentStart{true, false}));
}

TEST(ChromatogramGroupPaneRules, AlignmentReportListsSixReasonsThenDotsThenTheSave) {
  const std::vector<std::string> none;
  // With neither errors nor a failed save, a report appears only when the first flag is off and
  // the second is on. The other two combinations here stay silent, so the optional must be tested
  // before it is read.
  EXPECT_FALSE(alignmentReport(true, true, none, std::nullopt).has_value());
  EXPECT_FALSE(alignmentReport(false, false, none, std::nullopt).has_value());
  EXPECT_EQ(*alignmentReport(false, true, none, std::nullopt), (AlignmentReport{"Chromatograms successfully aligned", {}, true}))
      << "a success, not shown as a warning";
  const std::vector<std::string> one{"no peaks"};
  // A single error is shown as it is, without the dash that marks entries of a list.
  EXPECT_EQ(*alignmentReport(false, false, one, std::nullopt),
            (AlignmentReport{"An error occurred during chromatogram alignment.", "no peaks"}));
  // A failed save counts as an error of its own, even when the alignment itself brought none.
  EXPECT_EQ(alignmentReport(false, false, none, std::string("disk full"))->informative,
            "Error when aligning chromatograms. The alignment could not be saved.Reason: disk full");
  // Eight entries, one of them blank, plus the failed save make the 9 in the headline. The blank
  // is counted but not listed, so the six listed reasons run from a to f. The dots stand for g,
  // and the save error follows them so that the cut can't hide it.
  const std::vector<std::string> seven{"a", "b", "", "c", "d", "e", "f", "g"};
  const std::optional<AlignmentReport> report = alignmentReport(false, false, seven, std::string("x"));
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->message, "9 errors occurred during chromatogram alignment.");
  EXPECT_EQ(report->informative,
            "- a\n- b\n- c\n- d\n- e\n- f\n...\n- Error when aligning chromatograms. The alignment could not be "
            "saved.Reason: x\n");
}

}  // namespace
}  // namespace tessivane
