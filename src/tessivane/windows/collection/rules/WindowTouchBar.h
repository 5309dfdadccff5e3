// WindowTouchBar - the bar of a collection or viewer window on the touch strip: the viewer group
// (the style switch, the assistant and the hidden views pane) and then, through the other-items
// proxy, the bar of the active pane. The window bar is not customisable; its group is. Also the
// switch of the data view style that the style button makes.
#pragma once

#include <optional>
#include <string_view>

#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane::WindowTouchBar {

// The style control's selected segment: 0 the list, 1 the panes, -1 none.
inline constexpr int noSegment = -1;

TouchBar mainBar();
TouchBar groupBar();

// The window's item for identifier: the group, or one of its three buttons. The style button shows
// the list image while the panes (or nothing) are selected, else the icon image; without a style
// button (a library folder is selected) it is not made. None for any other identifier.
std::optional<TouchBarItem> item(std::string_view identifier, int selectedSegment, bool styleButtonEnabled);

// The segment the style button selects: 1 becomes 0, 0 becomes 1, none becomes 0, any other stays.
int toggledStyleSegment(int selectedSegment);

}  // namespace tessivane::WindowTouchBar
