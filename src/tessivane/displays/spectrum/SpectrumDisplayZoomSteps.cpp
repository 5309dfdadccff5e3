/*
 * Turns the zoom steps and the strip's slider into new x ranges. Each zoom step reads the shown
 * range from the manager, lets the rules in SpectrumZoomSteps work out the new one and hands it
 * back to the manager to draw. The slider works in two phases: configureShiftSlider fills the item
 * in, and shiftXFromStripSlider later reads the value and the release from the sender's
 * properties.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayZoomSteps.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <optional>
#include <string>

#include "stored/SpectrumSingle.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumZoomSteps.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane {

namespace Zoom = SpectrumZoomSteps;

namespace {

// A spectrum without an end gives 0, so the zoom and the slider then work without an uncertainty.
double uncertaintyAtEnd(const SpectrumSingle& spectrum) {
  const std::optional<double> end = spectrum.endX();
  return end ? spectrum.xUncertaintyAtX(*end) : 0.0;
}

}  // namespace

SpectrumDisplayZoomSteps::SpectrumDisplayZoomSteps(Spectrum_Display& pane, Spectrum_DisplayManager& manager)
    : pane_(pane), manager_(manager) {}

void SpectrumDisplayZoomSteps::configureShiftSlider(TouchBarItem& slider) const {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return;
  const Rect range = manager_.displayedDataBounds();
  // A missing start or end of the spectrum counts as 0 here.
  const Zoom::SliderSetting setting =
      Zoom::scrollSlider(range.x, range.width, shown->startX().value_or(0.0), shown->endX().value_or(0.0), uncertaintyAtEnd(*shown));
  slider.minimumValue = setting.minimum;
  slider.maximumValue = setting.maximum;
  slider.value = setting.value;
  slider.action = std::string(Spectrum_Display::shiftXSelector);
}

void SpectrumDisplayZoomSteps::shiftXFromStripSlider(QObject* sender) {
  if (sender == nullptr) return;
  const bool released = sender->property(TouchStrip::sliderReleasedProperty).toBool();
  pane_.spectrumPaneAccess().shiftX(sender->property(TouchStrip::sliderValueProperty).toDouble(), released);
  // While the finger still moves, the slider keeps its action and target; only the release aims it
  // elsewhere.
  if (!released) return;
  sender->setProperty(TouchStrip::sliderActionProperty, QByteArray::fromStdString(std::string(SpectrumPaneAccess::setUpSpectrumSliderSelector)));
  // The QPointer turns null if the parent widget is destroyed before the slider is used again.
  sender->setProperty(TouchStrip::sliderTargetProperty, QVariant::fromValue(QPointer<QObject>(pane_.parentWidget())));
}

void SpectrumDisplayZoomSteps::zoomXIn() {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return;
  const Rect range = manager_.displayedDataBounds();
  const Zoom::XRange zoomed = Zoom::zoomedIn(range.x, range.width, uncertaintyAtEnd(*shown));
  manager_.drawSpectrumFromXToXConsideringLabels(zoomed.from, zoomed.to, true);
}

void SpectrumDisplayZoomSteps::zoomXOut() {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return;
  const Rect range = manager_.displayedDataBounds();
  // The end is passed on as an optional, so the rule can tell a missing end from one at 0, whereas
  // a missing start becomes 0.
  const Zoom::XRange zoomed = Zoom::zoomedOut(range.x, range.width, shown->startX().value_or(0.0), shown->endX());
  manager_.drawSpectrumFromXToXConsideringLabels(zoomed.from, zoomed.to, true);
}

}  // namespace tessivane
