// PaneItemMenu - a pane's own context menu (over its table or its layers): its items, in the menu
// font, each naming its selector and calling chosen with its place when picked, then the items
// every pane carries (DisplayPane::addToContextMenu). Whenever the menu opens, each of the pane's
// own items is enabled as enabled says of its selector. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

class QMenu;

namespace tessivane {

class DisplayPane;

struct PaneMenuItem {
  std::string_view title;
  std::string_view selector;
};

// A new menu, a child of pane.
QMenu* makePaneItemMenu(DisplayPane& pane, std::span<const PaneMenuItem> items,
                        std::function<void(std::size_t item)> chosen,
                        std::function<bool(std::string_view selector)> enabled);

}  // namespace tessivane
