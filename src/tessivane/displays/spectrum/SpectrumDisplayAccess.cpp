// Spectrum_Display - what the collection window asks of the pane: the extent and range the
// spectrum slider follows, the slider's moves, the curves of spectra dropped onto the pane, and
// what the calibration work flow and the select-and-scale sheet read and change.
#include <cmath>
#include <memory>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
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
  const std::vector<Interval> ranges = selections_->getSelectionRanges();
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

// ---- What the panels read and change

void Spectrum_Display::drawSpectrumFromXToX(double x1, double x2, bool consideringLabels) {
  if (manager_.spectrum() == nullptr || !std::isfinite(x1) || !std::isfinite(x2)) return;
  manager_.drawSpectrumFromXToXConsideringLabels(x1, x2, consideringLabels);
}

void Spectrum_Display::redrawSpectrum() { manager_.redrawSpectrum(); }

std::vector<Rect> Spectrum_Display::magnifiers() const { return manager_.magnifiers(); }

void Spectrum_Display::setMagnifiers(std::vector<Rect> magnifiers) { manager_.setMagnifiers(std::move(magnifiers)); }

XYPoint Spectrum_Display::highestDrawnPointBetween(double x1, double x2) const {
  return manager_.highestDrawnPointBetweenXAndX(x1, x2);
}

double Spectrum_Display::weightedAverageBetween(double x1, double x2) const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? weightedAverageBetweenAndX(*shown, x1, x2, SpectrumSingle::drawingPurpose) : 0.0;
}

std::vector<XYPoint> Spectrum_Display::yExtremaBetween(double x1, double x2) const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? yExtremaBetweenXAndX(*shown, x1, x2, SpectrumSingle::drawingPurpose) : std::vector<XYPoint>{};
}

std::shared_ptr<const SpectrumModel> Spectrum_Display::spectrumModel() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? shown->describingSpectrumModel() : nullptr;
}

void Spectrum_Display::saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> model) {
  SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr || model == nullptr) return;
  Chromatogram* run = shown->chromatogram();
  if (run != nullptr && shown->describingSpectrumModel() == run->spectrumModel())
    run->setSpectrumModel(std::move(model));
  else
    shown->setMySpectrumModel(std::move(model));
  // The points were decoded under the former axis.
  shown->caches().dataArray = std::vector<XYPoint>();
  shown->caches().modeledDataArray = std::vector<XYPoint>();
}

QWidget* Spectrum_Display::paneWindow() const { return window(); }

UndoManager* Spectrum_Display::windowUndoManager() const {
  PaneGridHost* host = manager_.parentViewController();
  return host != nullptr ? &host->undoManager() : nullptr;
}

}  // namespace tessivane
