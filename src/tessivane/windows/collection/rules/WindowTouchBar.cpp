/*
 * Describes the window's touch bar as plain data built from identifiers, without touching a
 * control. The main bar names the group and the proxy, item makes the group with its own bar
 * inside, and the buttons of that group are made by item too, one identifier at a time.
 */
#include "tessivane/windows/collection/rules/WindowTouchBar.h"

#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::WindowTouchBar {

namespace ids = TouchBarIdentifiers;

TouchBar mainBar() {
  return TouchBar{std::string(ids::mainWindowBar), {std::string(ids::mainWindowGroup), std::string(ids::otherItemsProxy)}, {}};
}

TouchBar groupBar() {
  std::vector<std::string> three{std::string(ids::toggleListView), std::string(ids::toggleAssistant), std::string(ids::toggleHiddenViews)};
  return TouchBar{std::string(ids::dataCollectionViewControllerBar), three, three};
}

std::optional<TouchBarItem> item(std::string_view identifier, int selectedSegment, bool styleButtonEnabled) {
  std::optional<TouchBarItem> made;
  if (identifier == ids::mainWindowGroup) {
    made = ids::itemFromTable(identifier);
    made->bar = groupBar();
  } else if (identifier == ids::toggleAssistant || identifier == ids::toggleHiddenViews) {
    made = ids::itemFromTable(identifier);
  } else if (identifier == ids::toggleListView && styleButtonEnabled) {
    made = ids::itemFromTable(identifier);
    made->image = selectedSegment == 1 || selectedSegment == noSegment ? TouchBarImage::listView : TouchBarImage::iconView;
  }
  return made;
}

// Agrees with the image chosen in item: while the list image shows (segment 1 or none), the result
// is 0, the list.
int toggledStyleSegment(int selectedSegment) {
  if (selectedSegment == 1 || selectedSegment == noSegment) return 0;
  if (selectedSegment == 0) return 1;
  return selectedSegment;
}

}  // namespace tessivane::WindowTouchBar
