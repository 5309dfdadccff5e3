// Spectrum_Display - the selections: bands over m/z ranges in the selection layer, newest first,
// and the panes made from them (a spectrum pane of one range below, a data table of the selected
// points to the left).
#include <QtCore/QPointer>
#include <QtGui/QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundations/DataPoint.h"
#include "platform/core/Log.h"
#include "stored/DataPointsObject.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSingleCopies.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/graph/Data_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {

namespace Rules = SpectrumSelectionRules;

namespace {

constexpr std::string_view drawingPurpose = "drawing";
constexpr double redrawMargin = 2.0;

// The m/z extent of a band's path.
std::optional<Interval> bandExtent(const Drawable& band) {
  const auto* element = dynamic_cast<const DrawElement*>(&band);
  if (element == nullptr) return std::nullopt;
  const auto* path = std::get_if<BezierPath>(&element->graphic());
  if (path == nullptr) return std::nullopt;
  const QRectF extent = path->path.boundingRect();
  return Interval{extent.x(), extent.width()};
}

// A grid index of a location; a hidden pane's column (-1) counts as 0.
std::size_t indexOf(double coordinate) { return coordinate > 0.0 ? static_cast<std::size_t>(coordinate) : 0; }

}  // namespace

double Spectrum_Display::selectionBandHalfHeight() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? Rules::bandHalfHeight(shown->yMin().value_or(0.0), yMaxWithContext(*shown, drawingPurpose)) : 1.0;
}

std::shared_ptr<DrawElement> Spectrum_Display::selectionBand(double x1, double x2, double halfHeight) const {
  const Rect rect = Rules::bandRect(x1, x2, halfHeight);
  QPainterPath path;
  path.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
  auto band = std::make_shared<DrawElement>();
  band->setGraphic(BezierPath{.path = path});
  band->setColor(Color::named(NamedColor::selectedTextBackgroundColor));
  band->setFillBezierPath(true);
  band->setCompleteTransform(viewOfSpectrum()->dataToViewTransformation());
  return band;
}

// Redraws area (selection layer view points, grown by 2) and lets the window know.
void Spectrum_Display::selectionsChanged(const Rect& viewArea) {
  if (!isZeroRect(viewArea)) selectionView_->update(selectionView_->widgetRectFromView(insetRect(viewArea, -redrawMargin, -redrawMargin)).toAlignedRect());
  invalidateRestorableState(*this);
}

void Spectrum_Display::addSelectionFromXToX(double x1, double x2) {
  if (!std::isfinite(x1) || !std::isfinite(x2)) {
    logWarning(displaysLogCategory, "A selection of a spectrum pane over a range that is not a number was not made.");
    return;
  }
  std::shared_ptr<DrawElement> band = selectionBand(x1, x2, selectionBandHalfHeight());
  DrawContainer::Drawables bands{band};
  const DrawContainer::Drawables& former = selectionView_->drawElements();
  bands.insert(bands.end(), former.begin(), former.end());
  selectionView_->setDrawElements(std::move(bands));
  selectionsChanged(band->bounds());
}

void Spectrum_Display::setSelectionFromXToX(double x1, double x2) {
  removeAllSelections();
  addSelectionFromXToX(x1, x2);
}

void Spectrum_Display::removeAllSelections() {
  const Rect covered = selectionView_->boundsOfDrawElements();
  selectionView_->setDrawElements({});
  selectionsChanged(covered);
}

void Spectrum_Display::selectAll() {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr || !shown->startX() || !shown->endX()) return;
  std::shared_ptr<DrawElement> band = selectionBand(*shown->startX(), *shown->endX(), selectionBandHalfHeight());
  if (!manager_.drawObjects().empty())
    if (const auto* first = dynamic_cast<const DrawElement*>(manager_.drawObjects().front().get()))
      band->setCompleteTransform(first->completeTransform());
  selectionView_->setDrawElements({band});
  selectionView_->update();
  selectionsChanged(zeroRect);
}

// From the bands' paths: they hold the ranges in m/z, whatever the layer's transform is now.
std::vector<Interval> Spectrum_Display::getSelectionRanges() const {
  std::vector<Interval> ranges;
  for (const std::shared_ptr<Drawable>& band : selectionView_->drawElements())
    if (const std::optional<Interval> extent = bandExtent(*band)) ranges.push_back(*extent);
  return ranges;
}

std::vector<Rect> Spectrum_Display::selectionDataBounds() const {
  std::vector<Rect> bounds;
  for (const std::shared_ptr<Drawable>& band : selectionView_->drawElements()) {
    const auto* element = dynamic_cast<const DrawElement*>(band.get());
    const auto* path = element != nullptr ? std::get_if<BezierPath>(&element->graphic()) : nullptr;
    if (path == nullptr) continue;
    const QRectF extent = path->path.boundingRect();
    bounds.push_back(Rect{extent.x(), extent.y(), extent.width(), extent.height()});
  }
  // The layer holds the newest band first.
  std::reverse(bounds.begin(), bounds.end());
  return bounds;
}

void Spectrum_Display::createSubviewFromSelection() {
  const std::vector<Interval> ranges = getSelectionRanges();
  if (ranges.empty()) return;
  if (ranges.size() > 1) {
    auto* alert = new Alert(this);
    alert->setAlertStyle(Alert::Style::warning);
    alert->setInformativeText(QStringLiteral("There must be exactly one selection to create a subview."));
    alert->addButtonWithTitle(QStringLiteral("OK"));
    alert->beginSheetModalForWindow(window(), [](int) {});
    return;
  }
  std::shared_ptr<Spectrum_DisplayManager> made = generateSubviewFromXToX(ranges.front().location, ranges.front().end());
  if (made == nullptr) return;
  PaneGridHost* host = manager_.parentViewController();
  const Point location = viewLocationInWindow();
  const std::size_t row = !PaneGeometry::isNotFound(location) ? indexOf(location.y) + 1
                                                              : (host != nullptr ? host->visibleViews().size() : 0);
  removeAllSelections();
  if (host != nullptr) host->addViewOfViewControllerAsRowBeforeRow(made, row);
}

std::shared_ptr<Spectrum_DisplayManager> Spectrum_Display::generateSubviewFromXToX(double a, double b) {
  SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return nullptr;
  Expected<SpectrumSingle*> part = partialSpectrumFromXToX(*shown, a, b);
  if (!part) {
    logWarning(displaysLogCategory, "No pane was made of a part of a spectrum: " + part.error().message());
    return nullptr;
  }
  auto made = makeManager<Spectrum_DisplayManager>(manager_.environment(), manager_.nibName(), *part);
  made->setParentViewController(manager_.parentViewController());
  return made;
}

void Spectrum_Display::createDataDisplayFromSelection() {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return;
  std::vector<std::shared_ptr<DataPoint>> points;
  for (const Interval& range : getSelectionRanges())
    for (const DataPoint& point : dataPointsBetweenXAndX(*shown, range.location, range.end()))
      points.push_back(std::make_shared<DataPoint>(point));
  auto table =
      makeManager<Data_DisplayManager>(manager_.environment(), std::make_shared<DataPointsObject>(std::move(points)));
  PaneGridHost* host = manager_.parentViewController();
  table->setParentViewController(host);
  if (host == nullptr) return;
  const Point location = viewLocationInWindow();
  const bool located = !PaneGeometry::isNotFound(location);
  host->addViewOfViewControllerAsColumnBeforeColumnInRow(table, located ? indexOf(location.x) : 0, located ? indexOf(location.y) : 0);
}

}  // namespace tessivane
