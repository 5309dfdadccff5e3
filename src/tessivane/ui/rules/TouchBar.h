// TouchBar - the model of the touch strip: a bar and the items it shows, as data.
//
// A bar is a customisation identifier (the key its user arrangement is kept under), the items it
// shows by default and the items the user may show, hide and order. Items are buttons (a title or
// an image, and the selector they send), sliders, groups (an inline bar of further items) and
// popovers (a button that opens a bar of further items). The object that made a bar (its owner,
// TouchBarOwner) also makes every item of it and of the bars nested in its items.
//
// Extension rule, for owners that add items to a bar their base class makes (a pane kind adding
// to the pane group): override TouchBarOwner::touchBarMakeItemForIdentifier and answer
//   1. for the group identifier: the base class's item, with appendOwnItems(item, own) called on
//      it, so that the own identifiers follow the base's in both lists of its bar (a base class
//      that extends the group too has its additions shown first);
//   2. for each own identifier: the own item;
//   3. for any other identifier: what the base class answers.
// Identifiers nobody knows give no item, and the bar leaves them out.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

enum class TouchBarItemKind { button, slider, group, popover };

// The template images of button items; drawn by the strip.
enum class TouchBarImage { none, deleteTemplate, quickLook, add, remove, listView, iconView, getInfo, sidebar };

// What a group gives up first when the strip is short of room, in this order.
enum class TouchBarCompression { reduceMetrics, breakEqualWidths, hideText, hideImages };

struct TouchBar {
  std::string customizationIdentifier{};
  std::vector<std::string> defaultItemIdentifiers{};
  std::vector<std::string> customizationAllowedItemIdentifiers{};
  friend bool operator==(const TouchBar&, const TouchBar&) = default;
};

struct TouchBarItem {
  std::string identifier{};
  TouchBarItemKind kind = TouchBarItemKind::button;
  // The label of the item in the customisation dialog; empty for none.
  std::string customizationLabel{};
  // A button's title, or a popover's collapsed label; empty for an image button.
  std::string title{};
  TouchBarImage image = TouchBarImage::none;
  // The selector a button or slider sends to the owner.
  std::string action{};
  // A button whose state is on (the zoom window it ends is open): shown pressed.
  bool isOn = false;
  // A group's bar, or a popover's bar.
  std::optional<TouchBar> bar{};
  // A popover whose button, pressed and held, shows its bar at once.
  bool showsBarOnPressAndHold = false;
  std::vector<TouchBarCompression> compressionOptions{};
  // A slider's range and value.
  double minimumValue = 0.0;
  double maximumValue = 1.0;
  double value = 0.0;
};

// Step 1 of the extension rule: own identifiers appended to both lists of the group's bar.
void appendOwnItems(TouchBarItem& group, std::span<const std::string_view> own);

}  // namespace tessivane
