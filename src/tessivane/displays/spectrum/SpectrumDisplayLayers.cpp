/*
 * Takes the drawing layers from the display manager, adds two containers of its own, and converts
 * points and rectangles between them. Widget positions have y down, pane coordinates have y up,
 * and a container converts between its widget and its own view coordinates; the curve adds the
 * last step to data values. The flip between widget and pane uses the pane's height at the time of
 * the call, so a converted value must not be kept across a resize.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"

#include <cmath>

#include <QtCore/QRectF>
#include <QtGui/QTransform>
#include <QtWidgets/QWidget>

#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

namespace {

// A layer the pane stacks: transparent to the mouse, so that presses reach the pane.
DrawContainer* stackedLayer(DrawContainer* layer, QWidget& pane) {
  // Qt hides a widget when its parent is set, hence the explicit show at the end. Raising each new
  // layer makes the order of the calls the stacking order, the last one on top.
  layer->setParent(&pane);
  layer->setHandleMouseDownEvent(false);
  layer->raise();
  layer->show();
  return layer;
}

}  // namespace

// The pane's controls (the base's) lie below the layers.
SpectrumDisplayLayers::SpectrumDisplayLayers(QWidget& pane, Spectrum_DisplayManager& manager) : pane_(pane), manager_(manager) {
  // Reordering these calls changes which layer covers which: the selections have to come first to
  // lie under the curve, and the front layer last.
  selectionView_ = stackedLayer(manager_.spectrumSelectionView(), pane_);
  DrawContainer* curve = stackedLayer(manager_.graphView(), pane_);
  curve->setIsMasterView(true);
  stackedLayer(manager_.xAxisDisplayManager().view(), pane_);
  stackedLayer(manager_.yAxisDisplayManager().view(), pane_);
  stackedLayer(manager_.infoDisplayManager().view(), pane_);
  infoTextView_ = stackedLayer(new DrawContainer(), pane_);
  frontView_ = stackedLayer(new DrawContainer(), pane_);
}

DrawContainer* SpectrumDisplayLayers::viewOfSpectrum() const { return manager_.graphView(); }
DrawContainer* SpectrumDisplayLayers::viewOfXAxis() const { return manager_.xAxisDisplayManager().viewIfLoaded(); }
DrawContainer* SpectrumDisplayLayers::viewOfYAxis() const { return manager_.yAxisDisplayManager().viewIfLoaded(); }
DrawContainer* SpectrumDisplayLayers::viewOfSpectrumInfo() const { return manager_.infoDisplayManager().viewIfLoaded(); }
DrawContainer* SpectrumDisplayLayers::viewOfSpectrumSelection() const { return selectionView_; }
DrawContainer* SpectrumDisplayLayers::viewOfFrontSelection() const { return frontView_; }
DrawContainer* SpectrumDisplayLayers::viewOfInfoText() const { return infoTextView_; }

QRect SpectrumDisplayLayers::widgetRectOf(const Rect& paneRect) const {
  // The upper edge in pane coordinates becomes the widget's top. In a pane 400 high, a rectangle
  // with y 50 and height 100 has maxY 150 and so starts at widget y 250.
  const double top = pane_.height() - paneRect.maxY();
  // Position and size are rounded separately, so the right and bottom edges can differ by a pixel
  // from the rounded edge itself.
  return QRect(static_cast<int>(std::lround(paneRect.x)), static_cast<int>(std::lround(top)),
               static_cast<int>(std::lround(paneRect.width)), static_cast<int>(std::lround(paneRect.height)));
}

Point SpectrumDisplayLayers::panePointOf(QPointF widgetPosition) const {
  return Point{widgetPosition.x(), pane_.height() - widgetPosition.y()};
}

Rect SpectrumDisplayLayers::widgetRegion(const Rect& paneRegion) const {
  return Rect{paneRegion.x, pane_.height() - paneRegion.maxY(), paneRegion.width, paneRegion.height};
}

Rect SpectrumDisplayLayers::wholePane() const {
  return Rect{0.0, 0.0, static_cast<double>(pane_.width()), static_cast<double>(pane_.height())};
}

Point SpectrumDisplayLayers::viewPointIn(const DrawContainer& container, QPointF widgetPosition) const {
  // The position is first mapped from the pane into the container's widget, so the container must
  // be a descendant of the pane.
  const QPointF point = container.viewPointFromWidget(container.mapFrom(&pane_, widgetPosition));
  return Point{point.x(), point.y()};
}

Rect SpectrumDisplayLayers::convertRect(const Rect& rect, const DrawContainer& from, const DrawContainer& to) const {
  // Adding and subtracting the widget positions goes through the parent's coordinates, which is
  // right only when both layers have the same parent.
  const QRectF inPane = from.widgetRectFromView(rect).translated(from.pos());
  return to.viewRectFromWidget(inPane.translated(-QPointF(to.pos())));
}

Interval SpectrumDisplayLayers::dataRangeOfFrontViewRect(const Rect& frontViewRect) const {
  DrawContainer* front = viewOfFrontSelection();
  DrawContainer* curve = viewOfSpectrum();
  if (front == nullptr || curve == nullptr) return Interval{};
  const QRectF inFront = front->widgetRectFromView(frontViewRect);
  // The translation is the front layer's origin seen from the curve. With the front layer at (0,
  // 0) and the curve at (40, 10) in the pane, it is (-40, -10).
  const QRectF inCurve = inFront.translated(curve->mapFromGlobal(front->mapToGlobal(QPointF(0.0, 0.0))));
  const Rect curveRect = curve->viewRectFromWidget(inCurve);
  // mapRect returns a normalized rectangle, so the width of the range is not negative even if the
  // transform flips an axis.
  const QRectF data = curve->viewToDataTransformation().mapRect(QRectF(curveRect.x, curveRect.y, curveRect.width, curveRect.height));
  return Interval{data.x(), data.width()};
}

std::vector<DrawContainer*> SpectrumDisplayLayers::scrolledLayers() const {
  std::vector<DrawContainer*> layers{viewOfSpectrum(), viewOfSpectrumInfo()};
  for (const auto& overlay : manager_.overlays())
    if (DrawContainer* curve = overlay->curveViewIfLoaded(); overlay->drawsAsTopOverlay() && curve != nullptr && curve->parent() == &pane_)
      layers.push_back(curve);
  if (!selectionView_->isHidden()) layers.push_back(selectionView_);
  // The curve and the info layer were listed without a check, and the info layer is null until its
  // view is loaded; callers get no null entries.
  std::erase(layers, nullptr);
  return layers;
}

}  // namespace tessivane
