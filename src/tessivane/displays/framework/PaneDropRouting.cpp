/*
 * Translates a Qt drag event into a DragInfo, puts it to the pane's handlers and writes their
 * answer back into the event. The handlers are first asked whether the drag offers a type of the
 * pane; the source's manager is looked up only after that, so offersPaneType must not count on it.
 */
#include "tessivane/displays/framework/PaneDropRouting.h"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

DisplayPane* sourcePaneOf(const DragInfo& info) { return dynamic_cast<DisplayPane*>(info.sourcePane.data()); }

DisplayPane_DisplayManager* sourceManagerOf(const DragInfo& info) {
  DisplayPane* source = sourcePaneOf(info);
  return source != nullptr ? source->displayManager() : nullptr;
}

void unsetCursorsAfterDrag(const DragInfo& info, DisplayPane& pane) {
  pane.unsetCursor();
  if (DisplayPane* source = sourcePaneOf(info)) source->unsetCursor();
}

bool offersType(const DragInfo& info, std::string_view typeName) {
  return info.mimeData != nullptr && info.mimeData->hasFormat(pasteboardType(typeName));
}

bool routePaneDragEvent(QEvent& event, DisplayPane& pane, const PaneDropHandlers& handlers) {
  const QEvent::Type type = event.type();
  if (type == QEvent::DragLeave) {
    pane.closePopover();
    return false;
  }
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  // Qt derives its enter and move events from QDropEvent, so one cast serves the three types left
  // here.
  auto& drag = static_cast<QDropEvent&>(event);
  DragInfo info = dragInfoFromDropEvent(drag, pane);
  if (!handlers.offersPaneType(info)) return false;
  info.sourceManager = sourceManagerOf(info);
  bool accepted = false;
  if (type == QEvent::Drop) {
    accepted = handlers.performDragOperation(info);
    // Concluding follows a refused drop as well, so its handler must not assume that the drop
    // succeeded.
    if (handlers.concludeDragOperation) handlers.concludeDragOperation(info);
  } else {
    accepted = handlers.draggingEntered(info) != DragOperation::none;
  }
  if (accepted) {
    // The action is set before accept, which keeps it, so the source is told of a link whatever
    // action was proposed.
    drag.setDropAction(Qt::LinkAction);
    drag.accept();
  } else {
    drag.ignore();
  }
  return true;
}

}  // namespace tessivane
