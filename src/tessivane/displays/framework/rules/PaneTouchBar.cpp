/*
 * Describes the pane's touch strip as nested bars of identifier strings and makes the item behind
 * each identifier. The nesting is closed in item(): the popover item carries popoverBar(), which
 * names only the group, and the group item carries groupBar() with the five view buttons. The
 * functions keep no state, so a result depends on the arguments and the identifier table alone.
 */
#include "tessivane/displays/framework/rules/PaneTouchBar.h"

#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::PaneTouchBar {

namespace ids = TouchBarIdentifiers;

TouchBar mainBar() {
  return TouchBar{std::string(ids::displayPaneBar),
                  {std::string(ids::cutView), std::string(ids::zoomView), std::string(ids::displayPanePopover),
                   std::string(ids::otherItemsProxy)},
                  {std::string(ids::cutView), std::string(ids::zoomView)}};
}

TouchBar popoverBar() { return TouchBar{std::string(ids::displayPanePopoverBar), {std::string(ids::displayPaneGroup)}, {}}; }

TouchBar groupBar() {
  std::vector<std::string> five{std::string(ids::hideView), std::string(ids::focusView), std::string(ids::unfocusView),
                                std::string(ids::zoomIn), std::string(ids::zoomOut)};
  return TouchBar{std::string(ids::displayPaneGroupBar), five, five};
}

// The other-items proxy stands in mainBar() but has no branch here, so it gets none, like an
// unknown identifier.
std::optional<TouchBarItem> item(std::string_view identifier, bool isZoomed) {
  std::optional<TouchBarItem> made;
  if (identifier == ids::displayPanePopover) {
    made = ids::itemFromTable(identifier);
    made->bar = popoverBar();
    made->showsBarOnPressAndHold = true;
  } else if (identifier == ids::displayPaneGroup) {
    made = ids::itemFromTable(identifier);
    made->bar = groupBar();
    made->compressionOptions = {TouchBarCompression::reduceMetrics, TouchBarCompression::breakEqualWidths,
                                TouchBarCompression::hideText, TouchBarCompression::hideImages};
  } else if (identifier == ids::zoomView) {
    made = ids::itemFromTable(identifier);
    // Action and pressed state are fixed when the item is made, so a change of isZoomed shows only
    // in an item made after it.
    made->action = std::string(isZoomed ? endZoomSelector : zoomSelector);
    made->isOn = isZoomed;
  } else if (identifier == ids::cutView || identifier == ids::hideView || identifier == ids::focusView ||
             identifier == ids::unfocusView || identifier == ids::zoomIn || identifier == ids::zoomOut) {
    made = ids::itemFromTable(identifier);
  }
  return made;
}

}  // namespace tessivane::PaneTouchBar
