// TouchBarLayout - what the touch strip shows for a chain of bar owners, as a tree of items.
//
// The chain runs from the back (the window's content) to the front (the first responder's pane).
// The first owner's bar is shown; where a bar names the other-items proxy, the bar of the next
// owner in the chain follows, and so on to the front; a bar without the proxy ends the chain there.
// Each bar shows the items of its arrangement (TouchBarCustomizations) that its owner makes, in
// that order; an owner without a bar is passed over. Groups and popovers carry the items of their
// own bars, made by the same owner. Bars nest at most maximumDepth deep, so an item that names
// itself ends there.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane {

class TouchBarCustomizations;
class TouchBarOwner;

struct ShownTouchBarItem {
  TouchBarItem item;
  TouchBarOwner* owner = nullptr;  // the maker, to which its action goes
  std::weak_ptr<const void> ownerLifetime;  // expired once the maker is gone: owner is not to be used then
  std::vector<ShownTouchBarItem> children;  // a group's or popover's items
};

// A bar shown with its owner, for the customisation dialog.
struct ShownTouchBar {
  TouchBar bar;
  TouchBarOwner* owner = nullptr;
};

struct TouchBarLayout {
  static constexpr std::size_t maximumDepth = 4;

  std::vector<ShownTouchBarItem> items;
  // Every bar shown, outermost first: the main bars of the owners and the bars of their groups
  // and popovers.
  std::vector<ShownTouchBar> bars;

  static TouchBarLayout of(std::span<TouchBarOwner* const> chain, const TouchBarCustomizations& customizations);
};

}  // namespace tessivane
