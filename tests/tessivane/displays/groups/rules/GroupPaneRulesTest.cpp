// What the search group panes do with dragged panes, and how text pasted into a protein group's
// peptide table is read.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/groups/rules/GroupPaneDropRules.h"
#include "tessivane/displays/groups/rules/GroupPasteRules.h"

namespace tessivane {
namespace {

// The first type in the list that the rules know settles the kind, and unknown types are passed
// over. The second argument of hover tells whether the drag comes from the same window.
TEST(GroupPaneDropRules, TheFirstAcceptedTypeDecidesTheHoverAndOnlyPanesOfTheSameWindowAreTaken) {
  using namespace GroupPaneDropRules;
  // Plain text is skipped and ProteinGroupLinkage stands before DatabaseSearchLinkage, so the drag
  // counts as a protein group although a search result type follows.
  const std::vector<std::string> groupThenResult{"public.utf8-plain-text", "ProteinGroupLinkage", "DatabaseSearchLinkage"};
  EXPECT_EQ(draggedKind(groupThenResult), DraggedKind::proteinGroup);
  EXPECT_EQ(draggedKind(std::vector<std::string>{"DatabaseSearchPeptideLinkage"}), DraggedKind::searchResult);
  EXPECT_EQ(draggedKind(std::vector<std::string>{"IonGroupLinkage", "MapLinkage"}), DraggedKind::none);

  EXPECT_EQ(hover(DraggedKind::searchResult, true).popoverText, addingSearchText);
  EXPECT_EQ(hover(DraggedKind::proteinGroup, true).popoverText, relatingGroupText);
  EXPECT_TRUE(hover(DraggedKind::proteinGroup, true).accepted);
  // The two grounds for refusal are taken one at a time: a known kind from another window, and an
  // unknown kind from the same window. Either must leave the popover without text.
  for (const Hover refused : {hover(DraggedKind::searchResult, false), hover(DraggedKind::none, true)}) {
    EXPECT_FALSE(refused.accepted);
    EXPECT_FALSE(refused.popoverText);
  }
}

TEST(GroupPaneDropRules, DropDecisions) {
  using namespace GroupPaneDropRules;
  struct Case {
    Drop drop;
    Action action;
  };
  // Setting just the kind leaves the other fields of Drop at their defaults, so each case below
  // names what differs from a plain drop.
  const Drop result{.kind = DraggedKind::searchResult};
  // A result already in the group shows where the panes differ: the default pane refuses it, while
  // the searchGroupPeptides pane accepts the drop and does nothing.
  const Case cases[] = {
      {result, Action::addSearchResult},
      {{.kind = DraggedKind::searchResult, .pane = Pane::searchGroupPeptides}, Action::addSearchResult},
      {{.kind = DraggedKind::searchResult, .resultInGroup = true}, Action::refuse},
      {{.kind = DraggedKind::searchResult, .pane = Pane::searchGroupPeptides, .resultInGroup = true}, Action::acceptWithoutEffect},
      // Both panes need the raw file name.
      {{.kind = DraggedKind::searchResult, .rawFileNameEmpty = true}, Action::refuseWithoutRawFileName},
      {{.kind = DraggedKind::searchResult, .pane = Pane::searchGroupPeptides, .rawFileNameEmpty = true},
       Action::refuseWithoutRawFileName},
      {{.kind = DraggedKind::proteinGroup}, Action::relateProteinGroup},
      {{.kind = DraggedKind::proteinGroup, .copyMaskOnly = true}, Action::resetThenRelateProteinGroup},
      {{.kind = DraggedKind::proteinGroup, .sourceInSameWindow = false}, Action::refuse},
      {{.kind = DraggedKind::none}, Action::refuse},
  };
  for (const Case& c : cases) EXPECT_EQ(dropAction(c.drop), c.action) << static_cast<int>(c.action);
  // Accepting without effect still reports success to the drag, whereas a missing raw file name
  // reports failure.
  EXPECT_TRUE(dropSucceeds(Action::acceptWithoutEffect));
  EXPECT_FALSE(dropSucceeds(Action::refuseWithoutRawFileName));
}

TEST(GroupPaneDropRules, RefusalAndCompletionTexts) {
  using namespace GroupPaneDropRules;
  EXPECT_EQ(rawFileNameRefusalMessage("run 7"), "Database search \"run 7\" not joined to the database search group");
  const std::string script = rawFileNameRefusalScriptText("run 7");
  // rfind with position 0 can match at the start alone, so this checks the beginning of the text
  // without fixing the wording in the middle.
  EXPECT_EQ(script.rfind("Database search \"run 7\" not joined to the database search group. \nThe search result requires", 0), 0u);
  EXPECT_TRUE(script.ends_with("(\"Window -> Open Assistant\")"));
  EXPECT_NE(rawFileNameRefusalInformative().find("search group.\n\nThe \"Raw File Name\""), std::string::npos);
  EXPECT_EQ(additionCompletedText(3, 120, 845), "The group contains 3 database searches with 120 proteins and 845 peptides");
}

TEST(GroupPasteRules, LinesEndAtEveryKindOfLineEndAndFieldsAtTabs) {
  using GroupPasteRules::fields;
  using GroupPasteRules::lines;
  using Lines = std::vector<std::string>;
  // The pair \r\n is one line end: were it read as two, an empty line would stand between c and d.
  EXPECT_EQ(lines("a\rb\nc\r\nd"), (Lines{"a", "b", "c", "d"}));
  // Two line ends in a row give an empty line, but the one closing the text opens no further line.
  EXPECT_EQ(lines("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(lines(""), Lines{});
  EXPECT_EQ(fields("PEPTIDER\t2\t12.5\t12.7"), (Lines{"PEPTIDER", "2", "12.5", "12.7"}));
  // Unlike a closing line end, a closing tab does leave an empty last field, so later columns keep
  // their positions.
  EXPECT_EQ(fields("a\t\tb\t"), (Lines{"a", "", "b", ""}));
}

TEST(GroupPasteRules, ValuesKeepTheirSignAndLoseBlanksAndQuotes) {
  struct Case {
    const char* field;
    const char* value;
    double number;
  };
  // Blanks and quotes go from the ends but stay inside, as in "12 kDa", whose number is read from
  // its leading digits. Text without leading digits counts as 0, and the accented letters must
  // survive as whole UTF-8 sequences.
  const Case cases[] = {
      {"-3.5", "-3.5", -3.5},     {" \"-3.5\" ", "-3.5", -3.5}, {"'+2'", "+2", 2.0},   {"-.5", "-.5", -0.5},
      {"abc", "abc", 0.0},         {" ## ", "", 0.0},            {"12 kDa", "12 kDa", 12.0}, {"\"PEPTIDE\"", "PEPTIDE", 0.0},
      {"\"\xc3\xa9t\xc3\xa9 7\"", "\xc3\xa9t\xc3\xa9 7", 0.0},
  };
  for (const Case& c : cases) {
    const std::string value = GroupPasteRules::value(c.field);
    EXPECT_EQ(value, c.value) << c.field;
    EXPECT_DOUBLE_EQ(GroupPasteRules::number(value), c.number) << c.field;
  }
}

TEST(GroupPasteRules, LinesFillRowsAndTheSelectedColumnsFromTheLeft) {
  using GroupPasteRules::CellValue;
  // With three rows, five columns and columns 2 and 4 selected, "1\t2\t3" puts 1 into column 2 and
  // 2 into column 4.
  const std::vector<std::string> lines{"1\t2\t3", "4", "5\t6", "7\t8"};
  const std::vector<std::size_t> selected{2, 4};
  const std::vector<CellValue> cells = GroupPasteRules::cellValues(lines, selected, 3, 5);
  // The third field of the first line has no column; the second line leaves column 4 alone; the
  // fourth line has no row.
  const std::vector<std::vector<std::string>> expected{{"0", "2", "1"}, {"0", "4", "2"}, {"1", "2", "4"}, {"2", "2", "5"}, {"2", "4", "6"}};
  // The loop indexes both lists by the same position, so a difference in length has to end the
  // test here.
  ASSERT_EQ(cells.size(), expected.size());
  for (std::size_t at = 0; at < cells.size(); ++at) {
    EXPECT_EQ(std::to_string(cells[at].row), expected[at][0]);
    EXPECT_EQ(std::to_string(cells[at].column), expected[at][1]);
    EXPECT_EQ(cells[at].value, expected[at][2]);
  }
  // Column 7 lies beyond the five columns, so nothing is filled even though the lines hold values.
  EXPECT_TRUE(GroupPasteRules::cellValues(lines, std::vector<std::size_t>{7}, 3, 5).empty());
}

}  // namespace
}  // namespace tessivane
