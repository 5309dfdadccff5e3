// Spectrum_Display - what the collection window asks of the pane: the extent and range the
// spectrum slider follows, the slider's moves, and the curves of spectra dropped onto the pane.
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawingGeometry.h"

namespace tessivane {

Rect Spectrum_Display::displayedDataBounds() const { return manager_.displayedDataBounds(); }

double Spectrum_Display::spectrumStartX() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? shown->startX().value_or(0.0) : 0.0;
}

double Spectrum_Display::spectrumEndX() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? shown->endX().value_or(0.0) : 0.0;
}

double Spectrum_Display::xUncertaintyAtX(double x) const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? shown->xUncertaintyAtX(x) : 0.0;
}

double Spectrum_Display::drawingWidth() const {
  const DrawContainer* curve = viewOfSpectrum();
  return curve != nullptr ? static_cast<double>(curve->width()) : 0.0;
}

bool Spectrum_Display::showsChromatogramTrace() const {
  return dynamic_cast<const ChromatogramSpectrum*>(manager_.spectrum()) != nullptr;
}

RepresentedObject Spectrum_Display::shownSpectrum() const { return RepresentedObject{.storedObject = manager_.spectrum()}; }

// ---- The slider

void Spectrum_Display::shiftX(double centre, bool /*released*/) {
  if (!std::isfinite(centre)) return;
  const SpectrumSelectionRules::XRange range =
      SpectrumSelectionRules::shiftedXRange(centre, manager_.displayedDataBounds().width);
  manager_.drawSpectrumFromXToXConsideringLabels(range.from, range.to, true);
}

void Spectrum_Display::scaleX(double width, bool /*released*/) {
  // Around the one selection when there is exactly one, else around the middle of the range shown.
  const std::vector<Interval> ranges = getSelectionRanges();
  const Rect shown = manager_.displayedDataBounds();
  const double centre =
      ranges.size() == 1 ? ranges.front().location + ranges.front().length / 2.0 : shown.x + shown.width / 2.0;
  if (const std::optional<SpectrumSelectionRules::XRange> range = SpectrumSelectionRules::scaledXRange(width, centre))
    manager_.drawSpectrumFromXToXConsideringLabels(range->from, range->to, true);
}

// ---- Curves laid over the pane's

void Spectrum_Display::addOverlayWithSpectrum(const RepresentedObject& spectrum, std::optional<double> dynamicScaleFactor) {
  manager_.addOverlayWithSpectrum(spectrum.storedObject.as<SpectrumSingle>(), dynamicScaleFactor);
}

}  // namespace tessivane
