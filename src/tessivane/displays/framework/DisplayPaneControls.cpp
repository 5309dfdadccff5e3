// DisplayPane: the three control icons in the top-right corner (mover, linker, unlinker): their
// layout, tool tips, cursors and hit testing, and the drags and the unlinking a press on them starts.
#include "tessivane/displays/framework/DisplayPane.h"

#include <cmath>

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/PaneControlIcons.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {

// ---- Pane controls

void DisplayPane::addPaneControlController() {
  // A second call keeps the existing controls, including tool tips set since.
  if (paneControls_ != nullptr) return;
  paneControls_ = std::make_unique<PaneControlDrawingSource>();
  DrawContainer* controls = paneControls_->view();
  controls->setParent(this);
  controls->setHandleMouseDownEvent(false);
  // Qt hides a widget when its parent is set, so the container has to be shown explicitly after
  // setParent.
  controls->show();
  setToolTipForViewDisplacer(QStringLiteral("Dragging moves the view to another location"));
  setToolTipForViewLinker(QStringLiteral("Drag-drop links the view to another view"));
  setToolTipForViewUnlinker(QStringLiteral("Mouse click unlinks the view from other views"));
  layoutPaneControls();
}

void DisplayPane::removePaneControlController() {
  if (paneControls_ == nullptr) return;
  // The container is fetched and deleted while paneControls_ still exists, as it is reached only
  // through it. The cursor is reset afterwards because updateCursor may have left a hand cursor
  // from hovering over a control.
  if (DrawContainer* controls = paneControls_->view()) {
    controls->setParent(nullptr);
    delete controls;
  }
  paneControls_.reset();
  unsetCursor();
  resetToolTipRects();
}

DrawContainer* DisplayPane::viewOfPaneControl() const { return paneControls_ != nullptr ? paneControls_->view() : nullptr; }

// Like the two setters below, this has no effect before addPaneControlController has made the
// controls; a text set earlier is not remembered.
void DisplayPane::setToolTipForViewDisplacer(const QString& text) {
  if (paneControls_ == nullptr) return;
  paneControls_->controlElement(PaneControlDrawingSource::moverKey)->setToolTip(text);
  paneControls_->view()->resetToolTipRects();
}

void DisplayPane::setToolTipForViewLinker(const QString& text) {
  if (paneControls_ == nullptr) return;
  paneControls_->controlElement(PaneControlDrawingSource::linkerKey)->setToolTip(text);
  paneControls_->view()->resetToolTipRects();
}

void DisplayPane::setToolTipForViewUnlinker(const QString& text) {
  if (paneControls_ == nullptr) return;
  paneControls_->controlElement(PaneControlDrawingSource::unlinkerKey)->setToolTip(text);
  paneControls_->view()->resetToolTipRects();
}

void DisplayPane::setControlElementsOffsetSize(Size offset) {
  // Stored even when there are no controls yet; the layout made on adding them picks it up.
  controlOffset_ = offset;
  layoutPaneControls();
}

void DisplayPane::layoutPaneControls() {
  DrawContainer* controls = viewOfPaneControl();
  if (controls == nullptr) return;
  const Rect drawn = controls->boundsOfDrawElements();
  // The size passed is the far corner of the drawing, not its width and height, so that the margin
  // before the first icon is counted. Icons starting at x 4 and 60 wide need 64.
  const Rect frame = PaneGeometry::controlViewWidgetFrame(Size{static_cast<double>(width()), static_cast<double>(height())},
                                                          controlOffset_, Size{drawn.maxX(), drawn.maxY()});
  controls->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
  controls->raise();
}

Rect DisplayPane::controlRectInPane(std::string_view key) const {
  if (paneControls_ == nullptr) return zeroRect;
  const std::shared_ptr<DrawPrimitive> element = paneControls_->controlElement(key);
  // A control that currently has no graphic gets the zero rectangle.
  if (element == nullptr || element->classOfGraphic() == GraphicClass::none) return zeroRect;
  const DrawContainer* controls = paneControls_->view();
  const Rect inControls = element->bounds();
  // From the container's view coordinates (y up) to the pane's (y up).
  const double containerBottom = height() - (controls->y() + controls->height());
  // In a pane 400 high, a container at y 10 and 20 high has its bottom at 400 - 30 = 370, so an
  // icon at y 2 inside it lies at 372 in the pane.
  return Rect{controls->x() + inControls.x, containerBottom + inControls.y, inControls.width, inControls.height};
}

std::string_view DisplayPane::controlElementAt(QPointF widgetPosition) const {
  if (paneControls_ == nullptr) return {};
  // Widget positions count downwards and the control rectangles upwards, so y is flipped: in a
  // pane 400 high, widget y 25 becomes 375. The first key that contains the point wins, in the
  // order mover, linker, unlinker.
  const Point point{widgetPosition.x(), height() - widgetPosition.y()};
  for (std::string_view key : {PaneControlDrawingSource::moverKey, PaneControlDrawingSource::linkerKey, PaneControlDrawingSource::unlinkerKey})
    if (rectContainsPoint(controlRectInPane(key), point)) return key;
  return {};
}

// Returns true if a control took the press. The pane is activated either way, before the hit test.
// A drag runs until the drop and may destroy the pane, so nothing of the pane is used after the
// branches.
bool DisplayPane::mouseClick(QPointF widgetPosition) {
  if (PaneGridHost* host = gridHost()) host->activatePaneOfView(this);
  const std::string_view hit = controlElementAt(widgetPosition);
  if (hit == PaneControlDrawingSource::moverKey) {
    actionMouseDownInDisplayViewAliasRegion(widgetPosition);
  } else if (hit == PaneControlDrawingSource::linkerKey) {
    actionMouseDownInLinkAliasRegion(widgetPosition);
  } else if (hit == PaneControlDrawingSource::unlinkerKey) {
    actionMouseDownInUnlinkAliasRegion();
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<QMimeData> DisplayPane::paneDragData() const {
  // The drop target works with the dragging source, the pane: the type carries no bytes.
  auto data = std::make_unique<PromisedMimeData>();
  data->promise(pasteboardType(paneViewTypeName), [] { return QByteArray(); });
  return data;
}

QImage DisplayPane::paneDragImage() const {
  const double side = PaneGeometry::moverDragImageSide;
  // The cast is needed because QWidget::grab is not const. The picture is forced into a square, so
  // a wide pane appears squeezed.
  return const_cast<DisplayPane*>(this)->grab().toImage().scaled(QSize(static_cast<int>(side), static_cast<int>(side)),
                                                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void DisplayPane::actionMouseDownInDisplayViewAliasRegion(QPointF widgetPosition) {
  const Rect frame = PaneGeometry::moverDragFrame(Point{widgetPosition.x(), widgetPosition.y()});
  // The hot spot is the press position relative to the image's frame. For a press at (30, 12) and
  // a frame origin at (20, 5) it is (10, 7), which puts the image exactly on that frame.
  startDrag(paneDragData(), paneDragImage(), QPointF(widgetPosition.x() - frame.x, widgetPosition.y() - frame.y), false);
}

void DisplayPane::actionMouseDownInLinkAliasRegion(QPointF widgetPosition) {
  DisplayPane_DisplayManager* manager = displayManager();
  // Without a manager there is nothing to link, and no data to put on the drag.
  if (manager == nullptr) return;
  const std::string name = PaneControlIcons::imageName(PaneControlIcons::linkingImage, PaneControlDrawingSource::threeDIcons());
  const QSizeF imageSize = PaneControlIcons::sizeInPoints(name);
  const Rect frame = PaneGeometry::linkerDragFrame(Point{widgetPosition.x(), widgetPosition.y()}, Size{imageSize.width(), imageSize.height()});
  // The width is cut and the height rounded: a frame of 24.6 by 17.6 gives an image of 24 by 18.
  // The pointer then holds it by the middle.
  const QImage image = PaneControlIcons::image(name).scaled(QSize(static_cast<int>(frame.width), static_cast<int>(std::round(frame.height))),
                                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  startDrag(manager->pasteboardWriter(), image, QPointF(frame.width / 2.0, frame.height / 2.0), true);
}

void DisplayPane::actionMouseDownInUnlinkAliasRegion() {
  if (DisplayPane_DisplayManager* manager = displayManager()) manager->unlinkAllViewsWithUndo(nullptr);
  // Adjusted after the unlinking, so that the icons follow the links as they are now.
  if (paneControls_ != nullptr) paneControls_->adjustControlElements();
}

void DisplayPane::startDrag(std::unique_ptr<QMimeData> data, const QImage& image, QPointF hotSpot, bool /*linkDrag*/) {
  // QDrag::exec processes events until the drop, and handling the drop may destroy this pane; the
  // QPointer is checked before the pane is used again.
  QPointer<DisplayPane> self(this);
  QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, hence the release.
  drag->setMimeData(data.release());
  drag->setPixmap(QPixmap::fromImage(image));
  drag->setHotSpot(hotSpot.toPoint());
  drag->exec(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::MoveAction);
  // Override cursors form a stack, so this must match the one set above on every path.
  QGuiApplication::restoreOverrideCursor();
  if (self != nullptr) self->closePopover();
}

// Uses the same hit test as mouseClick, so the cursor promises just what a press would do: an open
// hand for the two drags, a pointing hand for the unlinking click.
void DisplayPane::updateCursor(QPointF widgetPosition) {
  const std::string_view hit = controlElementAt(widgetPosition);
  if (hit == PaneControlDrawingSource::moverKey || hit == PaneControlDrawingSource::linkerKey) {
    setCursor(Qt::OpenHandCursor);
  } else if (hit == PaneControlDrawingSource::unlinkerKey) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

}  // namespace tessivane
