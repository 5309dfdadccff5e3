/*
 * Computes where the layers of a spectrum pane lie and keeps the curve, axes, overlays and labels
 * in step with the pane's size. A layout measures the axis labels, derives the frames from them,
 * places the widgets, zooms the curve to the displayed range, and then lets everything that
 * depends on the curve follow. During a live resize the costly label drawing is put off, and a
 * delayed check with a generation number finds out when resizing has rested. The stored regions
 * are results of the last layout, with the curve's kept from the last one that was not collapsed.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"

#include <chrono>

#include <QtCore/QPointer>
#include <QtGui/QResizeEvent>

#include "stored/SpectrumView.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

namespace Layout = SpectrumPaneLayout;

namespace {

// The largest label of an axis, drawn first when it has never been drawn.
Size drawnLabelSize(Axis_DisplayManager& axis) {
  if (Layout::isUndrawnAxisLabelSize(axis.maxLabelSize())) axis.drawAxis();
  return axis.maxLabelSize();
}

// The cast drops any fraction of a nanosecond; 0.2 seconds becomes 200,000,000 nanoseconds.
std::chrono::nanoseconds delayOf(double seconds) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

}  // namespace

SpectrumDisplayLayout::SpectrumDisplayLayout(DisplayPane& pane, Spectrum_DisplayManager& manager, SpectrumDisplayLayers& layers,
                                             SpectrumDisplayOverlays& overlays, SpectrumDisplayLabels& labels,
                                             DelayedTaskScheduler& scheduler)
    : pane_(pane), manager_(manager), layers_(layers), overlays_(overlays), labels_(labels), scheduler_(scheduler) {}

void SpectrumDisplayLayout::layoutSpectrumPane() {
  // The axis labels are measured first because the width of the y axis and the height of the x
  // axis, and with them the curve's frame, depend on their sizes.
  const Size yLabels = drawnLabelSize(manager_.yAxisDisplayManager());
  const Size xLabels = drawnLabelSize(manager_.xAxisDisplayManager());
  const Layout::Frames frames = Layout::framesForPane(Size{static_cast<double>(pane_.width()), static_cast<double>(pane_.height())},
                                                      Layout::yAxisWidth(yLabels), Layout::xAxisHeight(xLabels.height));
  // The order matters: fitting zooms the curve in the frame just set, and the linked layers, axes
  // and labels then read the curve's new transform and region.
  placeLayers(frames);
  fitCurve(frames);
  followCurve(frames);
  overlays_.placeOverlayViewsAndControls();
  labels_.moveLabelsToLocations();
}

void SpectrumDisplayLayout::placeLayers(const Layout::Frames& frames) {
  // A collapsed curve keeps its frame, so that neither its transform nor its range change.
  if (!Layout::isCollapsed(frames.curve)) {
    const QRect curve = layers_.widgetRectOf(frames.curve);
    layers_.viewOfSpectrum()->setGeometry(curve);
    layers_.viewOfSpectrumSelection()->setGeometry(curve);
    manager_.infoDisplayManager().view()->setGeometry(layers_.widgetRectOf(frames.infoLayer));
    // The overlays share the curve's exact frame, so that the same data point falls on the same
    // pixel once their coordinates are linked.
    for (DrawContainer* overlayCurve : overlays_.viewsOnPane()) overlayCurve->setGeometry(curve);
  }
  manager_.xAxisDisplayManager().view()->setGeometry(layers_.widgetRectOf(frames.xAxis));
  manager_.yAxisDisplayManager().view()->setGeometry(layers_.widgetRectOf(frames.yAxis));
  const QRect title = layers_.widgetRectOf(frames.titleLine);
  DrawContainer* titleLine = layers_.viewOfInfoText();
  titleLine->move(title.x(), title.y() + title.height() - titleLine->height());
  layers_.viewOfFrontSelection()->setGeometry(layers_.widgetRectOf(frames.frontLayer));
}

void SpectrumDisplayLayout::fitCurve(const Layout::Frames& frames) {
  if (Layout::isCollapsed(frames.curve)) return;
  // A pane restored from its archive knows its range but has drawn nothing: it draws once it has
  // a frame, when its axes are measured against their views.
  if (isZeroRect(manager_.displayedDataBounds()))
    manager_.drawSpectrum();
  else if (manager_.drawObjects().empty())
    manager_.redrawSpectrum();
  // The range is read again because drawing may just have set it. If it is still the zero
  // rectangle there is nothing to zoom to.
  const Rect shown = manager_.displayedDataBounds();
  if (!isZeroRect(shown)) layers_.viewOfSpectrum()->zoomToDataBounds(shown);
  // Set after the early return for a collapsed curve, so the region keeps describing the frame
  // that the curve widget really has.
  spectrumRegion_ = frames.curve;
}

void SpectrumDisplayLayout::followCurve(const Layout::Frames& frames) {
  DrawContainer* curve = layers_.viewOfSpectrum();
  DrawContainer* info = manager_.infoDisplayManager().view();
  layers_.viewOfSpectrumSelection()->linkCoordinates(*curve);
  info->linkCoordinates(*curve);
  for (DrawContainer* overlayCurve : overlays_.viewsOnPane()) overlayCurve->linkCoordinates(*curve);
  // While resizing, the info layer is hidden and its labels are left to endLiveResize.
  if (!resizing_) manager_.infoDisplayManager().drawInfoLabels();

  const Rect curveFrame = spectrumRegion_;
  Axis_DisplayManager& xAxis = manager_.xAxisDisplayManager();
  Axis_DisplayManager& yAxis = manager_.yAxisDisplayManager();
  xAxisRegion_ = Layout::xAxisRegion(curveFrame, pane_.bounds(), frames.xAxis.height);
  yAxisRegion_ = Layout::yAxisRegion(curveFrame, pane_.bounds(), frames.yAxis.width);
  const Rect shown = manager_.displayedDataBounds();
  // Before the first range or the first usable frame the axes have nothing to be scaled to.
  if (isZeroRect(shown) || isZeroRect(curveFrame)) return;
  // The axis needs the curve's place within its own view: with the curve at x 60 and the axis at x
  // 40, the data starts 20 points into the axis.
  xAxis.view()->zoomXAxisToDataBounds(shown, Rect{curveFrame.x - frames.xAxis.x, 0.0, curveFrame.width, 0.0});
  // Zooming moves the existing labels; the axis is drawn anew only when the room for labels no
  // longer suits their maximum number.
  if (Layout::axisNeedsLayout(Layout::xAxisLabelRoom(curveFrame.width, xAxis.maxLabelSize().width), xAxis.maximumNumberOfLabels()))
    xAxis.drawAxis();
  yAxis.view()->zoomYAxisToDataBounds(shown, Rect{0.0, curveFrame.y - frames.yAxis.y, 0.0, curveFrame.height});
  if (Layout::axisNeedsLayout(Layout::yAxisLabelRoom(curveFrame.height), yAxis.maximumNumberOfLabels())) yAxis.drawAxis();
}

// ---- Resizing: the layers follow at once, the labels once resizing has rested

void SpectrumDisplayLayout::paneResized(const QResizeEvent& event) {
  // Qt sends an invalid old size with a widget's first resize. That one, and resizes of a hidden
  // pane, lay out at once without hiding anything. The flag must be set before the layout, which
  // reads it to skip the info labels.
  if (pane_.isVisible() && event.oldSize().isValid()) beginLiveResize();
  layoutSpectrumPane();
}

void SpectrumDisplayLayout::beginLiveResize() {
  // Each resize outdates the checks scheduled before it. After three quick resizes three checks
  // are pending with generations 1, 2 and 3, and only the one with 3 ends the resizing.
  ++resizeGeneration_;
  if (!resizing_) {
    resizing_ = true;
    manager_.infoDisplayManager().view()->hide();
    for (DrawContainer* overlayCurve : overlays_.viewsOnPane()) overlayCurve->hide();
  }
  scheduleResizeRestCheck();
}

// The layout goes with its pane: while the pane lives, so does this.
void SpectrumDisplayLayout::scheduleResizeRestCheck() {
  scheduler_.scheduleAfter(delayOf(resizeRestSeconds), [this, pane = QPointer<DisplayPane>(&pane_), generation = resizeGeneration_] {
    if (pane != nullptr && resizing_ && generation == resizeGeneration_) endLiveResize();
  });
}

void SpectrumDisplayLayout::endLiveResize() {
  // The flag is cleared first, so a layout from here on draws the info labels again. What was
  // hidden or skipped during the resize is then shown and drawn once.
  resizing_ = false;
  DrawContainer* info = manager_.infoDisplayManager().view();
  info->show();
  manager_.infoDisplayManager().drawInfoLabels();
  info->update();
  manager_.xAxisDisplayManager().drawAxis();
  manager_.xAxisDisplayManager().view()->update();
  overlays_.showAndRedrawViews();
}

void SpectrumDisplayLayout::scheduleDataCollection() {
  scheduler_.scheduleAfter(delayOf(dataCollectionDelaySeconds), [this, pane = QPointer<DisplayPane>(&pane_)] {
    if (pane == nullptr) return;
    // The collection and the view are looked up when the delay has passed, not when it was
    // scheduled, so the pane's state at that moment counts.
    DataCollection* collection = manager_.dataCollection();
    SpectrumView* view = manager_.spectrumView();
    if (collection != nullptr && view != nullptr) view->setDataCollection(collection);
  });
}

// Zooms without laying out: the widgets keep their frames, and the offsets of the curve within the
// axes are taken from the current widget positions. An axis or overlay whose view is not loaded is
// passed over.
void SpectrumDisplayLayout::scaleSpectrumViewsToDataBounds(const Rect& bounds) {
  DrawContainer* curve = layers_.viewOfSpectrum();
  if (curve == nullptr) return;
  curve->zoomToDataBounds(bounds);
  if (DrawContainer* xAxis = layers_.viewOfXAxis())
    xAxis->zoomXAxisToDataBounds(bounds, Rect{static_cast<double>(curve->x() - xAxis->x()), 0.0,
                                              static_cast<double>(curve->width()), 0.0});
  if (DrawContainer* yAxis = layers_.viewOfYAxis()) {
    // Widget y runs down and the axis view's y runs up, so the offset is the distance between the
    // bottom edges. An axis from 0 to 300 and a curve from 10 to 260 give 300 - 260 = 40.
    const double curveBottomInYAxis = (yAxis->y() + yAxis->height()) - (curve->y() + curve->height());
    yAxis->zoomYAxisToDataBounds(bounds, Rect{0.0, curveBottomInYAxis, 0.0, static_cast<double>(curve->height())});
  }
  if (const std::shared_ptr<SpectrumGraph_DisplayManager>& overlay = manager_.movableOverlay())
    if (DrawContainer* overlayCurve = overlay->curveViewIfLoaded()) overlayCurve->zoomToDataBounds(bounds);
}

}  // namespace tessivane
