/*
 * Fills in a DragInfo by hand, so a drop can be performed without a real drag. Set the pasteboard
 * and window point first, then call locateIn, which derives the target's location and window from
 * them.
 */
#include "tessivane/ui/DraggingSourceSimulator.h"

#include <cstdlib>

#include <QtCore/QMimeData>
#include <QtWidgets/QWidget>

namespace tessivane {

DraggingSourceSimulator::DraggingSourceSimulator() {
  sourceOperationMask = initialOperationMask;
  location = initialLocation;
  draggingSequenceNumber = static_cast<std::int64_t>(::random());
}

void DraggingSourceSimulator::setDraggingPasteboard(std::shared_ptr<QMimeData> pasteboard) {
  pasteboard_ = std::move(pasteboard);
  // The base's plain pointer must follow the owning one, or it would dangle once the old data
  // goes.
  mimeData = pasteboard_.get();
}

void DraggingSourceSimulator::locateIn(QWidget& target) {
  QWidget* window = target.window();
  // Window coordinates have y up from the window's bottom; widget coordinates y down from its top.
  const QPointF inWindow(draggingLocation_.x(), window->height() - draggingLocation_.y());
  // In a window 200 high, (10, 10) becomes (10, 190); a target 100 high at the bottom left gets
  // (10, 90), hence location (10, 10).
  const QPointF inTarget = target.mapFrom(window, inWindow);
  location = QPointF(inTarget.x(), target.height() - inTarget.y());
  destinationWindow = window;
}

void DraggingSourceSimulator::enumerateDraggingItems(const std::function<void(const QMimeData&)>& /*handler*/) const {}

}  // namespace tessivane
