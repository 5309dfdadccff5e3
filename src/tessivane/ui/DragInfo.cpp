/*
 * Translates between Qt's drop actions and the system's operation masks, and builds a DragInfo
 * from a drop event. The event's possible actions and modifiers become the source mask, and its
 * position is turned to y up. The functions keep no state.
 */
#include "tessivane/ui/DragInfo.h"

#include <QtGui/QDropEvent>
#include <QtWidgets/QWidget>

#include "tessivane/ui/ModifierMap.h"

namespace tessivane {

std::uint32_t dragOperationMaskFromQt(Qt::DropActions actions, bool optionHeld) {
  std::uint32_t mask = DragOperation::none;
  if (actions.testFlag(Qt::CopyAction)) mask |= DragOperation::copy;
  if (actions.testFlag(Qt::LinkAction)) mask |= DragOperation::link;
  if (actions.testFlag(Qt::MoveAction)) mask |= DragOperation::move;
  // Copy and move, 17, narrow to 1 with Option held; move alone stays 16.
  if (optionHeld && (mask & DragOperation::copy) != 0) mask = DragOperation::copy;
  return mask;
}

// Bits without a Qt counterpart here, such as generic, are dropped.
Qt::DropActions qtDropActionsFromMask(std::uint32_t mask) {
  Qt::DropActions actions;
  if ((mask & DragOperation::copy) != 0) actions |= Qt::CopyAction;
  if ((mask & DragOperation::link) != 0) actions |= Qt::LinkAction;
  if ((mask & DragOperation::move) != 0) actions |= Qt::MoveAction;
  return actions;
}

// The order of the tests decides for a mask of several bits: 17 gives copy, 18 gives move.
Qt::DropAction qtDropActionFromOperation(std::uint32_t operation) {
  if ((operation & DragOperation::copy) != 0) return Qt::CopyAction;
  if ((operation & DragOperation::move) != 0) return Qt::MoveAction;
  if ((operation & DragOperation::link) != 0) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

DragInfo dragInfoFromDropEvent(const QDropEvent& event, QWidget& target) {
  DragInfo info;
  // The source is known only for drags of this process; the display framework adds its manager.
  if (auto* sourceWidget = qobject_cast<QWidget*>(event.source())) info.sourcePane = sourceWidget;
  // Borrowed from the event, not owned: don't use it after the drag ends.
  info.mimeData = event.mimeData();
  info.sourceOperationMask = dragOperationMaskFromQt(event.possibleActions(), ModifierMap::fromQt(event.modifiers()).option);
  const QPointF position = event.position();
  // In a target 100 high, y 30 from the top becomes 70 from the bottom.
  info.location = QPointF(position.x(), target.height() - position.y());
  info.destinationWindow = target.window();
  return info;
}

}  // namespace tessivane
