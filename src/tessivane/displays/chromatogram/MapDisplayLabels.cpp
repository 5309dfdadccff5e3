// Map_Display - the movable labels: fixed labels of the selected peaks and movable text labels,
// kept as MapLabel children of the pane and placed over the info layer by the map's coordinates.
#include <string>
#include <variant>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/settings/UserDefaults.h"
#include "platform/text/NumberFormatter.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatographicDataPoint.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/graph/MapLabel.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"

namespace tessivane {
namespace {

// At least one integer digit, at most two fraction digits.
std::string formattedTime(float time) {
  NumberFormatter formatter;
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(2);
  return formatter.stringFromNumber(time);
}

std::string mapPeakLabelText(const ChromatographicDataPoint& peak) {
  std::string text = "(" + ProcessDelegateProtocol::standardXValueFormatter().stringFromNumber(static_cast<float>(peak.xValue()));
  if (UserDefaults::standard().boolForKey("ManualYLabeling"))
    text += "; " + ProcessDelegateProtocol::standardYValueFormatter().stringFromNumber(static_cast<float>(peak.yValue()));
  return text + "; " + formattedTime(static_cast<float>(peak.timeValue())) + ")";
}

// The data rectangle of a selection area; the empty rectangle at 0 for one without a path.
Rect dataRectOfArea(const Drawable& area) {
  const auto* primitive = dynamic_cast<const DrawPrimitive*>(&area);
  const auto* path = primitive != nullptr ? std::get_if<BezierPath>(&primitive->graphic()) : nullptr;
  if (path == nullptr) return zeroRect;
  const QRectF bounds = path->path.boundingRect();
  return Rect{bounds.x(), bounds.y(), bounds.width(), bounds.height()};
}

}  // namespace

void Map_Display::labelSelectedPeaks() {
  if (selectionView_->drawElements().empty()) return;
  Chromatogram* run = manager_.chromatogram();
  LabelRecords made;
  for (const std::shared_ptr<Drawable>& area : selectionView_->drawElements()) {
    if (run == nullptr) break;
    const Rect data = dataRectOfArea(*area);
    const ChromatographicDataPoint peak = intensityMaxfromXToXBetweenTimeAndTime(*run, data.x, data.maxX(), data.y, data.maxY());
    if (peak.xValue() == 0.0 && peak.yValue() == 0.0 && peak.timeValue() == 0.0) continue;
    made.push_back(LabelRecord{Point{peak.xValue(), peak.timeValue()}, MapLabel::labelText(mapPeakLabelText(peak)), false});
  }
  insertLabels(made);
  manager_.invalidateState();
  removeAllSelections();
}

void Map_Display::addTextLabel(const std::string& text, double mz) {
  if (text.empty()) return;
  const Rect shown = manager_.displayedDataBounds();
  insertLabels({LabelRecord{Point{mz, shown.y + 0.75 * shown.height}, MapLabel::labelText(text), true}});
  manager_.invalidateState();
}

void Map_Display::removeAllLabels() {
  const std::vector<MapLabel*> present = labels();
  if (present.empty()) return;
  for (MapLabel* label : present) {
    label->hide();
    label->deleteLater();
    label->setParent(nullptr);
  }
  manager_.invalidateState();
}

std::vector<MapLabel*> Map_Display::labels() const {
  std::vector<MapLabel*> found;
  for (QObject* child : children())
    if (auto* label = dynamic_cast<MapLabel*>(child)) found.push_back(label);
  return found;
}

LabelRecords Map_Display::collectLabels() const {
  LabelRecords records;
  for (const MapLabel* label : labels()) records.push_back(label->record());
  return records;
}

void Map_Display::insertLabels(const LabelRecords& records) {
  for (const LabelRecord& record : records) {
    auto* label = new MapLabel(this);
    label->setMobile(record.mobile);
    label->setText(record.text);
    label->setLocation(record.location);
    label->insertInto(*this);
  }
  // The gestures' feedback stays over the labels.
  if (frontView_ != nullptr) frontView_->raise();
}

void Map_Display::moveLabelsToLocations() {
  for (MapLabel* label : labels()) label->moveToLocation();
}

const void* Map_Display::labelCoordinateMaster() const { return mapView_.data(); }

QTransform Map_Display::labelDataToViewTransformation() const {
  return mapView_ != nullptr ? mapView_->dataToViewTransformation() : QTransform();
}

Rect Map_Display::labelDataRange() const { return manager_.displayedDataBounds(); }

LabelDataPoint Map_Display::labelDataPointOfText(std::string_view text) const { return mapLabelDataPoint(text); }

void Map_Display::labelsChanged() { manager_.invalidateState(); }

}  // namespace tessivane
