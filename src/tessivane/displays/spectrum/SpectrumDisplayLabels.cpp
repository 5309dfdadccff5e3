/*
 * Makes the labels of a spectrum pane and answers the geometry questions that labels ask of it.
 * Peak labels and free text both become LabelRecords with a location in data coordinates, and
 * insertLabels turns these into child widgets of the pane. The curve view supplies the transform
 * from data to view, so a label's place follows from its data location and the curve's current
 * zoom.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"

#include <algorithm>
#include <string>

#include <QtGui/QTransform>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/Magnifiers.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

constexpr std::string_view labelDrawingPurpose = "drawing";

std::string selectedPeakLabelText(const XYPoint& peak) {
  // The values are narrowed to float before formatting, so the digits shown come from single
  // precision.
  const std::string x = ProcessDelegateProtocol::standardXValueFormatter().stringFromNumber(static_cast<float>(peak.x));
  if (!UserDefaults::standard().boolForKey("ManualYLabeling")) return x;
  const std::string y = ProcessDelegateProtocol::standardYValueFormatter().stringFromNumber(static_cast<float>(peak.y));
  return "(" + x + "; " + y + ")";
}

}  // namespace

SpectrumDisplayLabels::SpectrumDisplayLabels(Spectrum_Display& pane, Spectrum_DisplayManager& manager,
                                             SpectrumDisplaySelections& selections)
    : PaneLabels(pane, manager), pane_(pane), manager_(manager), selections_(selections) {}

void SpectrumDisplayLabels::labelSelectedPeaks() {
  if (selections_.count() == 0) return;
  const SpectrumSingle* shown = manager_.spectrum();
  LabelRecords made;
  std::size_t magnifier = 0;
  for (const Interval& range : selections_.getSelectionRanges()) {
    // Without a spectrum no label is made, yet the selections are still removed below.
    if (shown == nullptr) break;
    const std::vector<XYPoint> extrema = yExtremaBetweenXAndX(*shown, range.location, range.end(), labelDrawingPurpose);
    if (extrema.empty()) continue;
    // Of several extrema with the same greatest intensity, max_element returns the first in the
    // list.
    XYPoint peak = *std::max_element(extrema.begin(), extrema.end(), [](const XYPoint& a, const XYPoint& b) { return a.y < b.y; });
    // The text is made before the magnifier is applied to the point, so it states the measured
    // intensity although the label sits on the magnified curve.
    const std::string text = selectedPeakLabelText(peak);
    // The returned index is passed in again for the next range, so the search through the
    // magnifiers carries on from there.
    magnifier = applyMagnifierToPoint(peak, manager_.magnifiers(), magnifier);
    made.push_back(LabelRecord{Point{peak.x, peak.y}, SpectrumLabel::labelText(text), true});
  }
  insertLabels(made);
  selections_.removeAllSelections();
  manager_.invalidateState();
}

void SpectrumDisplayLabels::addTextLabel(const std::string& text, double x) {
  if (text.empty()) return;
  const Rect shown = manager_.displayedDataBounds();
  // With intensities 200 to 600 on display, y is 200 and height 400, which puts the label at 200 +
  // 0.75 * 400 = 500.
  insertLabels({LabelRecord{Point{x, shown.y + 0.75 * shown.height}, SpectrumLabel::labelText(text), true}});
  pane_.restorableStateChanged();
  manager_.invalidateState();
}

void SpectrumDisplayLabels::insertLabels(const LabelRecords& records) {
  SpectrumGraph_DisplayManager* movable = manager_.movableOverlay().get();
  // The overlay's view is asked for without loading it; while there is none, the labels need no
  // restacking.
  QWidget* movableView = movable != nullptr ? movable->curveViewIfLoaded() : nullptr;
  for (const LabelRecord& record : records) {
    auto* label = new SpectrumLabel(&pane_);
    label->setText(record.text);
    label->setBackgroundColor(pane_.backgroundColor());
    label->setLocation(record.location);
    label->insertInto(*this, pane_);
    // The draggable overlay stays on top of the labels.
    if (movableView != nullptr && movableView->parentWidget() == &pane_) label->stackUnder(movableView);
  }
}

const void* SpectrumDisplayLabels::labelCoordinateMaster() const { return manager_.graphView(); }

QTransform SpectrumDisplayLabels::labelDataToViewTransformation() const { return manager_.graphView()->dataToViewTransformation(); }

DrawContainer* SpectrumDisplayLabels::labelPlacementLayer() const { return pane_.layers().viewOfSpectrumInfo(); }

// Missing limits collapse the range instead of failing: without an end the width is 0, and without
// a start x begins at 0. A spectrum from 100 to 900 with intensities 5 to 205 gives x 100, y 5,
// width 800 and height 200.
Rect SpectrumDisplayLabels::labelDataRange() const {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return zeroRect;
  const double startX = shown->startX().value_or(0.0);
  const double yMin = shown->yMin().value_or(0.0);
  return Rect{startX, yMin, shown->endX().value_or(startX) - startX, yMaxWithContext(*shown, labelDrawingPurpose) - yMin};
}

LabelDataPoint SpectrumDisplayLabels::labelDataPointOfText(std::string_view text) const {
  // The cast gives null both for no spectrum and for one that is not a Spectrum; both limits of
  // the second x dimension are then 0.
  const auto* shown = dynamic_cast<const Spectrum*>(manager_.spectrum());
  const float t0 = shown != nullptr ? static_cast<float>(shown->startX2().value_or(0.0)) : 0.0F;
  const float t1 = shown != nullptr ? static_cast<float>(shown->endX2().value_or(0.0)) : 0.0F;
  return spectrumLabelDataPoint(text, pane_.labelPaneKind(), t0, t1);
}

}  // namespace tessivane
