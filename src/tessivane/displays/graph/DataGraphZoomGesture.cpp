/*
 * Tracks one drag and turns it into new displayed bounds or a selection. start() stores the anchor
 * in front layer coordinates, move() spans rect_ from it and shows the frame, and release() hands
 * the result to the display manager. marked_ holds the area that the frame last painted, which the
 * next frame and clearFrame() need to erase it.
 */
#include "tessivane/displays/graph/DataGraphZoomGesture.h"

#include "tessivane/displays/graph/AxisBandGesture.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/rules/DataGraphGestureRules.h"
#include "tessivane/drawing/DrawingGeometry.h"

namespace tessivane {

namespace GestureRules = DataGraphGestureRules;

DataGraphZoomGesture::DataGraphZoomGesture(DataGraph_Display& pane)
    : pane_(&pane), front_(pane.viewOfFrontSelection()), feedback_(*pane.viewOfFrontSelection()) {}

DataGraphZoomGesture::~DataGraphZoomGesture() { clearFrame(); }

QPointF DataGraphZoomGesture::inFront(QPointF widgetPosition) const {
  // Event positions are in pane widget coordinates, so they pass through the layer's widget
  // coordinates before its view coordinates.
  return front_->viewPointFromWidget(front_->mapFrom(pane_.data(), widgetPosition));
}

void DataGraphZoomGesture::clearFrame() {
  if (front_ == nullptr || isZeroRect(marked_)) return;
  feedback_.clear(marked_);
  marked_ = zeroRect;
}

Gesture::Progress DataGraphZoomGesture::start(const GestureEvent& press) {
  if (pane_ == nullptr || front_ == nullptr) return Progress::finished;
  start_ = toPoint(inFront(press.position));
  return Progress::tracking;
}

Gesture::Progress DataGraphZoomGesture::move(const GestureEvent& event) {
  if (pane_ == nullptr || front_ == nullptr) return Progress::finished;
  const Point at = toPoint(inFront(event.position));
  // Outside the layer rect_ keeps its last value, and release() uses that rectangle.
  if (!rectContainsPoint(front_->viewBounds(), at)) return Progress::tracking;
  rect_ = GestureRules::rectBetween(start_, at);
  // The union takes in the previous frame, so a shrinking rectangle leaves no remains.
  feedback_.show(AxisBandGesture::bandFrame(rect_), unionRect(marked_, rect_));
  // A negative inset enlarges the area by the margin on each side.
  marked_ = insetRect(rect_, -GestureRules::feedbackMargin, -GestureRules::feedbackMargin);
  return Progress::tracking;
}

Gesture::Progress DataGraphZoomGesture::release(const GestureEvent& event) {
  if (pane_ == nullptr || front_ == nullptr) return Progress::finished;
  DataGraph_DisplayManager& manager = pane_->dataGraphManager();
  DrawContainer* graph = pane_->graphView();
  if (graph != nullptr) {
    if (GestureRules::zoomRectangleIsClick(rect_)) {
      manager.selectGraphObjectAtGraphViewLocation(toPoint(graph->viewPointFromWidget(graph->mapFrom(pane_.data(), event.position))));
    } else {
      // The rectangle moves from the front layer into the graph view through the widgets.
      const QRectF widgetRect = front_->widgetRectFromView(rect_);
      const QPointF inPane = front_->mapTo(pane_.data(), widgetRect.topLeft());
      const Rect inGraph = graph->viewRectFromWidget(QRectF(graph->mapFrom(pane_.data(), inPane), widgetRect.size()));
      const QTransform toData = graph->viewToDataTransformation();
      const QPointF origin = toData.map(QPointF(inGraph.x, inGraph.y));
      const QSizeF size = transformSize(toData, QSizeF(inGraph.width, inGraph.height));
      // The push must come before the drawing, or the history would receive the new range.
      manager.pushDisplayedDataBounds();
      manager.drawGraphFromXToXFromYToY(origin.x(), origin.x() + size.width(), origin.y(), origin.y() + size.height());
    }
  }
  clearFrame();
  return Progress::finished;
}

}  // namespace tessivane
