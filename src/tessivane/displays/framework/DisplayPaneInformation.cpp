// DisplayPane: what the pane tells the user: the content information, the popover of one line below
// the pane's upper third, and the entries of the assistant's help.
#include "tessivane/displays/framework/DisplayPane.h"

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

std::vector<AssistantEntry> DisplayPane::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries{{"View", "Press z", "Zooms the entire view to window size as long as z is held."}};
  setAssistantInfo(entries);
  return entries;
}

std::string DisplayPane::info() const {
  DisplayPane_DisplayManager* manager = displayManager();
  if (manager == nullptr) return {};
  return PaneGeometry::contentInfo(manager->kindOfObject(), manager->objectName());
}

void DisplayPane::displayPopoverInfoWith(const std::optional<QString>& text) {
  if (!text) return;
  const Rect anchor = PaneGeometry::popoverAnchor(Rect{0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())});
  popover_.show(*text, *this, widgetRectFromView(anchor));
}

}  // namespace tessivane
