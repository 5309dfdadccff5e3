// PaneDropRouting - Qt's drag events over a pane turned into the pane's drop handlers, which take a
// DragInfo: entering and moving ask whether the drag is accepted (the link operation) and let the
// pane show its info popover, the drop performs and then concludes, and leaving closes the popover.
// A drag offering none of the pane's types is left alone, so that it goes on to the widgets around
// the pane (moving panes in their grid). The manager of a dragging source pane is filled in. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

class QEvent;

namespace tessivane {

class DisplayPane;
class DisplayPane_DisplayManager;
struct DragInfo;

struct PaneDropHandlers {
  std::function<bool(const DragInfo&)> offersPaneType;
  std::function<std::uint32_t(const DragInfo&)> draggingEntered;
  std::function<bool(const DragInfo&)> performDragOperation;
  std::function<void(const DragInfo&)> concludeDragOperation;  // may be empty
};

// True when the event was a drag the pane handled.
bool routePaneDragEvent(QEvent& event, DisplayPane& pane, const PaneDropHandlers& handlers);

// The dragging source's pane and its manager: nullptr for drags from other programs or from
// widgets that are no pane.
DisplayPane* sourcePaneOf(const DragInfo& info);
DisplayPane_DisplayManager* sourceManagerOf(const DragInfo& info);

// Qt keeps no cursor rectangles: after a drag that set them, the cursors of pane and of the dragging
// source go back to the default until the pointer moves.
void unsetCursorsAfterDrag(const DragInfo& info, DisplayPane& pane);

// Whether the drag offers the pasteboard type of typeName.
bool offersType(const DragInfo& info, std::string_view typeName);
// The first type of order the drag offers, each under the name typeName gives it.
template <typename Type, typename TypeName>
std::optional<Type> firstOfferedType(const DragInfo& info, std::span<const Type> order, TypeName typeName) {
  for (const Type type : order)
    if (offersType(info, typeName(type))) return type;
  return std::nullopt;
}

}  // namespace tessivane
