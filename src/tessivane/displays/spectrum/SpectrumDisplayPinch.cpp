/*
 * Shows a pinch by changing the layers' transformations and turns it into a new x range at its
 * end. Steps arrive in pinch, which adds up the changes, or as totals in handleMagnification, to
 * which pinch also leads. The begin notes the transformation of each scrolled layer, each change
 * scales from those noted values, and both end and cancel put them back. Only an end with a usable
 * total then pushes the former range onto the view history and draws the new one.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayPinch.h"

#include <cmath>
#include <utility>

#include <QtGui/QTransform>

#include "stored/SpectrumSingle.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/displays/spectrum/rules/SpectrumZoomSteps.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

namespace Zoom = SpectrumZoomSteps;

namespace {

// The x of a pane position in a layer's view coordinates.
double viewXIn(const DrawContainer& layer, const QWidget& pane, QPointF widgetPosition) {
  // mapFrom requires the pane to be an ancestor of the layer.
  return layer.viewPointFromWidget(layer.mapFrom(&pane, widgetPosition)).x();
}

}  // namespace

SpectrumDisplayPinch::SpectrumDisplayPinch(Spectrum_Display& pane, Spectrum_DisplayManager& manager) : pane_(pane), manager_(manager) {}

// Deltas of 0.1 and 0.15 reach handleMagnification as totals of 0.1 and 0.25. At the end the sum
// is handed on and set to 0 in one go.
void SpectrumDisplayPinch::pinch(DisplayPane::PinchPhase phase, double delta, QPointF widgetPosition) {
  switch (phase) {
    case DisplayPane::PinchPhase::began:
      pinchMagnification_ = 0.0;
      handleMagnification(DisplayPane::PinchPhase::began, 0.0, widgetPosition);
      return;
    case DisplayPane::PinchPhase::changed:
      pinchMagnification_ += delta;
      handleMagnification(DisplayPane::PinchPhase::changed, pinchMagnification_, widgetPosition);
      return;
    case DisplayPane::PinchPhase::ended:
    case DisplayPane::PinchPhase::cancelled:
      handleMagnification(phase, std::exchange(pinchMagnification_, 0.0), widgetPosition);
      return;
  }
}

void SpectrumDisplayPinch::handleMagnification(DisplayPane::PinchPhase phase, double magnification, QPointF widgetPosition) {
  switch (phase) {
    case DisplayPane::PinchPhase::began: beginPinch(widgetPosition); return;
    case DisplayPane::PinchPhase::changed:
      // A pinch whose begin never came starts with its first step.
      if (!pinch_) beginPinch(widgetPosition);
      scalePinchedLayers(magnification, widgetPosition);
      return;
    case DisplayPane::PinchPhase::ended: endPinch(magnification); return;
    case DisplayPane::PinchPhase::cancelled:
      restorePinchedLayers();
      pinch_.reset();
      return;
  }
}

std::optional<Rect> SpectrumDisplayPinch::pinchBounds() const {
  if (!pinch_) return std::nullopt;
  return Zoom::pinchBounds(pinch_->width, pinch_->height, pinch_->x0, pinchMagnification_);
}

// An earlier pinch left open is undone first; otherwise its scaled transformations would be noted
// as the starting ones. Without a curve, or with one of no width, no pinch is set up and scaling
// does nothing.
void SpectrumDisplayPinch::beginPinch(QPointF widgetPosition) {
  restorePinchedLayers();
  pinch_.reset();
  DrawContainer* curve = pane_.layers().viewOfSpectrum();
  if (curve == nullptr || curve->width() <= 0) return;
  Pinch pinch{static_cast<double>(curve->width()), static_cast<double>(curve->height()), viewXIn(*curve, pane_, widgetPosition), {}};
  for (DrawContainer* layer : pane_.layers().scrolledLayers()) pinch.layers.emplace_back(layer, layer->dataToViewTransformation());
  pinch_ = std::move(pinch);
}

void SpectrumDisplayPinch::scalePinchedLayers(double magnification, QPointF widgetPosition) {
  if (!pinch_) return;
  // Stored here too, so that pinchBounds also fits when the totals come straight to
  // handleMagnification.
  pinchMagnification_ = magnification;
  const double scale = Zoom::pinchScale(magnification);
  // The fingers may wander, so x0 is taken anew at each step, and endPinch works with the last
  // one.
  if (DrawContainer* curve = pane_.layers().viewOfSpectrum()) pinch_->x0 = viewXIn(*curve, pane_, widgetPosition);
  for (const auto& [layer, noted] : pinch_->layers) {
    // The guarded pointer is null if the layer was destroyed during the pinch.
    if (layer == nullptr) continue;
    const double x0 = viewXIn(*layer, pane_, widgetPosition);
    // Qt applies the left factor first: data to view as noted, then the scaling. With a scale of 2
    // and x0 = 100, x = 100 stays at 100 and x = 150 moves to 200. Starting from the noted
    // transformation keeps the steps from multiplying up.
    layer->setDataToViewTransformation(noted * QTransform(scale, 0.0, 0.0, 1.0, x0 * (1.0 - scale), 0.0));
    layer->update();
  }
}

void SpectrumDisplayPinch::restorePinchedLayers() {
  if (!pinch_) return;
  for (const auto& [layer, noted] : pinch_->layers) {
    if (layer == nullptr) continue;
    layer->setDataToViewTransformation(noted);
    layer->update();
  }
}

void SpectrumDisplayPinch::endPinch(double magnification) {
  if (!pinch_) return;
  restorePinchedLayers();
  // Empties pinch_ before anything is drawn, so that pinchBounds reports no pinch during the
  // redraw.
  const Pinch pinch = *std::exchange(pinch_, std::nullopt);
  const SpectrumSingle* shown = manager_.spectrum();
  // A total of 0, one that is not finite, or a missing spectrum ends the pinch with the layers
  // restored and the history untouched.
  if (magnification == 0.0 || !std::isfinite(magnification) || shown == nullptr) return;
  const double start = shown->startX().value_or(0.0);
  const double end = shown->endX().value_or(Zoom::defaultEndX);
  const double lowerLimit = Zoom::pinchLowerLimit(start, shown->xUncertaintyAtX(start));
  const Rect bounds = Zoom::pinchBounds(pinch.width, pinch.height, pinch.x0, magnification);
  // Read before the redraw, as it serves both as the base of the new range and as the history
  // entry.
  const Rect before = manager_.displayedDataBounds();
  const Zoom::XRange range = Zoom::pinchedRange(bounds, pinch.width, before, lowerLimit, end);
  manager_.setAxisIntervalStack(SpectrumInputDispatch::pushedViewHistory(manager_.axisIntervalStack(), before));
  manager_.drawSpectrumFromXToXFromYToYConsideringLabels(range.from, range.to, 0.0, 0.0, false);
}

}  // namespace tessivane
