/*
 * Turns a drag in a map pane into an area on the selection layer. start records the press and the
 * areas to keep, each move converts the pointer from view to layer to data coordinates and shows
 * one fresh area, and release joins the two; the calls have to come in that order.
 */
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"
#include "tessivane/displays/chromatogram/MapSelectionGesture.h"

#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/rules/MapGestureGeometry.h"
#include "tessivane/displays/framework/rules/GestureTiming.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane {

MapSelectionGesture::MapSelectionGesture(Map_Display& pane) : pane_(pane) {}

Gesture::Progress MapSelectionGesture::start(const GestureEvent& press) {
  pressTime_ = press.time;
  const QPointF inView = pane_.viewOfFrontSelection()->viewPointFromWidget(press.position);
  press_ = Point{inView.x(), inView.y()};
  DrawContainer& layer = *pane_.viewOfMapSelection();
  if (layer.isHidden()) layer.show();
  if (!press.modifiers.shift) {
    const Rect bounds = layer.boundsOfDrawElements();
    layer.setDrawElements({}, insetRect(bounds, -1.0, -1.0));
  }
  // Read after the emptying, so this list is empty unless Shift is held.
  earlierAreas_ = layer.drawElements();
  return Progress::tracking;
}

Gesture::Progress MapSelectionGesture::move(const GestureEvent& event) {
  const QPointF inView = pane_.viewOfFrontSelection()->viewPointFromWidget(event.position);
  const Rect dragged = rectSpannedBy(press_, Point{inView.x(), inView.y()});
  const Rect inLayer = pane_.coordinates().mapViewRectFromPaneView(dragged);
  DrawContainer& layer = *pane_.viewOfMapSelection();
  // The union with the area shown last covers the place the previous rectangle leaves when the
  // drag shrinks.
  layer.setDrawElements({pane_.selections().makeSelectionArea(pane_.coordinates().dataRectFromMapView(inLayer))}, unionRect(inLayer, shownArea_));
  shownArea_ = insetRect(inLayer, -2.0, -2.0);
  drawn_ = inLayer;
  return Progress::tracking;
}

Gesture::Progress MapSelectionGesture::release(const GestureEvent& event) {
  if (isClickDuration(pressTime_, event.time)) return Progress::finished;
  DrawContainer& layer = *pane_.viewOfMapSelection();
  if (!earlierAreas_.empty() && drawn_) {
    DrawContainer::Drawables areas = earlierAreas_;
    // The layer holds just the area of the last move, so the earlier ones are put in front of it.
    const DrawContainer::Drawables& current = layer.drawElements();
    areas.insert(areas.end(), current.begin(), current.end());
    layer.setDrawElements(std::move(areas));
  }
  if (layer.drawElements().empty()) layer.hide();
  return Progress::finished;
}

}  // namespace tessivane
