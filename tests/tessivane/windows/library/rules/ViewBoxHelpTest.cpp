// The help a view box writes for each presented view, and the size and lowering of its icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessivane/windows/library/rules/ViewBoxHelp.h"

namespace tessivane {
namespace {

const HelpKeyNames keys{.command = "Ctrl", .option = "Alt", .shift = "Shift"};
// "Alt" in this text is the option name from keys above; the two must change together, or the
// comparisons with the first entry fail.
const AssistantEntry tableHeader{"Table Header", "Alt-Click the header \"Name\"", "Sorts the table by creation date"};

// Reduces the entries to their regions so that one comparison covers the number, order and
// grouping of a whole list.
std::vector<std::string> regions(const std::vector<AssistantEntry>& entries) {
  std::vector<std::string> names;
  for (const AssistantEntry& entry : entries) names.push_back(entry.region);
  return names;
}

TEST(ViewBoxHelp, EveryViewStartsWithTheTableHeaderAndUnknownViewsGetItAlone) {
  struct Case {
    std::string_view nibName;
    std::size_t entries;
  };
  // The counts include the shared header entry: a library list adds three of its own. The graphics
  // view has 11, made of the header, eight about the view and two about the window's buttons.
  const Case cases[] = {{ViewBoxHelp::librarySpectraListView, 4},
                        {ViewBoxHelp::libraryChromatogramsListView, 4},
                        {ViewBoxHelp::librarySearchesListView, 4},
                        {ViewBoxHelp::libraryIonGroupsListView, 4},
                        {ViewBoxHelp::objectStoreListView, 4},
                        {ViewBoxHelp::dataCollectionListView, 6},
                        {ViewBoxHelp::dataCollectionGraphicsView, 11},
                        {"ZoomSheet", 1},
                        {"", 1}};
  for (const Case& c : cases) {
    const std::vector<AssistantEntry> entries = ViewBoxHelp::assistantInfo(c.nibName, keys);
    // Stops here on a wrong count, since front() on an empty vector would be undefined.
    ASSERT_EQ(entries.size(), c.entries) << c.nibName;
    EXPECT_EQ(entries.front(), tableHeader) << c.nibName;
  }
}

TEST(ViewBoxHelp, ALibraryListNamesItsObjectsInItsThreeEntries) {
  const std::vector<AssistantEntry> entries = ViewBoxHelp::assistantInfo(ViewBoxHelp::libraryIonGroupsListView, keys);
  // The object's name appears in several forms, capitalized in the region and in the singular or
  // plural in the texts, so each form is spelled out for one list. The object store is checked
  // below because its first action copies instead of adding.
  const std::vector<AssistantEntry> expected{
      tableHeader,
      {"Ion Group Table", "Select a line and drag it onto a Collection icon", "Adds the ion group to the collection"},
      {"Ion Group Table", "Double click onto an ion group name", "Edits the name of the ion group"},
      {"Ion Group Table", "Select lines and press Ctrl+X",
       "Deletes the selected ion groups from the database and all collections"}};
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(ViewBoxHelp::assistantInfo(ViewBoxHelp::objectStoreListView, keys)[1].infoText,
            "Copies the object to the collection");
}

TEST(ViewBoxHelp, TheGraphicsViewEndsWithTheWindowsTwoButtonsAndTheirIcons) {
  const std::vector<AssistantEntry> entries = ViewBoxHelp::assistantInfo(ViewBoxHelp::dataCollectionGraphicsView, keys);
  EXPECT_EQ(regions(entries),
            (std::vector<std::string>{"Table Header", "Data Collection View", "Data Collection View",
                                      "Data Collection View", "Data Collection View", "Data Collection View",
                                      "Data Collection View", "Data Collection View", "Data Collection View",
                                      "Tessivane Window", "Tessivane Window"}));
  // The entries are addressed by position from here on, so an entry inserted in the middle shifts
  // the indexes below.
  EXPECT_EQ(entries[1].action, "Draging the view icon");
  EXPECT_EQ(entries[4], (AssistantEntry{"Data Collection View", "Pressing Ctrl+X", "Deletes the active view"}));
  EXPECT_EQ(entries[6].action, "Pressing Shift+Ctrl+H");
  EXPECT_EQ(entries[8], (AssistantEntry{"Data Collection View", "Repetitively pressing Shift+Ctrl+U",
                                        "Unfocusses the active view"}));
  // Adding 2 to the index, instead of subtracting it from the unsigned size, keeps the condition
  // right for short lists too. With 11 entries it covers 0 to 8, leaving out the two that carry an
  // icon.
  for (std::size_t index = 0; index + 2 < entries.size(); ++index) EXPECT_FALSE(entries[index].formattedInfoText);
  // The fourth member is the icon set into the text: its name and the scale applied to its size.
  EXPECT_EQ(entries[9], (AssistantEntry{"Tessivane Window", "Press the list and graphic display button",
                                        "Toggles the data collection views between list and graphic mode",
                                        InlineIcon{"ListGraphicsToggle", 2.0 / 3.0}}));
  EXPECT_EQ(entries[10], (AssistantEntry{"Tessivane Window", "Press add or remove button",
                                         "Adds a data collection or removes the selected data collection",
                                         InlineIcon{"AddCutButton", 3.0 / 4.0}}));
  const std::vector<AssistantEntry> list = ViewBoxHelp::assistantInfo(ViewBoxHelp::dataCollectionListView, keys);
  EXPECT_EQ(list[3].action, "Select lines and press Ctrl+X");
  // Both data collection views must end with the same two entries, icons included. Taking end() -
  // 2 relies on at least two entries being present.
  EXPECT_EQ(std::vector<AssistantEntry>(list.end() - 2, list.end()),
            std::vector<AssistantEntry>(entries.end() - 2, entries.end()));
}

TEST(ViewBoxHelp, KeysAreNamedAsTheUserPressesThem) {
  // Only the option name differs from keys, and it must reach the text as given. An empty view
  // name is enough, as the header entry is written for unknown views as well.
  const HelpKeyNames swapped{.command = "Ctrl", .option = "Meta", .shift = "Shift"};
  EXPECT_EQ(ViewBoxHelp::assistantInfo("", swapped).front().action, "Meta-Click the header \"Name\"");
}

TEST(ViewBoxHelp, AnIconIsScaledToWholePointsAndLoweredByASixthOfItsHeight) {
  struct Case {
    double width, height, scale;
    InlineIconSize size;
    double offset;
  };
  // The offset comes from the scaled height, not the original one: 18 points scale to 12, and a
  // sixth of that is 2, where the unscaled 18 would give 3. Both steps round to whole points. For
  // 32 x 20 at 3/4 the height is 15, and 15 / 6 = 2.5 becomes 3, hence -3.
  const Case cases[] = {
      {36, 18, 2.0 / 3.0, {24, 12}, -2},  // the list and graphics toggle
      {32, 16, 3.0 / 4.0, {24, 12}, -2},  // the add and remove buttons
      {32, 20, 3.0 / 4.0, {24, 15}, -3},  // 2.5 rounds away from zero
      {10, 5, 0.5, {5, 3}, -1},           // 2.5 x 0.5 rounds up to 3; 0.5 down to -1
      {0, 0, 1.0, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    // The rounded height is handed on to the offset, so the order of the two calls matters.
    const InlineIconSize size = scaledInlineIconSize(c.width, c.height, c.scale);
    EXPECT_EQ(size, c.size) << c.width << " x " << c.height;
    EXPECT_EQ(inlineIconBaselineOffset(size.height), c.offset) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace tessivane
