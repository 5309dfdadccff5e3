/*
 * Puts labels on a map pane and answers the base class's questions about where they lie. Selected
 * areas or a given text become label records, and insertLabels turns these into labels on the
 * pane, so both routes share one way of building them. Record locations are data coordinates, m/z
 * across and time up, and the transformation answered here carries them to the view.
 */
#include "tessivane/displays/chromatogram/MapDisplayLabels.h"

#include <string>
#include <variant>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/settings/UserDefaults.h"
#include "platform/text/NumberFormatter.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatographicDataPoint.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "tessivane/displays/chromatogram/MapDisplaySelections.h"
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
  // Values are narrowed to float for the text alone; the label's location keeps the doubles. The
  // intensity, when wanted, stands between m/z and time.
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
  // The bounding box stands for the area, so a path that is not a rectangle is searched out to the
  // corners of its box.
  const QRectF bounds = path->path.boundingRect();
  return Rect{bounds.x(), bounds.y(), bounds.width(), bounds.height()};
}

}  // namespace

MapDisplayLabels::MapDisplayLabels(Map_Display& pane, Map_DisplayManager& manager) : PaneLabels(pane, manager), pane_(pane), manager_(manager) {}

void MapDisplayLabels::labelSelectedPeaks() {
  DrawContainer* selection = pane_.viewOfMapSelection();
  if (selection->drawElements().empty()) return;
  Chromatogram* run = manager_.chromatogram();
  LabelRecords made;
  for (const std::shared_ptr<Drawable>& area : selection->drawElements()) {
    if (run == nullptr) break;
    const Rect data = dataRectOfArea(*area);
    const ChromatographicDataPoint peak = intensityMaxfromXToXBetweenTimeAndTime(*run, data.x, data.maxX(), data.y, data.maxY());
    // Three zeros mean that the query found no point. A point with just one value other than 0
    // still gets its label.
    if (peak.xValue() == 0.0 && peak.yValue() == 0.0 && peak.timeValue() == 0.0) continue;
    made.push_back(LabelRecord{Point{peak.xValue(), peak.timeValue()}, MapLabel::labelText(mapPeakLabelText(peak)), false});
  }
  insertLabels(made);
  manager_.invalidateState();
  // The areas are removed last because the loop above reads them. This also happens when no area
  // had a peak or there is no run.
  pane_.selections().removeAllSelections();
}

void MapDisplayLabels::addTextLabel(const std::string& text, double mz) {
  if (text.empty()) return;
  const Rect shown = manager_.displayedDataBounds();
  // With times from 10 to 50 on show, y is 10 and the height 40, so the label stands at 10 + 0.75
  // * 40 = 40.
  insertLabels({LabelRecord{Point{mz, shown.y + 0.75 * shown.height}, MapLabel::labelText(text), true}});
  manager_.invalidateState();
}

void MapDisplayLabels::insertLabels(const LabelRecords& records) {
  for (const LabelRecord& record : records) {
    // The pane is the parent and so owns the label. Mobility, text and location are set before
    // insertion, so the label is complete when it is placed.
    auto* label = new MapLabel(&pane_);
    label->setMobile(record.mobile);
    label->setText(record.text);
    label->setLocation(record.location);
    label->insertInto(*this, pane_);
  }
  // The gestures' feedback stays over the labels.
  if (DrawContainer* front = pane_.viewOfFrontSelection()) front->raise();
}

const void* MapDisplayLabels::labelCoordinateMaster() const { return pane_.viewOfMap(); }

QTransform MapDisplayLabels::labelDataToViewTransformation() const {
  const MapView* map = pane_.viewOfMap();
  return map != nullptr ? map->dataToViewTransformation() : QTransform();
}

Rect MapDisplayLabels::labelDataRange() const { return manager_.displayedDataBounds(); }

DrawContainer* MapDisplayLabels::labelPlacementLayer() const { return pane_.viewOfMapInfo(); }

LabelDataPoint MapDisplayLabels::labelDataPointOfText(std::string_view text) const { return mapLabelDataPoint(text); }

}  // namespace tessivane
