// Spectrum_Display - the movable labels: peaks of the selections and free text, kept as
// SpectrumLabel children of the pane, placed over the info layer by the curve's coordinates.
#include <algorithm>
#include <string>
#include <typeinfo>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/Magnifiers.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

constexpr std::string_view labelDrawingPurpose = "drawing";

std::string selectedPeakLabelText(const XYPoint& peak) {
  const std::string x = ProcessDelegateProtocol::standardXValueFormatter().stringFromNumber(static_cast<float>(peak.x));
  if (!UserDefaults::standard().boolForKey("ManualYLabeling")) return x;
  const std::string y = ProcessDelegateProtocol::standardYValueFormatter().stringFromNumber(static_cast<float>(peak.y));
  return "(" + x + "; " + y + ")";
}

}  // namespace

void Spectrum_Display::labelSelectedPeaks() {
  if (selectionView_->drawElements().empty()) return;
  const SpectrumSingle* shown = manager_.spectrum();
  LabelRecords made;
  std::size_t magnifier = 0;
  for (const Interval& range : getSelectionRanges()) {
    if (shown == nullptr) break;
    const std::vector<XYPoint> extrema = yExtremaBetweenXAndX(*shown, range.location, range.end(), labelDrawingPurpose);
    if (extrema.empty()) continue;
    XYPoint peak = *std::max_element(extrema.begin(), extrema.end(), [](const XYPoint& a, const XYPoint& b) { return a.y < b.y; });
    const std::string text = selectedPeakLabelText(peak);
    magnifier = applyMagnifierToPoint(peak, manager_.magnifiers(), magnifier);
    made.push_back(LabelRecord{Point{peak.x, peak.y}, SpectrumLabel::labelText(text), true});
  }
  insertLabels(made);
  removeAllSelections();
  manager_.invalidateState();
}

void Spectrum_Display::addTextLabel(const std::string& text, double x) {
  if (text.empty()) return;
  const Rect shown = manager_.displayedDataBounds();
  insertLabels({LabelRecord{Point{x, shown.y + 0.75 * shown.height}, SpectrumLabel::labelText(text), true}});
  invalidateRestorableState(*this);
  manager_.invalidateState();
}

void Spectrum_Display::removeAllLabels() {
  const std::vector<SpectrumLabel*> present = labels();
  if (present.empty()) return;
  for (SpectrumLabel* label : present) {
    label->hide();
    label->deleteLater();
    label->setParent(nullptr);
  }
  manager_.invalidateState();
}

std::vector<SpectrumLabel*> Spectrum_Display::labels() const {
  std::vector<SpectrumLabel*> found;
  for (QObject* child : children())
    if (auto* label = dynamic_cast<SpectrumLabel*>(child)) found.push_back(label);
  return found;
}

LabelRecords Spectrum_Display::collectLabels() const {
  LabelRecords records;
  for (const SpectrumLabel* label : labels()) records.push_back(label->record());
  return records;
}

void Spectrum_Display::insertLabels(const LabelRecords& records) {
  SpectrumGraph_DisplayManager* movable = manager_.movableOverlay().get();
  QWidget* movableView = movable != nullptr ? movable->curveViewIfLoaded() : nullptr;
  for (const LabelRecord& record : records) {
    auto* label = new SpectrumLabel(this);
    label->setText(record.text);
    label->setBackgroundColor(backgroundColor());
    label->setLocation(record.location);
    label->insertInto(*this);
    // The draggable overlay stays on top of the labels.
    if (movableView != nullptr && movableView->parentWidget() == this) label->stackUnder(movableView);
  }
}

void Spectrum_Display::moveLabelsToLocations() {
  for (SpectrumLabel* label : labels()) label->moveToLocation();
}

const void* Spectrum_Display::labelCoordinateMaster() const { return viewOfSpectrum(); }

QTransform Spectrum_Display::labelDataToViewTransformation() const { return viewOfSpectrum()->dataToViewTransformation(); }

DrawContainer* Spectrum_Display::labelPlacementLayer() const { return viewOfSpectrumInfo(); }

Rect Spectrum_Display::labelDataRange() const {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return zeroRect;
  const double startX = shown->startX().value_or(0.0);
  const double yMin = shown->yMin().value_or(0.0);
  return Rect{startX, yMin, shown->endX().value_or(startX) - startX, yMaxWithContext(*shown, labelDrawingPurpose) - yMin};
}

SpectrumLabelPane Spectrum_Display::labelPaneKind() const {
  return typeid(*this) == typeid(Spectrum_Display) ? SpectrumLabelPane::spectrum : SpectrumLabelPane::other;
}

LabelDataPoint Spectrum_Display::labelDataPointOfText(std::string_view text) const {
  const auto* shown = dynamic_cast<const Spectrum*>(manager_.spectrum());
  const float t0 = shown != nullptr ? static_cast<float>(shown->startX2().value_or(0.0)) : 0.0F;
  const float t1 = shown != nullptr ? static_cast<float>(shown->endX2().value_or(0.0)) : 0.0F;
  return spectrumLabelDataPoint(text, labelPaneKind(), t0, t1);
}

void Spectrum_Display::labelsChanged() { manager_.invalidateState(); }

}  // namespace tessivane
