// Tests of the result pane's rules: the split's limits, sorting by the protein name header, where
// the pane control sits over the visible protein rows, the links a switch carries, and the export's
// formats.
#include <gtest/gtest.h>

#include "tessivane/displays/common/rules/TablePaneRules.h"
#include "tessivane/displays/search/rules/ResultPaneRules.h"

namespace tessivane {
namespace {

// Checks the result pane's rules as plain functions on numbers, keys and tags, so that no pane has
// to be built. Nearly all of it is tables of cases, with values on and just beyond each limit. The
// pane's own tests see the split and the header sort again from outside, through the splitter and
// the table.
TEST(ResultPaneRules, TheDividerStaysBetweenAFifthAndFourFifthsOfTheHeight) {
  struct Case {
    double proposed;
    double height;
    double kept;
  };
  // The limits are 0.2 and 0.8 of the height, and positions on a limit are kept as they are. At a
  // height of 400, −5 becomes 80 and 500 becomes 320.
  const Case cases[] = {
      {10.0, 100.0, 20.0}, {20.0, 100.0, 20.0}, {55.0, 100.0, 55.0},   {80.0, 100.0, 80.0},
      {95.0, 100.0, 80.0}, {-5.0, 400.0, 80.0}, {500.0, 400.0, 320.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(constrainSplitPosition(c.proposed, c.height), c.kept) << c.proposed << " of " << c.height;
}

TEST(ResultPaneRules, TheNameHeaderSortsByNameOrWithOptionByStorageOrderTheOtherWay) {
  struct Case {
    std::string_view currentKey;
    bool currentAscending;
    bool option;
    ProteinTableSort sort;
  };
  // Without Option the key becomes "name" and the direction is kept; with Option the key becomes
  // "sqlRowNumber" and the direction is turned round. In these cases the last field is true just
  // where the key differs from the current one.
  const Case cases[] = {
      {"", false, false, {"name", false, true}},
      {"score", true, false, {"name", true, true}},
      {"name", true, false, {"name", true, false}},
      {"name", true, true, {"sqlRowNumber", false, true}},
      {"sqlRowNumber", false, true, {"sqlRowNumber", true, false}},
      {"sqlRowNumber", false, false, {"name", false, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(proteinTableSortAfterHeaderClick(c.currentKey, c.currentAscending, c.option), c.sort)
        << c.currentKey << (c.option ? " with Option" : "");
}

TEST(ResultPaneRules, ThePaneControlSitsInsideTheTopRightCornerOfTheVisibleRows) {
  // A table 600 wide and 1000 high, its visible part 400 x 200.
  const TableRect bounds{0.0, 0.0, 600.0, 1000.0};
  struct Case {
    TableRect visible;
    double offsetWidth;
    TableRect frame;
  };
  // The frame's x is the right edge of the visible part less 2, the offset width and the control's
  // own 60, so 400 − 2 − 60 = 338 in the first case. Its y is the top of the visible part plus 22
  // and a gap of 2. In the scrolled case these are 550 − 62 = 488 and 300 + 24 = 324.
  const Case cases[] = {
      {{0.0, 0.0, 400.0, 200.0}, 0.0, {400.0 - 2.0 - 60.0, 24.0, 60.0, 20.0}},
      // Scrolled down and to the right: the frame follows the visible part.
      {{150.0, 300.0, 400.0, 200.0}, 0.0, {550.0 - 2.0 - 60.0, 324.0, 60.0, 20.0}},
      // The offset width moves it further in.
      {{0.0, 0.0, 400.0, 200.0}, 10.0, {400.0 - 12.0 - 60.0, 24.0, 60.0, 20.0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(paneControlFrameInTable(c.visible, bounds, c.offsetWidth, 22.0, 60.0, 20.0), c.frame) << c.visible.y;
}

TEST(ResultPaneRules, ASwitchCarriesMapIonChromatogramAndPrecursorLinksToTheirPartner) {
  // The size is asserted first because the entries are then read by index.
  ASSERT_EQ(carriedLinkKinds.size(), 3u);
  EXPECT_EQ(carriedLinkKinds[0].name, "DatabaseSearchMap");
  EXPECT_EQ(carriedLinkKinds[0].partner, PartnerPaneKind::map);
  EXPECT_EQ(carriedLinkKinds[1].name, "IonChromatogram");
  EXPECT_EQ(carriedLinkKinds[1].partner, PartnerPaneKind::spectrum);
  EXPECT_EQ(carriedLinkKinds[2].name, "PrecursorLink");
  EXPECT_EQ(carriedLinkKinds[2].partner, PartnerPaneKind::fragmentSpectrum);
  // The two ends are opposite, so the flag alone decides which end of a carried link the partner
  // pane takes.
  EXPECT_EQ(partnerEndOfLink(true), LinkEnd::source);
  EXPECT_EQ(partnerEndOfLink(false), LinkEnd::target);
}

TEST(ResultPaneRules, EachExportChoiceWritesItsFileType) {
  struct Case {
    int tag;
    std::optional<ProteinQuantitationFormat> format;
    std::optional<std::string_view> type;
  };
  // Tags 1 and 3 share the type "txt", so the format cannot be told from the file type and has to
  // come from the tag. 0 and 4, just outside the range, give neither.
  const Case cases[] = {
      {1, ProteinQuantitationFormat::text, "txt"},
      {2, ProteinQuantitationFormat::xml, "xml"},
      {3, ProteinQuantitationFormat::maxQuantProteinGroups, "txt"},
      {0, std::nullopt, std::nullopt},
      {4, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(proteinQuantitationFormatOfTag(c.tag), c.format) << c.tag;
    EXPECT_EQ(fileTypeOfAccessoryTag(c.tag), c.type) << c.tag;
  }
}

}  // namespace
}  // namespace tessivane
