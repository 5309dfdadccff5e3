/*
 * Answers the questions of panels and sliders about a spectrum pane by passing them to the pane's
 * manager and selections, and keeps no state of its own beyond the references to them. The shown
 * spectrum is asked for anew in each call, so the answers follow a change of spectrum. Where there
 * is none, the readers answer with zero, an empty list or null, so callers need no check of their
 * own. Changes of the range go through the manager, which does the drawing.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayAccess.h"

#include <cmath>
#include <memory>
#include <vector>

#include <QtWidgets/QWidget>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

// Only references are kept, so the pane, manager and selections must outlive this object.
SpectrumDisplayAccess::SpectrumDisplayAccess(QWidget& pane, Spectrum_DisplayManager& manager, SpectrumDisplaySelections& selections)
    : pane_(pane), manager_(manager), selections_(selections) {}

Rect SpectrumDisplayAccess::displayedDataBounds() const { return manager_.displayedDataBounds(); }

// Zero stands both for no spectrum and for a spectrum without a start, so a caller cannot tell
// these from a real start at 0.
double SpectrumDisplayAccess::spectrumStartX() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? shown->startX().value_or(0.0) : 0.0;
}

double SpectrumDisplayAccess::spectrumEndX() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? shown->endX().value_or(0.0) : 0.0;
}

double SpectrumDisplayAccess::xUncertaintyAtX(double x) const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? shown->xUncertaintyAtX(x) : 0.0;
}

// The width of the curve's view as a widget, not a range in data units; zero while there is no
// view.
double SpectrumDisplayAccess::drawingWidth() const {
  const DrawContainer* curve = manager_.graphView();
  return curve != nullptr ? static_cast<double>(curve->width()) : 0.0;
}

// The cast of a null pointer is null, so a pane without a spectrum answers false.
bool SpectrumDisplayAccess::showsChromatogramTrace() const {
  return dynamic_cast<const ChromatogramSpectrum*>(manager_.spectrum()) != nullptr;
}

RepresentedObject SpectrumDisplayAccess::shownSpectrum() const { return RepresentedObject{.storedObject = manager_.spectrum()}; }

// ---- The slider

void SpectrumDisplayAccess::shiftX(double centre, bool /*released*/) {
  // A NaN or infinite centre would make both ends of the range useless, so the move is dropped and
  // the pane keeps what it shows.
  if (!std::isfinite(centre)) return;
  // Only the width of the shown bounds is used; their position is replaced by the new centre. The
  // released flag is ignored, so each move of the slider draws.
  const SpectrumSelectionRules::XRange range =
      SpectrumSelectionRules::shiftedXRange(centre, manager_.displayedDataBounds().width);
  manager_.drawSpectrumFromXToXConsideringLabels(range.from, range.to, true);
}

void SpectrumDisplayAccess::scaleX(double width, bool /*released*/) {
  // Around the one selection when there is exactly one, else around the middle of the range shown.
  const std::vector<Interval> ranges = selections_.getSelectionRanges();
  // Read before drawing, which changes the displayed bounds.
  const Rect shown = manager_.displayedDataBounds();
  // One selection from 100 with length 20 gives the centre 110. With none, or with two or more, a
  // shown range from 0 with width 400 gives 200.
  const double centre =
      ranges.size() == 1 ? ranges.front().location + ranges.front().length / 2.0 : shown.x + shown.width / 2.0;
  // The rule may answer no range, and then nothing is drawn.
  if (const std::optional<SpectrumSelectionRules::XRange> range = SpectrumSelectionRules::scaledXRange(width, centre))
    manager_.drawSpectrumFromXToXConsideringLabels(range->from, range->to, true);
}

// ---- Curves laid over the pane's

void SpectrumDisplayAccess::addOverlayWithSpectrum(const RepresentedObject& spectrum, std::optional<double> dynamicScaleFactor) {
  manager_.overlayCurves().addOverlayWithSpectrum(spectrum.storedObject.as<SpectrumSingle>(), dynamicScaleFactor);
}

// ---- What the panels read and change

std::vector<Rect> SpectrumDisplayAccess::selectionDataBounds() const { return selections_.selectionDataBounds(); }

void SpectrumDisplayAccess::setSelectionFromXToX(double x1, double x2) { selections_.setSelectionFromXToX(x1, x2); }

void SpectrumDisplayAccess::drawSpectrumFromXToX(double x1, double x2, bool consideringLabels) {
  // Both ends come from the caller, so they are checked here; a request with a NaN or infinite
  // end, or without a spectrum, leaves the pane as it is.
  if (manager_.spectrum() == nullptr || !std::isfinite(x1) || !std::isfinite(x2)) return;
  manager_.drawSpectrumFromXToXConsideringLabels(x1, x2, consideringLabels);
}

void SpectrumDisplayAccess::redrawSpectrum() { manager_.redrawSpectrum(); }

std::vector<Rect> SpectrumDisplayAccess::magnifiers() const { return manager_.magnifiers(); }

void SpectrumDisplayAccess::setMagnifiers(std::vector<Rect> magnifiers) { manager_.setMagnifiers(std::move(magnifiers)); }

XYPoint SpectrumDisplayAccess::highestDrawnPointBetween(double x1, double x2) const {
  return manager_.highestDrawnPointBetweenXAndX(x1, x2);
}

// The query takes the spectrum by reference, so null has to be caught first. The zero given then
// looks the same as an average of 0.
double SpectrumDisplayAccess::weightedAverageBetween(double x1, double x2) const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? weightedAverageBetweenAndX(*shown, x1, x2, SpectrumSingle::drawingPurpose) : 0.0;
}

std::vector<XYPoint> SpectrumDisplayAccess::yExtremaBetween(double x1, double x2) const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? yExtremaBetweenXAndX(*shown, x1, x2, SpectrumSingle::drawingPurpose) : std::vector<XYPoint>{};
}

// Null when no spectrum is shown; callers must check before they use the model.
std::shared_ptr<const SpectrumModel> SpectrumDisplayAccess::spectrumModel() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? shown->describingSpectrumModel() : nullptr;
}

// Does nothing without a spectrum or a model, so a model cannot be removed this way. No redraw is
// asked for here.
void SpectrumDisplayAccess::saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> model) {
  SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr || model == nullptr) return;
  Chromatogram* run = shown->chromatogram();
  // The spectrum uses its run's model when both answer the same one. The new model then goes to
  // the run, so that it stays the shared one; a spectrum with a model of its own, or without a
  // run, keeps the change to itself. The comparison has to come before either setter, which would
  // change its outcome.
  if (run != nullptr && shown->describingSpectrumModel() == run->spectrumModel())
    run->setSpectrumModel(std::move(model));
  else
    shown->setMySpectrumModel(std::move(model));
  // The points were decoded under the former axis.
  shown->caches().dataArray = std::vector<XYPoint>();
  shown->caches().modeledDataArray = std::vector<XYPoint>();
}

QWidget* SpectrumDisplayAccess::paneWindow() const { return pane_.window(); }

// Null while the pane has no host. The undo manager belongs to the host, so the pointer must not
// be deleted or kept beyond it.
UndoManager* SpectrumDisplayAccess::windowUndoManager() const {
  PaneGridHost* host = manager_.parentViewController();
  return host != nullptr ? &host->undoManager() : nullptr;
}

}  // namespace tessivane
