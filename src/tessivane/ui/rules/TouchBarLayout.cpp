/*
 * Builds the tree of shown items by two functions that call each other. chainFrom finds the next
 * owner with a bar, and barItems asks that owner for each item, going back to chainFrom at the
 * proxy and into itself for nested bars. Every bar visited is recorded in the layout on the way.
 */
#include "tessivane/ui/rules/TouchBarLayout.h"

#include "tessivane/ui/rules/TouchBarCustomizations.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"
#include "tessivane/ui/rules/TouchBarOwner.h"

namespace tessivane {

namespace {

class LayoutBuilder {
public:
  LayoutBuilder(std::span<TouchBarOwner* const> chain, const TouchBarCustomizations& customizations, TouchBarLayout& layout)
      : chain_(chain), customizations_(customizations), layout_(layout) {}

  // The items of the chain from position on.
  std::vector<ShownTouchBarItem> chainFrom(std::size_t position) {
    for (; position < chain_.size(); ++position) {
      TouchBarOwner* owner = chain_[position];
      if (owner == nullptr) continue;
      const std::optional<TouchBar>& bar = owner->touchBar();
      if (!bar) continue;
      return barItems(*bar, *owner, position, 1);
    }
    return {};
  }

private:
  std::vector<ShownTouchBarItem> barItems(const TouchBar& bar, TouchBarOwner& owner, std::size_t position, std::size_t depth) {
    // Recorded before its items are made, which puts a bar ahead of the bars nested in it.
    layout_.bars.push_back(ShownTouchBar{bar, &owner});
    std::vector<ShownTouchBarItem> shown;
    for (const std::string& identifier : customizations_.shownItems(bar)) {
      if (identifier == TouchBarIdentifiers::otherItemsProxy) {
        // Only an owner's main bar takes in the rest of the chain; in a nested bar the proxy is
        // dropped. Going on from position + 1 makes the recursion end.
        if (depth == 1) {
          std::vector<ShownTouchBarItem> front = chainFrom(position + 1);
          shown.insert(shown.end(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
        }
        continue;
      }
      std::optional<TouchBarItem> item = owner.touchBarMakeItemForIdentifier(bar, identifier);
      if (!item) continue;
      ShownTouchBarItem entry{std::move(*item), &owner, owner.touchBarLifetime(), {}};
      const bool nests = entry.item.kind == TouchBarItemKind::group || entry.item.kind == TouchBarItemKind::popover;
      // A main bar has depth 1, so at depth 4 a group is still shown but gets no children.
      if (nests && entry.item.bar && depth < TouchBarLayout::maximumDepth)
        entry.children = barItems(*entry.item.bar, owner, position, depth + 1);
      shown.push_back(std::move(entry));
    }
    return shown;
  }

  std::span<TouchBarOwner* const> chain_;
  const TouchBarCustomizations& customizations_;
  TouchBarLayout& layout_;
};

}  // namespace

TouchBarLayout TouchBarLayout::of(std::span<TouchBarOwner* const> chain, const TouchBarCustomizations& customizations) {
  TouchBarLayout layout;
  layout.items = LayoutBuilder(chain, customizations, layout).chainFrom(0);
  return layout;
}

}  // namespace tessivane
