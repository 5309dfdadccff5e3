// DataCollectionGraphicsViewDrops - panes dropped on a collection window's grid: where they land,
// the operations offered (PaneDropRules), the indicator on the grid's front view and what the drop
// does through the grid controller: an edge moves the pane there, Option drops a copy of its data
// object as a new pane, the middle third of a spectrum pane of the same kind lays the dragged
// spectrum over it. Operations are in the system's values. Owned by its grid view; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/windows/collection/rules/PaneDropRules.h"

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QWidget;

namespace tessivane {

class DataCollectionGraphicsView;
class DisplayPane;
struct DragInfo;

class DataCollectionGraphicsViewDrops {
public:
  // modifiers: where the logical modifier keys held now are read; it outlives the role (the view's).
  DataCollectionGraphicsViewDrops(DataCollectionGraphicsView& view, const std::function<LogicalModifiers()>& modifiers);

  std::uint32_t draggingEntered(const DragInfo& info);
  std::uint32_t draggingUpdated(const DragInfo& info);
  void draggingExited();
  bool prepareForDragOperation(const DragInfo& info);
  bool performDragOperation(const DragInfo& info);

  // Where a pane dropped at a point of the view (y up) lands: the pane under it and the side.
  struct DropLocation {
    DisplayPane* target = nullptr;
    std::optional<PaneDropRules::DropSide> side;
  };
  DropLocation determineClosestViewLocation(Point viewPoint, const DisplayPane* droppedPane) const;
  // Moves dragged to side of target, or lays its spectrum over target; false when nothing was done.
  bool moveViewToSideOfView(DisplayPane& dragged, PaneDropRules::DropSide side, DisplayPane& target);

  // Qt's drag events on the view.
  void dragEnterEvent(QDragEnterEvent& event);
  void dragMoveEvent(QDragMoveEvent& event);
  void dragLeaveEvent(QDragLeaveEvent& event);
  void dropEvent(QDropEvent& event);

private:
  // The pane a drag of this application carries as "DisplayPaneView", or nullptr.
  DisplayPane* draggedPaneOf(const DragInfo& info) const;
  PaneDropRules::DragSituation situationOf(const DragInfo& info, DisplayPane& dragged, const DropLocation& location) const;
  bool isTransferable(const DisplayPane& pane) const;
  // The frames of the visible panes, rows from the top, in view coordinates (y up).
  std::vector<std::vector<Rect>> paneFrames(std::vector<std::vector<DisplayPane*>>* panes) const;
  Rect viewFrameOf(const QWidget& widget) const;
  void showDropIndicator(PaneDropRules::DropSide side, const DisplayPane& target);
  void removeDropIndicator();
  bool dropCopy(DisplayPane& dragged, PaneDropRules::DropSide side, DisplayPane& target);

  DataCollectionGraphicsView& view_;
  const std::function<LogicalModifiers()>& modifiers_;
};

}  // namespace tessivane
