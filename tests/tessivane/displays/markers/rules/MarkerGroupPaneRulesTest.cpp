// The rules of the marker panes: titles, where a new row goes, the current marker, the rows of a
// stored selection, the export format by the save panel's choice and the divider clamp.
#include <gtest/gtest.h>

#include "tessivane/displays/common/rules/TablePaneRules.h"
#include "tessivane/displays/markers/rules/MarkerGroupPaneRules.h"

namespace tessivane {
namespace {

using namespace MarkerGroupPaneRules;

TEST(MarkerGroupPaneRules, TitlesCountTheGroupsMembersAndTheMarkerTitleEndsWithABlank) {
  EXPECT_EQ(fragmentGroupTitle("Fragment Ion Group", 3), "Fragment Ion Group (3)");
  EXPECT_EQ(fragmentGroupTitle("Fragment Ion Group", 0), "Fragment Ion Group (0)");
  EXPECT_EQ(markerGroupTitle("Molecular Marker Group", "Serum A", 12, 40),
            "Molecular Marker Group: Serum A (12 markers, 40 fragments) ");
  EXPECT_EQ(markerGroupTitle("Molecular Marker Group", "", 0, 0), "Molecular Marker Group:  (0 markers, 0 fragments) ");
}

TEST(MarkerGroupPaneRules, AddingGoesByTheFocusedTable) {
  struct Case {
    Focus focus;
    bool hasCurrentMarker;
    AddStep step;
  };
  const Case cases[] = {
      // The marker table makes a selected marker, whatever else there is.
      {Focus::markerTable, true, {.makesMarker = true, .selectsMarker = true, .addsFragment = false}},
      {Focus::markerTable, false, {.makesMarker = true, .selectsMarker = true, .addsFragment = false}},
      // Elsewhere a fragment of the current marker, made first (not selected) when there is none.
      {Focus::fragmentTable, true, {.makesMarker = false, .selectsMarker = false, .addsFragment = true}},
      {Focus::fragmentTable, false, {.makesMarker = true, .selectsMarker = false, .addsFragment = true}},
      {Focus::elsewhere, true, {.makesMarker = false, .selectsMarker = false, .addsFragment = true}},
      {Focus::elsewhere, false, {.makesMarker = true, .selectsMarker = false, .addsFragment = true}},
  };
  for (const Case& test : cases)
    EXPECT_EQ(addStepFor(test.focus, test.hasCurrentMarker), test.step)
        << static_cast<int>(test.focus) << " " << test.hasCurrentMarker;
}

TEST(MarkerGroupPaneRules, TheCurrentMarkerIsTheLastSelectedElseTheLastRow) {
  EXPECT_EQ(currentMarkerRow({0, 2}, 4), 2U);
  EXPECT_EQ(currentMarkerRow({}, 4), 3U);
  EXPECT_EQ(currentMarkerRow({}, 0), std::nullopt);
  EXPECT_EQ(currentMarkerRow({1, 7}, 4), 1U);  // a row past the end is passed over
}

TEST(MarkerGroupPaneRules, AStoredSelectionKeepsOnlyRowsThatExist) {
  EXPECT_EQ(rowsWithin({1, 6}, 3), (std::set<std::size_t>{1}));
  EXPECT_EQ(rowsWithin({2, 7}, 5), (std::set<std::size_t>{2}));
  EXPECT_TRUE(rowsWithin({0, 1}, 0).empty());
  EXPECT_TRUE(rowsWithin({-1, -5}, 10).empty());
}

TEST(MarkerGroupPaneRules, TheExportFormatIsTheChoiceSelected) {
  EXPECT_EQ(exportFormatOfChoice(1), ExportFormat::text);
  EXPECT_EQ(exportFormatOfChoice(2), ExportFormat::xml);
  EXPECT_EQ(exportFormatOfChoice(3), std::nullopt);
  EXPECT_EQ(exportFormatOfChoice(std::nullopt), std::nullopt);
  EXPECT_EQ(fileTypeOf(ExportFormat::text), "txt");
  EXPECT_EQ(fileTypeOf(ExportFormat::xml), "xml");
}

TEST(MarkerGroupPaneRules, TheDividerStaysWithinTwentyAndEightyPercent) {
  EXPECT_DOUBLE_EQ(constrainSplitPosition(50, 500), 100);
  EXPECT_DOUBLE_EQ(constrainSplitPosition(460, 500), 400);
  EXPECT_DOUBLE_EQ(constrainSplitPosition(250, 500), 250);
}

}  // namespace
}  // namespace tessivane
