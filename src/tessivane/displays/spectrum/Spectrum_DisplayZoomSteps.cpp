// Spectrum_Display - the zoom steps, the pinch and the pane's items on the touch strip. All of them
// change the shown x range through the manager, which draws the curve, the axes and the labels for
// it anew; only a pinch under way merely scales the drawings in x.
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <cmath>
#include <utility>

#include "stored/SpectrumSingle.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/displays/spectrum/rules/SpectrumZoomSteps.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {

namespace ids = TouchBarIdentifiers;
namespace Zoom = SpectrumZoomSteps;

namespace {

// The x uncertainty at the last x of the spectrum, which the slider setting and the zoom-in step
// take as an input. A spectrum without an end x gives 0.0, so callers need no check of their own
// for it.
double uncertaintyAtEnd(const SpectrumSingle& spectrum) {
  const std::optional<double> end = spectrum.endX();
  return end ? spectrum.xUncertaintyAtX(*end) : 0.0;
}

// The x of a pane position in a layer's view coordinates.
double viewXIn(const DrawContainer& layer, const QWidget& pane, QPointF widgetPosition) {
  // The position goes from the pane's widget coordinates to the layer's widget coordinates and
  // then to its view coordinates. QWidget::mapFrom needs the pane to be an ancestor of the layer.
  return layer.viewPointFromWidget(layer.mapFrom(&pane, widgetPosition)).x();
}

}  // namespace

// ---- The strip

std::optional<TouchBarItem> Spectrum_Display::touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) {
  // The base class builds the group and the shift slider is added to it here. If the base makes no
  // group, the empty result is passed on. Identifiers not handled here go to the base class
  // unchanged.
  if (identifier == ids::displayPaneGroup) {
    std::optional<TouchBarItem> group = DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
    static constexpr std::string_view own[] = {ids::shiftX};
    if (group) appendOwnItems(*group, own);
    return group;
  }
  if (identifier == ids::shiftX) {
    std::optional<TouchBarItem> slider = ids::itemFromTable(identifier);
    if (slider) configureShiftSlider(*slider);
    return slider;
  }
  return DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
}

// Sets the slider's limits and value from the displayed x range and the extent of the spectrum, a
// missing start or end counting as 0. Without a spectrum the slider keeps what the item table gave
// it, and no action is set here.
void Spectrum_Display::configureShiftSlider(TouchBarItem& slider) const {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return;
  const Rect range = manager_.displayedDataBounds();
  const Zoom::SliderSetting setting =
      Zoom::scrollSlider(range.x, range.width, shown->startX().value_or(0.0), shown->endX().value_or(0.0), uncertaintyAtEnd(*shown));
  slider.minimumValue = setting.minimum;
  slider.maximumValue = setting.maximum;
  slider.value = setting.value;
  slider.action = std::string(shiftXSelector);
}

// While the slider is held, each call only shifts the range. The call that reports the release
// shifts once more and then points the slider's next action at the parent widget, with the
// selector that sets the slider up.
void Spectrum_Display::shiftXFromStripSlider(QObject* sender) {
  if (sender == nullptr) return;
  const bool released = sender->property(TouchStrip::sliderReleasedProperty).toBool();
  shiftX(sender->property(TouchStrip::sliderValueProperty).toDouble(), released);
  if (!released) return;
  sender->setProperty(TouchStrip::sliderActionProperty, QByteArray::fromStdString(std::string(setUpSpectrumSliderSelector)));
  sender->setProperty(TouchStrip::sliderTargetProperty, QVariant::fromValue(QPointer<QObject>(parentWidget())));
}

// ---- The zoom steps

void Spectrum_Display::zoomXIn(QObject* /*sender*/) {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return;
  const Rect range = manager_.displayedDataBounds();
  const Zoom::XRange zoomed = Zoom::zoomedIn(range.x, range.width, uncertaintyAtEnd(*shown));
  manager_.drawSpectrumFromXToXConsideringLabels(zoomed.from, zoomed.to, true);
}

void Spectrum_Display::zoomXOut(QObject* /*sender*/) {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return;
  const Rect range = manager_.displayedDataBounds();
  // A missing start becomes 0, but the end is passed on as an optional, so the zoom rule itself
  // decides what to do when there is none.
  const Zoom::XRange zoomed = Zoom::zoomedOut(range.x, range.width, shown->startX().value_or(0.0), shown->endX());
  manager_.drawSpectrumFromXToXConsideringLabels(zoomed.from, zoomed.to, true);
}

// ---- The pinch

// The steps of a pinch (the touchpad's, or the wheel's with Command) count from its begin.
void Spectrum_Display::pinch(PinchPhase phase, double delta, QPointF widgetPosition) {
  // Incoming deltas are summed because handleMagnification expects the total since the begin:
  // deltas of 0.1 and 0.2 arrive there as 0.1 and 0.3. At the end or on a cancel the delta is
  // ignored; the sum is handed over and set back to 0 in the same step.
  switch (phase) {
    case PinchPhase::began:
      pinchMagnification_ = 0.0;
      handleMagnification(PinchPhase::began, 0.0, widgetPosition);
      return;
    case PinchPhase::changed:
      pinchMagnification_ += delta;
      handleMagnification(PinchPhase::changed, pinchMagnification_, widgetPosition);
      return;
    case PinchPhase::ended:
    case PinchPhase::cancelled:
      handleMagnification(phase, std::exchange(pinchMagnification_, 0.0), widgetPosition);
      return;
  }
}

void Spectrum_Display::handleMagnification(PinchPhase phase, double magnification, QPointF widgetPosition) {
  switch (phase) {
    case PinchPhase::began: beginPinch(widgetPosition); return;
    case PinchPhase::changed:
      // A pinch whose begin never came starts with its first step.
      if (!pinch_) beginPinch(widgetPosition);
      scalePinchedLayers(magnification, widgetPosition);
      return;
    case PinchPhase::ended: endPinch(magnification); return;
    case PinchPhase::cancelled:
      // Restoring has to come before the reset, since the noted transformations live in pinch_.
      restorePinchedLayers();
      pinch_.reset();
      return;
  }
}

// The bounds that the pinch under way has reached, or nothing when there is none. They follow the
// magnification and the x0 stored by the latest step.
std::optional<Rect> Spectrum_Display::pinchBounds() const {
  if (!pinch_) return std::nullopt;
  return Zoom::pinchBounds(pinch_->width, pinch_->height, pinch_->x0, pinchMagnification_);
}

void Spectrum_Display::beginPinch(QPointF widgetPosition) {
  // A pinch still open is undone first; otherwise its scaled transformations would be noted below
  // as the unscaled ones.
  restorePinchedLayers();
  pinch_.reset();
  DrawContainer* curve = viewOfSpectrum();
  // With no curve view or no width pinch_ stays empty, so scaling and ending do nothing; each
  // further step tries to begin again.
  if (curve == nullptr || curve->width() <= 0) return;
  Pinch pinch{static_cast<double>(curve->width()), static_cast<double>(curve->height()), viewXIn(*curve, *this, widgetPosition), {}};
  for (DrawContainer* layer : scrolledLayers()) pinch.layers.emplace_back(layer, layer->dataToViewTransformation());
  pinch_ = std::move(pinch);
}

// Each layer is scaled about the fingers' place in it: x' = s * x + x0 * (1 - s).
void Spectrum_Display::scalePinchedLayers(double magnification, QPointF widgetPosition) {
  if (!pinch_) return;
  pinchMagnification_ = magnification;
  const double scale = Zoom::pinchScale(magnification);
  // Kept in the curve's coordinates for endPinch, which gets no position and so uses the fingers'
  // last place.
  if (DrawContainer* curve = viewOfSpectrum()) pinch_->x0 = viewXIn(*curve, *this, widgetPosition);
  for (const auto& [layer, noted] : pinch_->layers) {
    if (layer == nullptr) continue;
    const double x0 = viewXIn(*layer, *this, widgetPosition);
    // QTransform products apply the left factor first: data goes to the view as noted, then is
    // scaled. Starting from the noted transformation keeps the steps from compounding, as the
    // magnification is already a total. With s = 2 and x0 = 100, x = 100 stays put and x = 150
    // moves to 200; y is unchanged.
    layer->setDataToViewTransformation(noted * QTransform(scale, 0.0, 0.0, 1.0, x0 * (1.0 - scale), 0.0));
    layer->update();
  }
}

void Spectrum_Display::restorePinchedLayers() {
  if (!pinch_) return;
  for (const auto& [layer, noted] : pinch_->layers) {
    if (layer == nullptr) continue;
    layer->setDataToViewTransformation(noted);
    layer->update();
  }
}

// Turns the finished pinch into a real change of range: the temporary scaling is removed, the new
// x range is worked out from the pinch's size and place, and the manager draws it.
void Spectrum_Display::endPinch(double magnification) {
  if (!pinch_) return;
  restorePinchedLayers();
  // Taken out before drawing, so that pinch_ is already empty while the manager draws the new
  // range.
  const Pinch pinch = *std::exchange(pinch_, std::nullopt);
  const SpectrumSingle* shown = manager_.spectrum();
  // A total of 0, a non-finite one or a missing spectrum leaves the range and the interval stack
  // as they were; the layers are already restored.
  if (magnification == 0.0 || !std::isfinite(magnification) || shown == nullptr) return;
  const double start = shown->startX().value_or(0.0);
  const double end = shown->endX().value_or(Zoom::defaultEndX);
  const double lowerLimit = Zoom::pinchLowerLimit(start, shown->xUncertaintyAtX(start));
  const Rect bounds = Zoom::pinchBounds(pinch.width, pinch.height, pinch.x0, magnification);
  // Read before the drawing below changes it, since it serves both as the basis of the new range
  // and as the entry pushed onto the interval stack.
  const Rect before = manager_.displayedDataBounds();
  const Zoom::XRange range = Zoom::pinchedRange(bounds, pinch.width, before, lowerLimit, end);
  manager_.setAxisIntervalStack(SpectrumInputDispatch::pushedViewHistory(manager_.axisIntervalStack(), before));
  manager_.drawSpectrumFromXToXFromYToYConsideringLabels(range.from, range.to, 0.0, 0.0, false);
}

}  // namespace tessivane
