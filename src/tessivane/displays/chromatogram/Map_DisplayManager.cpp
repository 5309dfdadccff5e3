/*
 * Draws a map pane over a range of m/z and time, and keeps its axes, its marker layer and the maps
 * linked to it in step with that range. Drawing starts in drawMapFromXToXFromYToY. A changed range
 * arrives in setDisplayedDataBounds, which draws the linked maps, and these may call back through
 * the same link until the ranges agree. The shift between two linked maps lives in the link
 * itself, so both ends read the same value. Labels read from an archive wait in storedLabels_
 * until a pane exists, and saving takes them from whichever of the two holds them.
 */
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"

#include <memory>

#include "platform/archive/BoxedRecord.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/RecordPacking.h"
#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapDisplayLabels.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/rules/LinkedMapBounds.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/rules/LabelSetTransformer.h"
#include "tessivane/ui/TimerDelayedTaskScheduler.h"

namespace tessivane {

namespace {

// The record name inside this encoding is what coordinateShiftOfLink compares with. A shift
// written under another name would be read back as no shift.
constexpr std::string_view pointTypeEncoding = "{CGPoint=dd}";

// Returns a pointer into the manager's own link table, or null when it has no entry for this kind.
// A caller that may cause the table to change has to copy the list first.
const LinkList* mapMapLinks(const DisplayPane_DisplayManager& manager) {
  const auto found = manager.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::MapMap)));
  return found == manager.viewLinks().end() ? nullptr : &found->second;
}

// An archive without the key yields a fresh axis of the given type, so it still decodes. A key
// that is present but cannot be decoded passes its error on to the caller.
Expected<std::shared_ptr<Axis_DisplayManager>> decodeAxis(KeyedUnarchiver& unarchiver, std::string_view key,
                                                          std::uint64_t type) {
  if (!unarchiver.containsValueForKey(key)) return std::make_shared<Axis_DisplayManager>(type);
  return unarchiver.decodeObject<Axis_DisplayManager>(key, AllowedTypes{Axis_DisplayManager::typeName});
}

}  // namespace

Map_DisplayManager::Map_DisplayManager(std::string nibName, Chromatogram* chromatogram)
    : MapView_DisplayManager(std::move(nibName), chromatogram),
      xAxis_(std::make_shared<Axis_DisplayManager>(Axis_DisplayManager::xAxis)),
      yAxis_(std::make_shared<Axis_DisplayManager>(Axis_DisplayManager::yAxis)),
      info_(std::make_unique<MapInfo_DisplayManager>(*this)) {
  attachAxes();
  // Comes after attachAxes, so nothing done while setting up leaves a new pane marked as changed.
  setHasChanges(false);
}

// The axes are shared and can outlive this manager, so their pointers back to it are cleared here.
Map_DisplayManager::~Map_DisplayManager() {
  xAxis_->setMainDisplayManager(nullptr);
  yAxis_->setMainDisplayManager(nullptr);
}

// Runs for the axes made by the constructor and again for those read by decodeState, so a decoded
// axis gets the fixed label texts whatever its archive held.
void Map_DisplayManager::attachAxes() {
  xAxis_->setMainDisplayManager(this);
  yAxis_->setMainDisplayManager(this);
  xAxis_->setAxisLabel(massToChargeAxisLabel);
  yAxis_->setAxisLabel(timeAxisLabel);
}

DelayedTaskScheduler& Map_DisplayManager::delayedTaskScheduler() {
  if (DelayedTaskScheduler* lent = environment().delayedTasks) return *lent;
  // Kept in a member because makeView hands the pane a reference: later calls return the same
  // scheduler instead of making another.
  if (ownScheduler_ == nullptr) ownScheduler_ = std::make_unique<TimerDelayedTaskScheduler>();
  return *ownScheduler_;
}

// The flag for the pane controls is consulted once, while the pane is made; its setter alone does
// not alter a pane that already exists.
DisplayPane* Map_DisplayManager::makeView() {
  auto* pane = new Map_Display(*this, delayedTaskScheduler());
  // A map inside another pane (the alignment pane) leaves the pane controls to that pane.
  if (!viewHasPaneControllers_) pane->paneControls().remove();
  return pane;
}

// A run "A" whose group "B" has references, with the added text " (left)", gives "A, B (left)".
// The added text is joined without a separator, so it must bring its own. Without a run the title
// is empty and the added text is left out too.
std::string Map_DisplayManager::titleOfContent() const {
  Chromatogram* run = chromatogram();
  if (run == nullptr) return {};
  std::string title = run->chromatogramName().value_or(std::string());
  MolecularReferenceGroup* group = run->molecularReferenceGroup();
  if (group != nullptr && group->numberOfReferences() > 0) {
    if (!title.empty()) title += ", ";
    title += group->name().value_or(std::string());
  }
  return title + titleAddedText_;
}

void Map_DisplayManager::drawMapFromXToXFromYToY(double x0, double x1, double y0, double y1) {
  Chromatogram* run = chromatogram();
  if (run == nullptr || firstSpectrum(*run) == nullptr) return;
  MapView_DisplayManager::drawMapFromXToXFromYToY(x0, x1, y0, y1);
  auto* pane = dynamic_cast<Map_Display*>(viewIfLoaded());
  // The axes are drawn for the new range once their views show it: ticks and titles lie at data
  // coordinates, and labels are measured against the view's scale.
  if (pane != nullptr) pane->layoutMapPane();
  // The sizes are remembered before the axes are drawn, because drawing can change the labels and
  // the test below needs the old values. The second layout happens at most once per call; it is
  // not repeated until the sizes settle.
  const Size xLabels = xAxis_->maxLabelSize();
  const Size yLabels = yAxis_->maxLabelSize();
  xAxis_->drawAxis();
  yAxis_->drawAxis();
  // Labels of another size need axis bands of another size.
  if (pane != nullptr && (xAxis_->maxLabelSize() != xLabels || yAxis_->maxLabelSize() != yLabels)) pane->layoutMapPane();
  // Comes last, so the markers are placed after a second layout as well.
  info_->drawInfoLabels();
}

// Reads the two numbers in the order in which setCoordinateShiftOfLink wrote them, x and then y. A
// missing entry, another record type or too few bytes all count as no shift.
std::optional<Point> Map_DisplayManager::coordinateShiftOfLink(const Link& link) {
  const auto found = link.contextInfo().find(targetCoordinateShiftKey);
  if (found == link.contextInfo().end()) return std::nullopt;
  const BoxedRecord* record = found->second.recordValue();
  if (record == nullptr || recordTypeName(record->typeEncoding) != "CGPoint") return std::nullopt;
  RecordReader reader(record->bytes);
  Expected<double> x = reader.readFloat64();
  Expected<double> y = reader.readFloat64();
  if (!x || !y) return std::nullopt;
  const Point shift{*x, *y};
  if (!isUsableCoordinateShift(shift)) {
    logWarning(displaysLogCategory, "A map link's coordinate shift is not a finite point; the maps follow unshifted");
    return std::nullopt;
  }
  return shift;
}

// Replaces a shift the link already carries. Finiteness is tested on reading, not here.
void Map_DisplayManager::setCoordinateShiftOfLink(Link& link, Point shift) {
  Data bytes;
  appendFloat64(bytes, shift.x);
  appendFloat64(bytes, shift.y);
  link.contextInfo()[std::string(targetCoordinateShiftKey)] = BoxedRecord{std::string(pointTypeEncoding), bytes};
}

void Map_DisplayManager::setDisplayedDataBounds(const Rect& bounds) {
  // This exact comparison also stops the round trip between linked maps: a map that is handed the
  // range it already shows goes no further.
  if (bounds == displayedDataBounds()) return;
  // Must come before the links are followed, so that a linked map coming back here is compared
  // with the new range and not the old one.
  showDisplayedDataBounds(bounds);
  const LinkList* links = mapMapLinks(*this);
  if (links == nullptr) return;
  // Drawing a linked map comes back here through the same link: work on a copy of the list.
  const LinkList current = *links;
  // The copied list shares ownership of the links, so each stays alive through the loop even if a
  // redraw removes it from the manager.
  for (const std::shared_ptr<Link>& link : current) {
    // This map can be at either end of the link. Which end it is decides the direction of the
    // shift: with a shift of 2 in m/z, a source showing 400 to 500 goes with a target showing 398
    // to 498.
    const bool thisIsTarget = link->targetOfLinkManager() == this;
    DisplayPane_DisplayManager* otherEnd = thisIsTarget ? link->sourceOfLinkManager() : link->targetOfLinkManager();
    auto* other = dynamic_cast<MapView_DisplayManager*>(otherEnd);
    const LinkedMapEnd end{.changedMapIsTarget = thisIsTarget,
                           .shift = usableCoordinateShift(coordinateShiftOfLink(*link)),
                           .otherBounds = other != nullptr ? other->displayedDataBounds() : zeroRect};
    const std::optional<Rect> redraw = linkedMapRedrawBounds(bounds, end);
    // Skips a map that already shows its counterpart, and an end that is absent or is not a map,
    // for which the zero rectangle was only a filler.
    if (!redraw || other == nullptr) continue;
    other->testMapDataStackForDataRect(*redraw);
    other->drawMapFromXToXFromYToY(redraw->x, redraw->maxX(), redraw->y, redraw->maxY());
  }
}

// Only computes a range and draws nothing. The first link that leads to linkedMap decides; further
// links to the same map are not looked at.
Rect Map_DisplayManager::desiredDataBoundsAccordingToLinkedMap(const MapView_DisplayManager* linkedMap,
                                                               const Rect& dataRange) const {
  const Rect own = displayedDataBounds();
  const LinkList* links = mapMapLinks(*this);
  if (linkedMap == nullptr || links == nullptr) return own;
  for (const std::shared_ptr<Link>& link : *links) {
    const bool thisIsTarget = link->targetOfLinkManager() == this;
    const DisplayPane_DisplayManager* otherEnd =
        thisIsTarget ? link->sourceOfLinkManager() : link->targetOfLinkManager();
    if (otherEnd != linkedMap) continue;
    return desiredBoundsFollowingLinkedMap(dataRange, linkedMap->displayedDataBounds(),
                                           usableCoordinateShift(coordinateShiftOfLink(*link)), thisIsTarget);
  }
  return own;
}

LabelRecords Map_DisplayManager::labelRecords() const {
  if (const auto* pane = dynamic_cast<const Map_Display*>(viewIfLoaded())) return pane->labels().collectLabels();
  return storedLabels_;
}

void Map_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  MapView_DisplayManager::encodeState(archiver);
  archiver.encodeObject(xAxisDisplayManagerKey, *xAxis_);
  archiver.encodeObject(yAxisDisplayManagerKey, *yAxis_);
  archiver.encodeBool(viewHasPaneControllersKey, viewHasPaneControllers_);
  // An empty list writes no entry. Going through labelRecords also saves the labels of a pane that
  // was never loaded.
  if (const LabelRecords labels = labelRecords(); !labels.empty()) archiver.encodeValue(mapLabelsKey, archiveValueOfLabels(labels));
}

// This class's values are all read into locals before any member is replaced, so an error return
// leaves its axes, flag and labels as they were.
Expected<void> Map_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = MapView_DisplayManager::decodeState(unarchiver); !base) return base;
  Expected<std::shared_ptr<Axis_DisplayManager>> xAxis =
      decodeAxis(unarchiver, xAxisDisplayManagerKey, Axis_DisplayManager::xAxis);
  if (!xAxis) return unexpected(xAxis.error());
  Expected<std::shared_ptr<Axis_DisplayManager>> yAxis =
      decodeAxis(unarchiver, yAxisDisplayManagerKey, Axis_DisplayManager::yAxis);
  if (!yAxis) return unexpected(yAxis.error());
  // Archives without the key keep the pane controls.
  bool keepsControls = true;
  if (unarchiver.containsValueForKey(viewHasPaneControllersKey)) {
    Expected<bool> decoded = unarchiver.decodeBool(viewHasPaneControllersKey);
    if (!decoded) return unexpected(decoded.error());
    keepsControls = *decoded;
  }
  LabelRecords labels =
      decodeLabels(unarchiver, mapLabelsKey, mapLabelDataKey, LabelSetTransformer::mapLabelTransformerName);
  // The old axes may still be held elsewhere, so they are detached before they are replaced.
  xAxis_->setMainDisplayManager(nullptr);
  yAxis_->setMainDisplayManager(nullptr);
  xAxis_ = std::move(*xAxis);
  yAxis_ = std::move(*yAxis);
  attachAxes();
  viewHasPaneControllers_ = keepsControls;
  storedLabels_ = std::move(labels);
  setHasChanges(false);
  return {};
}

}  // namespace tessivane
