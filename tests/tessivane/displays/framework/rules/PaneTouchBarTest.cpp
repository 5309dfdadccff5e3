// The bar every pane offers on the touch strip: its three bars and the items of the base pane.
#include "tessivane/displays/framework/rules/PaneTouchBar.h"

#include <gtest/gtest.h>

#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {
namespace {

namespace ids = TouchBarIdentifiers;

// Builds strings from the views, since the bars' identifier lists are compared as vectors of
// std::string. That comparison includes the order of the items.
std::vector<std::string> names(std::initializer_list<std::string_view> identifiers) { return {identifiers.begin(), identifiers.end()}; }

// Follows the nesting by identifier: the main bar names the popover, item() turns that name into a
// popover whose own bar names the group, and item() turns that into a group holding the five
// buttons. A bar lists names only, so each level has to be asked for separately.
TEST(PaneTouchBar, TheMainBarThePopoverBarAndTheGroupBar) {
  const TouchBar main = PaneTouchBar::mainBar();
  EXPECT_EQ(main.customizationIdentifier, "com.Tessivane.Touchbar.DisplayPane");
  EXPECT_EQ(main.defaultItemIdentifiers, names({ids::cutView, ids::zoomView, ids::displayPanePopover, ids::otherItemsProxy}));
  // The popover and the proxy are in the default bar but are not offered for customization.
  EXPECT_EQ(main.customizationAllowedItemIdentifiers, names({ids::cutView, ids::zoomView}));

  const std::optional<TouchBarItem> popover = PaneTouchBar::item(ids::displayPanePopover, false);
  // Stops the test here if the item or its bar is missing, because the lines below dereference
  // both.
  ASSERT_TRUE(popover && popover->bar);
  EXPECT_EQ(popover->kind, TouchBarItemKind::popover);
  EXPECT_EQ(popover->title, "View");
  EXPECT_TRUE(popover->showsBarOnPressAndHold) << "pressing and holding shows the group at once";
  EXPECT_EQ(popover->bar->customizationIdentifier, "com.Tessivane.Touchbar.DisplayPanePopover");
  EXPECT_EQ(popover->bar->defaultItemIdentifiers, names({ids::displayPaneGroup}));

  const std::optional<TouchBarItem> group = PaneTouchBar::item(ids::displayPaneGroup, false);
  ASSERT_TRUE(group && group->bar);
  EXPECT_EQ(group->kind, TouchBarItemKind::group);
  EXPECT_EQ(group->bar->customizationIdentifier, "com.Tessivane.Touchbar.DisplayPaneGroup");
  const std::vector<std::string> five = names({ids::hideView, ids::focusView, ids::unfocusView, ids::zoomIn, ids::zoomOut});
  EXPECT_EQ(group->bar->defaultItemIdentifiers, five);
  EXPECT_EQ(group->bar->customizationAllowedItemIdentifiers, five);
  EXPECT_EQ(group->compressionOptions,
            (std::vector<TouchBarCompression>{TouchBarCompression::reduceMetrics, TouchBarCompression::breakEqualWidths,
                                              TouchBarCompression::hideText, TouchBarCompression::hideImages}));
}

// The second argument of item() is the zoom state. It switches the zoom button's action and its on
// state, so a bar built before a change of zoom needs the item made anew.
TEST(PaneTouchBar, TheZoomViewButtonZoomsOrEndsTheZoomAndOtherPanesItemsAreNotTheBases) {
  EXPECT_EQ(PaneTouchBar::item(ids::zoomView, false)->action, "zoom:");
  EXPECT_EQ(PaneTouchBar::item(ids::zoomView, true)->action, "endZoom:");
  EXPECT_EQ(PaneTouchBar::item(ids::zoomView, true)->image, TouchBarImage::quickLook);
  EXPECT_TRUE(PaneTouchBar::item(ids::zoomView, true)->isOn) << "the button follows the zoom";
  EXPECT_FALSE(PaneTouchBar::item(ids::zoomView, false)->isOn);
  EXPECT_EQ(PaneTouchBar::item(ids::cutView, false)->action, "cutView:");
  EXPECT_EQ(PaneTouchBar::item(ids::zoomIn, false)->customizationLabel, "Zoom Spectrum") << "on every kind of pane";
  // For identifiers the base pane does not make, the result is empty. That includes
  // otherItemsProxy, although the main bar lists it.
  for (std::string_view other : {ids::shiftX, ids::stainingLevel, ids::addIon, ids::mainWindowGroup, ids::otherItemsProxy})
    EXPECT_FALSE(PaneTouchBar::item(other, false).has_value()) << other;
}

}  // namespace
}  // namespace tessivane
