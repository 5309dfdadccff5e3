// The bar of a collection window on the touch strip, and the switch of the style button.
#include "tessivane/windows/collection/rules/WindowTouchBar.h"

#include <gtest/gtest.h>

#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {
namespace {

namespace ids = TouchBarIdentifiers;

// Checks the touch bar's description as plain values: which items the main bar names, what
// WindowTouchBar::item builds for an identifier, and which segment the style button switches to.
// The main bar names a group, and the group's item carries a bar of its own with three buttons.
// item takes the selected style segment and whether the style button is enabled, so the same
// identifier can give different images or no item.
TEST(WindowTouchBar, TheGroupAndTheProxyUncustomisableAndAGroupOfThreeThatIs) {
  const TouchBar main = WindowTouchBar::mainBar();
  EXPECT_EQ(main.customizationIdentifier, "com.Tessivane.Touchbar.MainWindowTouchBar");
  EXPECT_EQ(main.defaultItemIdentifiers, (std::vector<std::string>{std::string(ids::mainWindowGroup), std::string(ids::otherItemsProxy)}));
  EXPECT_TRUE(main.customizationAllowedItemIdentifiers.empty());
  const std::optional<TouchBarItem> group = WindowTouchBar::item(ids::mainWindowGroup, 1, true);
  ASSERT_TRUE(group && group->bar);
  EXPECT_EQ(group->customizationLabel, "Viewer Group");
  EXPECT_EQ(group->bar->customizationIdentifier, "com.Tessivane.Touchbar.DataCollectionViewController");
  const std::vector<std::string> three{std::string(ids::toggleListView), std::string(ids::toggleAssistant), std::string(ids::toggleHiddenViews)};
  EXPECT_EQ(group->bar->defaultItemIdentifiers, three);
  EXPECT_EQ(group->bar->customizationAllowedItemIdentifiers, three);
  // Identifiers outside this bar, known elsewhere or made up, give an empty optional instead of a
  // blank item.
  for (std::string_view other : {ids::cutView, ids::displayPaneGroup, std::string_view("com.Tessivane.TouchBarItem.toggleNothing")})
    EXPECT_FALSE(WindowTouchBar::item(other, 1, true).has_value()) << other;
}

TEST(WindowTouchBar, TheStyleButtonShowsTheOtherStyleAndIsLeftOutWhileDisabled) {
  struct Case {
    int selected;
    TouchBarImage image;
    int toggled;
  };
  // The image shows the style a press leads to: with segment 0 selected it is the icon view, and
  // the press selects 1. Without a selection the press selects 0. Segment 2 has no counterpart
  // here and stays 2.
  const Case cases[] = {
      {0, TouchBarImage::iconView, 1},
      {1, TouchBarImage::listView, 0},
      {WindowTouchBar::noSegment, TouchBarImage::listView, 0},
      {2, TouchBarImage::iconView, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowTouchBar::item(ids::toggleListView, c.selected, true)->image, c.image) << c.selected;
    EXPECT_EQ(WindowTouchBar::toggledStyleSegment(c.selected), c.toggled) << c.selected;
  }
  // The flag concerns the style button: the assistant button is still made when it is false.
  EXPECT_FALSE(WindowTouchBar::item(ids::toggleListView, 0, false).has_value()) << "a library folder is selected";
  EXPECT_TRUE(WindowTouchBar::item(ids::toggleAssistant, 0, false).has_value());
  EXPECT_EQ(WindowTouchBar::item(ids::toggleAssistant, 0, true)->action, "toggleAssistantView:");
  EXPECT_EQ(WindowTouchBar::item(ids::toggleHiddenViews, 0, true)->image, TouchBarImage::sidebar);
}

}  // namespace
}  // namespace tessivane
