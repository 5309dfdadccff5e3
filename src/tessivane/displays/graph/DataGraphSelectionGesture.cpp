/*
 * Turns the horizontal extent of a drag into a filled band in the pane's selection layer. start
 * records the anchor, the view-to-data mapping and the bounds that move reads, so it has to run
 * first. move replaces the band for each pointer position, and release decides whether
 * selectionChanged is called once more.
 */
#include "tessivane/displays/graph/DataGraphSelectionGesture.h"

#include <QtGui/QPainterPath>

#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/rules/DataGraphGestureRules.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingGeometry.h"

namespace tessivane {

namespace GestureRules = DataGraphGestureRules;

DataGraphSelectionGesture::DataGraphSelectionGesture(DataGraph_Display& pane) : pane_(&pane), layer_(pane.viewOfSelection()) {}

Gesture::Progress DataGraphSelectionGesture::start(const GestureEvent& press) {
  // Both pointers are guarded, so a pane or layer destroyed during the drag ends the gesture.
  if (pane_ == nullptr || layer_ == nullptr) return Progress::finished;
  pressTime_ = press.time;
  shift_ = press.modifiers.shift;
  anchorX_ = layer_->viewPointFromWidget(layer_->mapFrom(pane_.data(), press.position)).x();
  viewToData_ = layer_->viewToDataTransformation();
  layerBounds_ = layer_->viewBounds();
  totalDataBounds_ = pane_->dataGraphManager().totalDataBounds();
  if (!shift_) {
    // The old bounds are read before the layer is emptied, as they describe the bands about to go.
    const Rect old = layer_->boundsOfDrawElements();
    layer_->setDrawElements({}, old);
    pane_->selectionChanged();
  }
  // Taken after the emptying, so without Shift no earlier bands remain here.
  earlierBands_ = layer_->drawElements();
  return Progress::tracking;
}

Gesture::Progress DataGraphSelectionGesture::move(const GestureEvent& event) {
  if (pane_ == nullptr || layer_ == nullptr) return Progress::finished;
  const QPointF at = layer_->viewPointFromWidget(layer_->mapFrom(pane_.data(), event.position));
  // Outside the layer the band stays as last drawn.
  if (!rectContainsPoint(layerBounds_, toPoint(at))) return Progress::tracking;
  const Rect dragged = GestureRules::selectionDragRect(anchorX_, at.x(), layerBounds_);
  const QPointF origin = viewToData_.map(QPointF(dragged.x, dragged.y));
  const QSizeF size = transformSize(viewToData_, QSizeF(dragged.width, dragged.height));
  const Rect band = GestureRules::selectionBand(origin.x(), size.width(), totalDataBounds_);

  QPainterPath path;
  path.addRect(QRectF(band.x, band.y, band.width, band.height));
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(BezierPath{.path = path});
  element->setColor(Color::named(NamedColor::selectedTextBackgroundColor));
  element->setFillBezierPath(true);
  element->setCompleteTransform(layer_->dataToViewTransformation());

  // The list starts from the earlier bands each time, so a drag leaves one band and not one per
  // move.
  DrawContainer::Drawables bands = shift_ ? earlierBands_ : DrawContainer::Drawables{};
  bands.push_back(std::move(element));
  // The union covers the last area too, so a shrinking band leaves no remains.
  layer_->setDrawElements(std::move(bands), unionRect(marked_, dragged));
  marked_ = insetRect(dragged, -GestureRules::feedbackMargin, -GestureRules::feedbackMargin);
  drewBand_ = true;
  return Progress::tracking;
}

Gesture::Progress DataGraphSelectionGesture::release(const GestureEvent& event) {
  if (pane_ != nullptr && GestureRules::shiftDragSavesAgain(shift_, !earlierBands_.empty(), drewBand_, event.time - pressTime_))
    pane_->selectionChanged();
  else if (pane_ != nullptr && drewBand_ && !shift_)
    pane_->selectionChanged();
  return Progress::finished;
}

}  // namespace tessivane
