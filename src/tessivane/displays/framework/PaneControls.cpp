/*
 * Hosts a small drawing of three icons in a child widget of the pane and turns pointer positions
 * into actions on them. add makes the drawing and layout places it; presses and cursors then go
 * through elementAt, while tool tips are asked of the container itself. Widget positions count y
 * down from the top and the drawing counts it up from the bottom, so positions are flipped before
 * they are compared. source_ is null before add and after remove, and the methods that use the
 * icons test for that first.
 */
#include "tessivane/displays/framework/PaneControls.h"

#include <cmath>

#include <QtCore/QMimeData>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QToolTip>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/PaneControlDrawingSource.h"
#include "tessivane/drawing/PaneControlIcons.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {

PaneControls::PaneControls(DisplayPane& pane) : pane_(pane) {}

PaneControls::~PaneControls() = default;

void PaneControls::add() {
  if (source_ != nullptr) return;
  source_ = std::make_unique<PaneControlDrawingSource>();
  DrawContainer* controls = source_->view();
  controls->setParent(&pane_);
  // mouseClick finds the icon under a press from the pane's coordinates, so the container is told
  // not to handle presses itself.
  controls->setHandleMouseDownEvent(false);
  controls->show();
  setToolTipForViewDisplacer(QStringLiteral("Dragging moves the view to another location"));
  setToolTipForViewLinker(QStringLiteral("Drag-drop links the view to another view"));
  setToolTipForViewUnlinker(QStringLiteral("Mouse click unlinks the view from other views"));
  layout();
}

void PaneControls::remove() {
  if (source_ == nullptr) return;
  if (DrawContainer* controls = source_->view()) {
    controls->setParent(nullptr);
    delete controls;
  }
  source_.reset();
  // updateCursor sets the cursor on the pane and not on the container, so it would stay after the
  // icons are gone.
  pane_.unsetCursor();
  pane_.resetToolTipRects();
}

DrawContainer* PaneControls::view() const { return source_ != nullptr ? source_->view() : nullptr; }

void PaneControls::setToolTipForViewDisplacer(const QString& text) { setToolTip(PaneControlDrawingSource::moverKey, text); }

void PaneControls::setToolTipForViewLinker(const QString& text) { setToolTip(PaneControlDrawingSource::linkerKey, text); }

void PaneControls::setToolTipForViewUnlinker(const QString& text) { setToolTip(PaneControlDrawingSource::unlinkerKey, text); }

void PaneControls::setToolTip(std::string_view key, const QString& text) {
  if (source_ == nullptr) return;
  source_->controlElement(key)->setToolTip(text);
  // The text is kept by the element; the container's tool tip rectangles are reset afterwards so
  // that they follow the change.
  source_->view()->resetToolTipRects();
}

void PaneControls::setOffsetSize(Size offset) {
  offset_ = offset;
  layout();
}

void PaneControls::layout() {
  DrawContainer* controls = view();
  if (controls == nullptr) return;
  const Rect drawn = controls->boundsOfDrawElements();
  // The far corner of the drawing, not its size, is passed on, because the container's own origin
  // stays at zero: elements that start at (2, 3) and measure 40 by 12 ask for 42 by 15.
  const Rect frame = PaneGeometry::controlViewWidgetFrame(Size{static_cast<double>(pane_.width()), static_cast<double>(pane_.height())},
                                                          offset_, Size{drawn.maxX(), drawn.maxY()});
  controls->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
  controls->raise();
}

Rect PaneControls::rectInPane(std::string_view key) const {
  if (source_ == nullptr) return zeroRect;
  const std::shared_ptr<DrawPrimitive> element = source_->controlElement(key);
  // An icon that is missing or has no graphic gets the zero rectangle, so it offers no area to
  // hit.
  if (element == nullptr || element->classOfGraphic() == GraphicClass::none) return zeroRect;
  const DrawContainer* controls = source_->view();
  const Rect inControls = element->bounds();
  // From the container's view coordinates (y up) to the pane's (y up).
  const double containerBottom = pane_.height() - (controls->y() + controls->height());
  // With a pane 300 high and a container 20 high at y 10, containerBottom is 300 - (10 + 20) =
  // 270, and an element at y 4 in the container lies at y 274 in the pane.
  return Rect{controls->x() + inControls.x, containerBottom + inControls.y, inControls.width, inControls.height};
}

std::string_view PaneControls::elementAt(QPointF widgetPosition) const {
  if (source_ == nullptr) return {};
  // Flipped to match rectInPane: a position 25 below the top of a pane 300 high is tested at y
  // 275.
  const Point point{widgetPosition.x(), pane_.height() - widgetPosition.y()};
  for (std::string_view key : {PaneControlDrawingSource::moverKey, PaneControlDrawingSource::linkerKey, PaneControlDrawingSource::unlinkerKey})
    if (rectContainsPoint(rectInPane(key), point)) return key;
  return {};
}

bool PaneControls::mouseClick(QPointF widgetPosition) {
  // Activation comes before the hit test, so a press beside the icons activates the pane too,
  // although the result is then false.
  if (PaneGridHost* host = pane_.gridHost()) host->activatePaneOfView(&pane_);
  const std::string_view hit = elementAt(widgetPosition);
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

std::unique_ptr<QMimeData> PaneControls::paneDragData() const {
  // The drop target works with the dragging source, the pane: the type carries no bytes.
  auto data = std::make_unique<PromisedMimeData>();
  data->promise(pasteboardType(DisplayPane::paneViewTypeName), [] { return QByteArray(); });
  return data;
}

QImage PaneControls::paneDragImage() const {
  const double side = PaneGeometry::moverDragImageSide;
  // The whole pane, child widgets included, is squeezed into the square whatever its shape: a wide
  // pane comes out narrowed, not cropped.
  return pane_.grab().toImage().scaled(QSize(static_cast<int>(side), static_cast<int>(side)), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
}

void PaneControls::actionMouseDownInDisplayViewAliasRegion(QPointF widgetPosition) {
  const Rect frame = PaneGeometry::moverDragFrame(Point{widgetPosition.x(), widgetPosition.y()});
  // The hot spot is the pointer's place inside the drag frame, which keeps the picture where
  // moverDragFrame puts it: a pointer at (50, 40) and a frame origin at (30, 25) give (20, 15).
  pane_.startDrag(paneDragData(), paneDragImage(), QPointF(widgetPosition.x() - frame.x, widgetPosition.y() - frame.y), false);
}

void PaneControls::actionMouseDownInLinkAliasRegion(QPointF widgetPosition) {
  DisplayPane_DisplayManager* manager = pane_.displayManager();
  // The manager supplies the data of the link drag, so a pane without one starts none.
  if (manager == nullptr) return;
  const std::string name = PaneControlIcons::imageName(PaneControlIcons::linkingImage, PaneControlDrawingSource::threeDIcons());
  const QSizeF imageSize = PaneControlIcons::sizeInPoints(name);
  const Rect frame = PaneGeometry::linkerDragFrame(Point{widgetPosition.x(), widgetPosition.y()}, Size{imageSize.width(), imageSize.height()});
  // The width is cut to whole pixels and the height rounded: a frame of 24.6 by 24.6 gives an
  // image of 24 by 25.
  const QImage image = PaneControlIcons::image(name).scaled(QSize(static_cast<int>(frame.width), static_cast<int>(std::round(frame.height))),
                                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  pane_.startDrag(manager->pasteboardWriter(), image, QPointF(frame.width / 2.0, frame.height / 2.0), true);
}

void PaneControls::actionMouseDownInUnlinkAliasRegion() {
  if (DisplayPane_DisplayManager* manager = pane_.displayManager()) manager->unlinkAllViewsWithUndo(nullptr);
  // This comes after the unlinking, so that the icons are adjusted to the links that remain. It
  // also runs when the pane has no manager and nothing was unlinked.
  if (source_ != nullptr) source_->adjustControlElements();
}

void PaneControls::updateCursor(QPointF widgetPosition) {
  const std::string_view hit = elementAt(widgetPosition);
  if (hit == PaneControlDrawingSource::moverKey || hit == PaneControlDrawingSource::linkerKey) {
    pane_.setCursor(Qt::OpenHandCursor);
  } else if (hit == PaneControlDrawingSource::unlinkerKey) {
    pane_.setCursor(Qt::PointingHandCursor);
  } else {
    // Away from the icons the pane has no cursor of its own and shows its parent widget's.
    pane_.unsetCursor();
  }
}

bool PaneControls::showToolTip(const QHelpEvent& help) const {
  DrawContainer* controls = view();
  if (controls == nullptr) return false;
  const QPointF inControls = controls->mapFrom(&pane_, help.pos());
  const auto tip = controls->toolTipAt(controls->viewPointFromWidget(inControls));
  if (!tip) return false;
  // The tip's rectangle is mapped from the container back to the pane, because QToolTip reads it
  // in the coordinates of the widget it is given. The tip disappears once the pointer leaves that
  // rectangle.
  QToolTip::showText(help.globalPos(), tip->first, &pane_, QRect(controls->mapTo(&pane_, tip->second.topLeft()), tip->second.size()));
  return true;
}

}  // namespace tessivane
