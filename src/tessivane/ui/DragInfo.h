// DragInfo - what a drop target learns of a drag: the dragging source (its pane and that pane's
// manager, known only for drags from inside the application), the mime data, the source's
// operation mask in the system's values, the location in the target's view coordinates (y up) and
// the destination window. Made from a Qt drop event by the adapter below, or by hand for simulated
// drags. Main thread.
#pragma once

#include <cstdint>

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <Qt>

class QDropEvent;
class QMimeData;
class QObject;
class QWidget;

namespace tessivane {

// Drag operations as the system numbers them; a mask is their bitwise union.
namespace DragOperation {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t copy = 1;
inline constexpr std::uint32_t link = 2;
inline constexpr std::uint32_t generic = 4;
inline constexpr std::uint32_t privateOperation = 8;
inline constexpr std::uint32_t move = 16;
inline constexpr std::uint32_t deleteOperation = 32;
}  // namespace DragOperation

struct DragInfo {
  QPointer<QObject> sourceManager;
  QPointer<QWidget> sourcePane;
  const QMimeData* mimeData = nullptr;
  std::uint32_t sourceOperationMask = DragOperation::none;
  QPointF location;  // in the target's view coordinates
  QPointer<QWidget> destinationWindow;
};

// Qt's drop actions as a mask: copy 1, link 2, move 16. While the logical Option key is held the
// mask narrows to copy (when copy was offered).
std::uint32_t dragOperationMaskFromQt(Qt::DropActions actions, bool optionHeld);
Qt::DropActions qtDropActionsFromMask(std::uint32_t mask);
// The Qt action of one operation (the first of copy, move, link in the mask), IgnoreAction for none.
Qt::DropAction qtDropActionFromOperation(std::uint32_t operation);

// The drag of event as seen by target, whose view coordinates have y up from its bottom edge. The
// source pane is kept only when the drag comes from this application; its manager is left for the
// display framework to fill in.
DragInfo dragInfoFromDropEvent(const QDropEvent& event, QWidget& target);

}  // namespace tessivane
