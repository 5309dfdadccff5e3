// TouchBarIdentifiers - every item and bar identifier of the application's touch strip, and what
// the table of items says of each: its kind, customisation label, title or image and action.
//
// Item identifiers begin with "com.Tessivane.TouchBarItem.", bar identifiers with
// "com.Tessivane.Touchbar."; a bar identifier is also the key of the user's arrangement of that
// bar. Items whose label or action differs by pane have an empty entry here; the pane says it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane::TouchBarIdentifiers {

inline constexpr std::string_view itemPrefix = "com.Tessivane.TouchBarItem.";
inline constexpr std::string_view barPrefix = "com.Tessivane.Touchbar.";

// Items.
inline constexpr std::string_view displayPanePopover = "com.Tessivane.TouchBarItem.displayPanePopover";
inline constexpr std::string_view displayPaneGroup = "com.Tessivane.TouchBarItem.displayPaneGroup";
inline constexpr std::string_view cutView = "com.Tessivane.TouchBarItem.cutView";
inline constexpr std::string_view zoomView = "com.Tessivane.TouchBarItem.zoomView";
inline constexpr std::string_view hideView = "com.Tessivane.TouchBarItem.hideView";
inline constexpr std::string_view focusView = "com.Tessivane.TouchBarItem.focusView";
inline constexpr std::string_view unfocusView = "com.Tessivane.TouchBarItem.unfocusView";
inline constexpr std::string_view zoomIn = "com.Tessivane.TouchBarItem.zoomIn";
inline constexpr std::string_view zoomOut = "com.Tessivane.TouchBarItem.zoomOut";
inline constexpr std::string_view sequenceProperties = "com.Tessivane.TouchBarItem.sequenceProperties";
inline constexpr std::string_view peptideView = "com.Tessivane.TouchBarItem.peptideView";
inline constexpr std::string_view proteinView = "com.Tessivane.TouchBarItem.proteinView";
inline constexpr std::string_view addIon = "com.Tessivane.TouchBarItem.addIon";
inline constexpr std::string_view removeIons = "com.Tessivane.TouchBarItem.removeIons";
inline constexpr std::string_view filterPrecursors = "com.Tessivane.TouchBarItem.filterPrecursors";
inline constexpr std::string_view stainingLevel = "com.Tessivane.TouchBarItem.stainingLevel";
inline constexpr std::string_view shiftX = "com.Tessivane.TouchBarItem.shiftX";
inline constexpr std::string_view mainWindowGroup = "com.Tessivane.TouchBarItem.mainWindowGroup";
inline constexpr std::string_view toggleListView = "com.Tessivane.TouchBarItem.toggleListView";
inline constexpr std::string_view toggleAssistant = "com.Tessivane.TouchBarItem.toggleAssistant";
inline constexpr std::string_view toggleHiddenViews = "com.Tessivane.TouchBarItem.toggleHiddenViews";

// Where a bar shows the bar of the responder in front of its owner (a window's bar: the active
// pane's items).
inline constexpr std::string_view otherItemsProxy = "NSTouchBarItemIdentifierOtherItemsProxy";

// Bars.
inline constexpr std::string_view displayPaneBar = "com.Tessivane.Touchbar.DisplayPane";
inline constexpr std::string_view displayPanePopoverBar = "com.Tessivane.Touchbar.DisplayPanePopover";
inline constexpr std::string_view displayPaneGroupBar = "com.Tessivane.Touchbar.DisplayPaneGroup";
inline constexpr std::string_view mainWindowBar = "com.Tessivane.Touchbar.MainWindowTouchBar";
inline constexpr std::string_view dataCollectionViewControllerBar = "com.Tessivane.Touchbar.DataCollectionViewController";

// One row of the table of items.
struct ItemDescription {
  std::string_view identifier;
  TouchBarItemKind kind;
  std::string_view label;   // empty: none, or given by the pane
  std::string_view title;   // a button's title, a popover's collapsed label
  TouchBarImage image;
  std::string_view action;  // empty: none, or given by the pane
};

std::span<const ItemDescription> items();
std::span<const std::string_view> bars();
// The table's row of identifier; none for an identifier of no item.
std::optional<ItemDescription> describe(std::string_view identifier);
// The item the table describes, owned by nobody yet; none for an identifier of no item.
std::optional<TouchBarItem> itemFromTable(std::string_view identifier);
// "zoomIn" for "com.Tessivane.TouchBarItem.zoomIn"; other texts unchanged.
std::string_view shortName(std::string_view identifier);

}  // namespace tessivane::TouchBarIdentifiers
