/*
 * Keeps a spectrum pane's selections as drawn bands in its selection layer; there is no separate
 * list, so counting, reading ranges and saving all go through the layer's elements. Each band's
 * path is in data coordinates and a transform places it in the view, which lets ranges be read
 * back from the path. New bands go to the front, and the readers rely on that order. Most changes
 * end in selectionsChanged, which repaints and reports the changed state. Subviews and data tables
 * are built from the ranges and handed to the pane's grid host.
 */
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"

#include <QtCore/QPointer>
#include <QtGui/QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "foundations/DataPoint.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "stored/DataPointsObject.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSingleCopies.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/rules/GestureTiming.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/graph/Data_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDragGesture.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {

namespace Rules = SpectrumSelectionRules;

namespace {

constexpr std::string_view drawingPurpose = "drawing";
constexpr double redrawMargin = 2.0;

// The m/z extent of a band's path.
std::optional<Interval> bandExtent(const Drawable& band) {
  // A drawable that is not an element with a path has no extent, and the caller passes over it.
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

SpectrumDisplaySelections::SpectrumDisplaySelections(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DrawContainer& layer)
    : pane_(pane), manager_(manager), layer_(layer) {}

// The height is taken from the spectrum shown when a band is made; bands already in the layer keep
// theirs. A missing minimum counts as 0, and without a spectrum the half height is 1.
double SpectrumDisplaySelections::selectionBandHalfHeight() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? Rules::bandHalfHeight(shown->yMin().value_or(0.0), yMaxWithContext(*shown, drawingPurpose)) : 1.0;
}

std::shared_ptr<DrawElement> SpectrumDisplaySelections::selectionBand(double x1, double x2, double halfHeight) const {
  const Rect rect = Rules::bandRect(x1, x2, halfHeight);
  QPainterPath path;
  path.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
  auto band = std::make_shared<DrawElement>();
  band->setGraphic(BezierPath{.path = path});
  band->setColor(Color::named(NamedColor::selectedTextBackgroundColor));
  band->setFillBezierPath(true);
  // The path stays in m/z and intensity; the graph view's transform puts the band over the curve.
  band->setCompleteTransform(manager_.graphView()->dataToViewTransformation());
  return band;
}

// A zero rectangle means there is nothing to repaint, but the state change is still reported. The
// negative inset enlarges the area: x 10 with width 10 becomes x 8 with width 14, which
// toAlignedRect then rounds outward to whole pixels.
void SpectrumDisplaySelections::selectionsChanged(const Rect& viewArea) {
  if (!isZeroRect(viewArea)) layer_.update(layer_.widgetRectFromView(insetRect(viewArea, -redrawMargin, -redrawMargin)).toAlignedRect());
  pane_.restorableStateChanged();
}

void SpectrumDisplaySelections::addSelectionFromXToX(double x1, double x2) {
  // An infinite or NaN bound is refused before it can get into a path, where getSelectionRanges
  // would hand it on as a range.
  if (!std::isfinite(x1) || !std::isfinite(x2)) {
    logWarning(displaysLogCategory, "A selection of a spectrum pane over a range that is not a number was not made.");
    return;
  }
  std::shared_ptr<DrawElement> band = selectionBand(x1, x2, selectionBandHalfHeight());
  DrawContainer::Drawables bands{band};
  // This refers to the layer's own list, so its elements are copied behind the new band before
  // setDrawElements replaces that list.
  const DrawContainer::Drawables& former = layer_.drawElements();
  bands.insert(bands.end(), former.begin(), former.end());
  layer_.setDrawElements(std::move(bands));
  selectionsChanged(band->bounds());
}

void SpectrumDisplaySelections::setSelectionFromXToX(double x1, double x2) {
  removeAllSelections();
  addSelectionFromXToX(x1, x2);
}

void SpectrumDisplaySelections::removeAllSelections() {
  // The covered area has to be read before the layer is emptied; afterwards there would be no
  // bounds left to repaint.
  const Rect covered = layer_.boundsOfDrawElements();
  layer_.setDrawElements({});
  selectionsChanged(covered);
}

// A drag of more than 0.3 s makes a band (with Shift one more); a press held as long without a drag
// clears them; anything quicker leaves them. The band is repainted over its old and new area grown
// by 2.
std::unique_ptr<Gesture> SpectrumDisplaySelections::selectionDrag(const GestureEvent& press, DragEnded ended) {
  // Both handlers share this state through a shared pointer, since they run after this method has
  // returned. former is what the layer held at the press, remaining the bands that stay beside the
  // dragged one, anchor the press in layer view points, feedback the area painted last, and range
  // stays empty until the first move.
  struct Drag {
    DrawContainer::Drawables former;
    DrawContainer::Drawables remaining;
    Point anchor;
    double halfHeight = 1.0;
    Rect feedback;
    std::optional<Interval> range;
  };
  auto drag = std::make_shared<Drag>();
  // The copy must be made before the bands are removed below, because a quick click puts it back.
  drag->former = layer_.drawElements();
  drag->anchor = pane_.layers().viewPointIn(layer_, press.position);
  drag->halfHeight = selectionBandHalfHeight();
  if (press.modifiers.shift)
    drag->remaining = drag->former;
  else
    removeAllSelections();

  // The handlers capture this, which the pane owns, so each of them checks the pane before
  // touching a member.
  QPointer<Spectrum_Display> pane(&pane_);
  const double pressTime = press.time;
  SpectrumDragGesture::Handlers handlers;
  handlers.moved = [this, pane, drag](const GestureEvent& event) {
    if (pane == nullptr) return;
    const Point at = pane_.layers().viewPointIn(layer_, event.position);
    // The minimum and the absolute width let a drag run to the left as well: from 120 to 80 the
    // band starts at 80 and is 40 wide. It covers the layer's full height, whatever the pointer's
    // y.
    const Rect band{std::min(drag->anchor.x, at.x), 0.0, std::abs(at.x - drag->anchor.x), layer_.viewBounds().height};
    const Rect inData = transformOriginAndSize(layer_.viewToDataTransformation(), band);
    const Interval range{inData.x, inData.width};
    drag->range = range;
    // The dragged band is built anew on each move and put before remaining, which never contains
    // it, so one drag leaves one band and not one for each move.
    DrawContainer::Drawables bands{selectionBand(range.location, range.end(), drag->halfHeight)};
    bands.insert(bands.end(), drag->remaining.begin(), drag->remaining.end());
    layer_.setDrawElements(std::move(bands));
    // When the band shrinks, the strip it gave up must be repainted too, hence the union with the
    // previous area.
    const Rect dirty = unionRect(drag->feedback, band);
    layer_.update(layer_.widgetRectFromView(insetRect(dirty, -redrawMargin, -redrawMargin)).toAlignedRect());
    drag->feedback = insetRect(band, -redrawMargin, -redrawMargin);
  };
  handlers.released = [this, pane, drag, pressTime, ended](const GestureEvent& event) {
    if (pane == nullptr) return;
    const bool click = isClickDuration(pressTime, event.time);
    if (click) {
      // A click undoes the clearing done at the press, and any band drawn by a small movement. A
      // longer press without movement restores nothing, so without Shift the layer stays empty.
      layer_.setDrawElements(drag->former);
      layer_.update();
    }
    // The moves have already repainted their areas but reported no change of state; the zero
    // rectangle makes up for that without another repaint.
    selectionsChanged(zeroRect);
    if (!click && drag->range) ended(drag->range->location, drag->range->end());
  };
  return std::make_unique<SpectrumDragGesture>(std::move(handlers));
}

// This counts whatever the layer holds, including an element without a path, which
// getSelectionRanges leaves out.
std::size_t SpectrumDisplaySelections::count() const { return layer_.drawElements().size(); }

void SpectrumDisplaySelections::selectAll() {
  const SpectrumSingle* shown = manager_.spectrum();
  // The band needs both ends of the spectrum; if either is missing, the present selections stay as
  // they are.
  if (shown == nullptr || !shown->startX() || !shown->endX()) return;
  std::shared_ptr<DrawElement> band = selectionBand(*shown->startX(), *shown->endX(), selectionBandHalfHeight());
  // If the manager has drawn something, the band takes over the transform of the first drawn
  // element, so that it lines up with it; otherwise the graph view's transform from selectionBand
  // stays.
  if (!manager_.drawObjects().empty())
    if (const auto* first = dynamic_cast<const DrawElement*>(manager_.drawObjects().front().get()))
      band->setCompleteTransform(first->completeTransform());
  // The whole list is replaced, so exactly one selection is left, however many there were.
  layer_.setDrawElements({band});
  layer_.update();
  selectionsChanged(zeroRect);
}

// From the bands' paths: they hold the ranges in m/z, whatever the layer's transform is now.
std::vector<Interval> SpectrumDisplaySelections::getSelectionRanges() const {
  std::vector<Interval> ranges;
  for (const std::shared_ptr<Drawable>& band : layer_.drawElements())
    if (const std::optional<Interval> extent = bandExtent(*band)) ranges.push_back(*extent);
  return ranges;
}

std::vector<Rect> SpectrumDisplaySelections::selectionDataBounds() const {
  std::vector<Rect> bounds;
  for (const std::shared_ptr<Drawable>& band : layer_.drawElements()) {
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

void SpectrumDisplaySelections::createSubviewFromSelection() {
  const std::vector<Interval> ranges = getSelectionRanges();
  if (ranges.empty()) return;
  if (ranges.size() > 1) {
    auto* alert = new Alert(&pane_);
    alert->setAlertStyle(Alert::Style::warning);
    alert->setInformativeText(QStringLiteral("There must be exactly one selection to create a subview."));
    alert->addButtonWithTitle(QStringLiteral("OK"));
    alert->beginSheetModalForWindow(pane_.window(), [](int) {});
    return;
  }
  // The new manager is made while the selection still exists, so a failure leaves the selection in
  // place for another try.
  std::shared_ptr<Spectrum_DisplayManager> made = generateSubviewFromXToX(ranges.front().location, ranges.front().end());
  if (made == nullptr) return;
  PaneGridHost* host = manager_.parentViewController();
  const Point location = pane_.viewLocationInWindow();
  // A pane in grid row 2 gets its subview at row 3. If the pane has no place in the grid, the
  // number of visible views serves as the row, or 0 without a host.
  const std::size_t row = !PaneGeometry::isNotFound(location) ? indexOf(location.y) + 1
                                                              : (host != nullptr ? host->visibleViews().size() : 0);
  removeAllSelections();
  if (host != nullptr) host->addViewOfViewControllerAsRowBeforeRow(made, row);
}

std::shared_ptr<Spectrum_DisplayManager> SpectrumDisplaySelections::generateSubviewFromXToX(double a, double b) {
  SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return nullptr;
  // A failure arrives as an Expected without a value; it is logged and becomes nullptr, which
  // callers must check.
  Expected<SpectrumSingle*> part = partialSpectrumFromXToX(*shown, a, b);
  if (!part) {
    logWarning(displaysLogCategory, "No pane was made of a part of a spectrum: " + part.error().message());
    return nullptr;
  }
  auto made = makeManager<Spectrum_DisplayManager>(manager_.environment(), manager_.nibName(), *part);
  // The new manager gets the same host as this pane but is not yet in the grid; placing it is left
  // to the caller.
  made->setParentViewController(manager_.parentViewController());
  return made;
}

void SpectrumDisplaySelections::createDataDisplayFromSelection() {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return;
  std::vector<std::shared_ptr<DataPoint>> points;
  // Each range is queried on its own, so a point inside two overlapping selections appears twice
  // in the table. Without a selection the table is made all the same, with no points.
  for (const Interval& range : getSelectionRanges())
    for (const DataPoint& point : dataPointsBetweenXAndX(*shown, range.location, range.end()))
      points.push_back(std::make_shared<DataPoint>(point));
  auto table =
      makeManager<Data_DisplayManager>(manager_.environment(), std::make_shared<DataPointsObject>(std::move(points)));
  PaneGridHost* host = manager_.parentViewController();
  table->setParentViewController(host);
  if (host == nullptr) return;
  const Point location = pane_.viewLocationInWindow();
  const bool located = !PaneGeometry::isNotFound(location);
  // Inserting before the pane's own column puts the table to its left: from column 2 in row 1, the
  // table goes in at column 2 and the pane comes after it. A pane that is not located uses column
  // 0 and row 0.
  host->addViewOfViewControllerAsColumnBeforeColumnInRow(table, located ? indexOf(location.x) : 0, located ? indexOf(location.y) : 0);
}

// ---- Restorable state

Value::Dictionary SpectrumDisplaySelections::encodeRestorableState() const {
  ArchiveValue::Array selections;
  // The elements are archived in the layer's order, so restoring them keeps the newest first.
  for (const std::shared_ptr<Drawable>& selection : layer_.drawElements()) selections.emplace_back(selection);
  return Value::Dictionary{
      {std::string(selectionViewDrawElementsKey), Value(KeyedArchiver::archivedData(ArchiveValue(std::move(selections))))}};
}

void SpectrumDisplaySelections::restoreState(const Value::Dictionary& state) {
  const auto entry = state.find(std::string(selectionViewDrawElementsKey));
  // A state without this entry is no error, and the present selections stay.
  if (entry == state.end()) return;
  const auto refuse = [](const std::string& why) {
    logWarning(displaysLogCategory, "The selections of a spectrum pane were not restored: " + why);
  };
  const Data* bytes = entry->second.dataValue();
  if (bytes == nullptr) return refuse("the saved state holds no archive of them.");
  // The names listed are the drawing types that the archive of selections is read with; a new kind
  // of drawable in the layer would need its name here as well.
  Expected<ArchiveValue> list = KeyedUnarchiver::unarchivedValue(
      *bytes, {DrawPrimitive::typeName, DrawElement::typeName, MutableDrawElementSet::typeName});
  if (!list) return refuse(list.error().message());
  const ArchiveValue::Array* elements = list->arrayValue();
  if (elements == nullptr) return refuse("the saved state holds no list.");
  DrawContainer::Drawables selections;
  for (const ArchiveValue& element : *elements) {
    std::shared_ptr<Drawable> selection = element.objectAs<Drawable>();
    // One unsuitable element refuses the whole list. As the layer is set only after the loop, a
    // refusal leaves its selections untouched instead of half replaced.
    if (selection == nullptr) return refuse("the list holds something that is no drawing.");
    selections.push_back(std::move(selection));
  }
  layer_.setDrawElements(std::move(selections));
}

}  // namespace tessivane
