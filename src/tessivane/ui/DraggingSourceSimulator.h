// DraggingSourceSimulator - the drag of a scripted link: a DragInfo made without a real drag, handed
// straight to a drop target's perform step (nothing enters or updates before it, so no indicator is
// drawn). Fresh, it offers the operation mask 8 only, stands at (10, 10) in window coordinates (y
// up from the window's lower-left corner, near which the point lies), carries a pseudo-random
// sequence number and no dragged items: a target reads its mime data, never the items. It holds
// its source, mime data and destination window until it goes. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QtCore/QPointF>

#include "tessivane/ui/DragInfo.h"

class QMimeData;
class QWidget;

namespace tessivane {

class DraggingSourceSimulator : public DragInfo {
public:
  static constexpr std::uint32_t initialOperationMask = 8;
  static constexpr QPointF initialLocation{10.0, 10.0};
  // The standard highlight of spring loading.
  static constexpr std::int64_t springLoadingHighlight = 1;

  DraggingSourceSimulator();

  // The mime data, kept alive by the simulator; also what mimeData points to.
  const std::shared_ptr<QMimeData>& draggingPasteboard() const { return pasteboard_; }
  void setDraggingPasteboard(std::shared_ptr<QMimeData> pasteboard);

  // In window coordinates, y up; location follows for a target once locateIn is called.
  QPointF draggingLocation() const { return draggingLocation_; }
  void setDraggingLocation(QPointF windowPoint) { draggingLocation_ = windowPoint; }
  // Sets location to draggingLocation in target's view coordinates (y up from its bottom edge),
  // and the destination window to target's window.
  void locateIn(QWidget& target);

  // Always (10, 10), wherever the drag is said to be.
  QPointF draggedImageLocation() const { return initialLocation; }

  std::int64_t draggingSequenceNumber = 0;
  std::int64_t numberOfValidItemsForDrop = 1;
  std::int64_t draggingFormation = 0;
  bool animatesToDestination = true;

  // There are no dragged items: handler is never called.
  void enumerateDraggingItems(const std::function<void(const QMimeData&)>& handler) const;

private:
  std::shared_ptr<QMimeData> pasteboard_;
  QPointF draggingLocation_ = initialLocation;
};

}  // namespace tessivane
