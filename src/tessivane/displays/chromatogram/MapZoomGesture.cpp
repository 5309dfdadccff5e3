/*
 * Turns a drag into a rectangle in the pane's view coordinates and, on release, into a zoom step.
 * The press point is kept from the start, each move spans a new rectangle from it and swaps the
 * frame in the front layer, and the release hands the last rectangle to the pane's zoom steps.
 */
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/MapDisplayZoomSteps.h"
#include "tessivane/displays/chromatogram/MapZoomGesture.h"

#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/rules/MapGestureGeometry.h"
#include "tessivane/displays/graph/AxisBandGesture.h"

namespace tessivane {

namespace {

// How far from its sides a frame's fill and outline change pixels.
constexpr double frameEdge = 2.0;

}  // namespace

MapZoomGesture::MapZoomGesture(Map_Display& pane, Shape shape)
    : pane_(pane), shape_(shape), feedback_(*pane.viewOfFrontSelection()) {}

DrawContainer::Drawables MapZoomGesture::makeZoomFrame(const Rect& rect) {
  return AxisBandGesture::bandFrame(rect);
}

Gesture::Progress MapZoomGesture::start(const GestureEvent& press) {
  const Rect region = pane_.coordinates().mapRegionInPaneView();
  // The ratio is taken once at the press, so it stays fixed for the drag: a region of 600 by 400
  // gives 1.5.
  widthToHeight_ = region.width / region.height;
  const QPointF inView = pane_.viewOfFrontSelection()->viewPointFromWidget(press.position);
  press_ = Point{inView.x(), inView.y()};
  return Progress::tracking;
}

Gesture::Progress MapZoomGesture::move(const GestureEvent& event) {
  const QPointF inView = pane_.viewOfFrontSelection()->viewPointFromWidget(event.position);
  const Point pointer{inView.x(), inView.y()};
  rect_ = shape_ == Shape::mapProportions ? proportionalRectSpannedBy(press_, pointer, widthToHeight_)
                                          : rectSpannedBy(press_, pointer);
  // Old and new rectangle are both passed, so the pixels the old frame leaves are repainted too;
  // on the first move there is no old one.
  feedback_.show(makeZoomFrame(rect_), changedAreasOfMovedRect(shownRect_, rect_, frameEdge));
  shownRect_ = rect_;
  return Progress::tracking;
}

Gesture::Progress MapZoomGesture::release(const GestureEvent& /*event*/) {
  pane_.zoomSteps().zoomToPaneViewRect(rect_);
  feedback_.clear(changedAreasOfMovedRect(shownRect_, std::nullopt, frameEdge));
  return Progress::finished;
}

}  // namespace tessivane
