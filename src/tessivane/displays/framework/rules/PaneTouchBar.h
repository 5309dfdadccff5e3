// PaneTouchBar - the bar every display pane offers on the touch strip: a delete button, the
// zoom-view button and the "View" popover, whose bar holds the pane group (hide, focus, unfocus,
// zoom in, zoom out); then the other-items proxy, where views nested in the pane add theirs. Pane
// kinds add their own items to the group by the extension rule of TouchBar.h.
#pragma once

#include <optional>
#include <string_view>

#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane::PaneTouchBar {

inline constexpr std::string_view zoomSelector = "zoom:";
inline constexpr std::string_view endZoomSelector = "endZoom:";

// The pane's main bar: cutView, zoomView, displayPanePopover, the proxy; the user may arrange
// cutView and zoomView.
TouchBar mainBar();
// The bar inside the popover: the group alone.
TouchBar popoverBar();
// The bar inside the group: hide, focus, unfocus, zoom in, zoom out, in both lists.
TouchBar groupBar();

// The base pane's item for identifier; a zoomed pane's zoom-view button ends the zoom and shows
// pressed. None for
// an identifier the base pane does not make.
std::optional<TouchBarItem> item(std::string_view identifier, bool isZoomed);

}  // namespace tessivane::PaneTouchBar
