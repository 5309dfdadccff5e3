/*
 * Sets up the source list as a fixed outline that takes drops, and passes the decisions about
 * drops and saved state to handlers set from outside. A move and a drop both go through
 * proposedOperation, which asks validateDrop about the row under the pointer; the drop then also
 * needs acceptDrop to answer true. Unset handlers refuse drops and leave state empty.
 */
#include "tessivane/windows/library/TableOfContentView.h"

#include <QtGui/QDragEnterEvent>
#include <QtWidgets/QHeaderView>

#include "tessivane/ui/DragInfo.h"
#include "tessivane/windows/library/ImageTextFieldCell.h"

namespace tessivane {

TableOfContentView::TableOfContentView(QWidget* parent) : QTreeView(parent) {
  setObjectName(QStringLiteral("tableOfContentView"));
  setHeaderHidden(true);
  setRootIsDecorated(false);
  // Stops the user from expanding or collapsing rows; expanding them from code still works.
  setItemsExpandable(false);
  setIndentation(8);
  setUniformRowHeights(true);
  // The view doesn't take ownership of a delegate, so the parent given here is what deletes it.
  setItemDelegate(new ImageTextFieldCell(this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setMinimumWidth(160);
}

Value::Dictionary TableOfContentView::encodeRestorableState() const {
  return stateHandlers_.encode ? stateHandlers_.encode() : Value::Dictionary{};
}

void TableOfContentView::restoreState(const Value::Dictionary& state) {
  if (stateHandlers_.restore) stateHandlers_.restore(state);
}

std::uint32_t TableOfContentView::proposedOperation(QDropEvent& event) {
  const QModelIndex target = indexAt(event.position().toPoint());
  if (!target.isValid() || !dropHandlers_.validateDrop) return DragOperation::none;
  const DragInfo drag = dragInfoFromDropEvent(event, *this);
  // The mask leaves only what the drag's source permits, so a handler that answers two operations
  // of which the source permits one yields that one.
  const std::uint32_t operation = dropHandlers_.validateDrop(target, drag) & drag.sourceOperationMask;
  if (operation == DragOperation::none) return operation;
  event.setDropAction(qtDropActionFromOperation(operation));
  return operation;
}

void TableOfContentView::dragEnterEvent(QDragEnterEvent* event) {
  // Entering is accepted for any drag, so that moves over the rows decide row by row.
  event->acceptProposedAction();
}

void TableOfContentView::dragMoveEvent(QDragMoveEvent* event) {
  if (proposedOperation(*event) == DragOperation::none) {
    event->ignore();
    return;
  }
  event->accept();
}

void TableOfContentView::dropEvent(QDropEvent* event) {
  const QModelIndex target = indexAt(event->position().toPoint());
  if (proposedOperation(*event) == DragOperation::none || !dropHandlers_.acceptDrop ||
      !dropHandlers_.acceptDrop(target, dragInfoFromDropEvent(*event, *this))) {
    event->ignore();
    return;
  }
  // A plain accept keeps the action that proposedOperation put on the event; acceptProposedAction
  // would overwrite it.
  event->accept();
}

}  // namespace tessivane
