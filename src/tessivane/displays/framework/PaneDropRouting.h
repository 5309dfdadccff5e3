// PaneDropRouting - Qt's drag events over a pane turned into the pane's drop handlers, which take a
// DragInfo: entering and moving ask whether the drag is accepted (the link operation) and let the
// pane show its info popover, the drop performs and then concludes, and leaving closes the popover.
// A drag offering none of the pane's types is left alone, so that it goes on to the widgets around
// the pane (moving panes in their grid). The manager of a dragging source pane is filled in. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>

class QEvent;

namespace tessivane {

class DisplayPane;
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

}  // namespace tessivane
