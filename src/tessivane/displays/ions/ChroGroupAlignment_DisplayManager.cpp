// ChroGroupAlignment_DisplayManager - the alignment, its two maps, the anchor pairs and the shift.
#include "tessivane/displays/ions/ChroGroupAlignment_DisplayManager.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QPainterPath>
#include <QtWidgets/QSplitter>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/groups/GroupDisplayServices.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/ions/ChroGroupAlignment_Display.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DrawPrimitive.h"

namespace tessivane {
namespace {

// A missing end is written as an empty value rather than left out, so a half pair keeps both of
// its keys. An end at x 3.5 and y 120 becomes the array 3.5, 120, and anchorEndOfArchiveValue
// reads the same order back.
ArchiveValue archiveValueOfAnchorEnd(const std::optional<Point>& point) {
  if (!point) return ArchiveValue();
  return ArchiveValue(ArchiveValue::Array{ArchiveValue(point->x), ArchiveValue(point->y)});
}

// Accepts only an array of exactly two values that both read as numbers. Anything else, a null
// pointer included, counts as a missing end, so one unreadable end leaves a half pair and does not
// stop the restoring of the pane.
std::optional<Point> anchorEndOfArchiveValue(const ArchiveValue* value) {
  const ArchiveValue::Array* pair = value != nullptr ? value->arrayValue() : nullptr;
  if (pair == nullptr || pair->size() != 2) return std::nullopt;
  const std::optional<double> x = (*pair)[0].doubleValue();
  const std::optional<double> y = (*pair)[1].doubleValue();
  if (!x || !y) return std::nullopt;
  return Point{*x, *y};
}

// The result points into the dictionary and is good only while that dictionary lives unchanged. An
// absent key gives nullptr, which anchorEndOfArchiveValue takes as a missing end.
const ArchiveValue* anchorPairEntry(const ArchiveValue::Dictionary& dictionary, std::string_view key) {
  const auto found = dictionary.find(key);
  return found != dictionary.end() ? &found->second : nullptr;
}

// An absent key, bytes that do not decode, a pane of another kind and a map that could not be
// restored all end as nullptr. decodeState carries on without the map, and setAlignment can then
// make a new one from the alignment's run.
std::shared_ptr<Map_DisplayManager> decodeAlignmentMap(const PaneEnvironment& environment, KeyedUnarchiver& unarchiver,
                                                       std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return nullptr;
  Expected<Data> bytes = unarchiver.decodeData(key);
  if (!bytes) return nullptr;
  auto map = std::dynamic_pointer_cast<Map_DisplayManager>(environment.decodePane(*bytes));
  if (map == nullptr || map->couldNotBeRestored()) return nullptr;
  return map;
}

}  // namespace

// Only keeps the alignment for later: showing it makes the maps, and makeMap needs the
// environment, so that waits for awakeInEnvironment.
ChroGroupAlignment_DisplayManager::ChroGroupAlignment_DisplayManager(ChromatogramAlignment* alignment)
    : DisplayPane_DisplayManager(std::string(mapAlignmentViewNib)), alignmentToShow_(alignment) {}

// The static_cast relies on the handle being filled by the constructor alone, with a
// ChromatogramAlignment. The handle is emptied after use, so another call would not set the
// alignment again, and the change flag is cleared last because opening an alignment is not an
// edit.
void ChroGroupAlignment_DisplayManager::awakeInEnvironment() {
  if (auto* alignment = static_cast<ChromatogramAlignment*>(alignmentToShow_.get())) setAlignment(alignment);
  alignmentToShow_ = ManagedObjectHandle();
  setHasChanges(false);
}

ChroGroupAlignment_DisplayManager::~ChroGroupAlignment_DisplayManager() {
  // The pane goes first because it holds a plain pointer to this manager. The observations are
  // cancelled next, as their callbacks capture this, and the link is unregistered while the two
  // maps it joins are still held by this object.
  if (ChroGroupAlignment_Display* pane = alignmentDisplay()) pane->managerGoes();
  referenceBoundsObservation_.cancel();
  groupNameObservation_.cancel();
  if (link_ != nullptr) link_->unregister();
}

DisplayPane* ChroGroupAlignment_DisplayManager::makeView() {
  auto* pane = new ChroGroupAlignment_Display(*this);
  // Set before the maps are placed, so that alignmentDisplay() already finds the pane if placing
  // them sets off a redraw of the anchor layer.
  setView(pane);
  placeMapsInto(*pane);
  setHasChanges(false);
  return pane;
}

// The flag travels down in one direction only: clearing it clears both maps as well, while setting
// it leaves the maps' own flags alone.
void ChroGroupAlignment_DisplayManager::setHasChanges(bool changes) {
  DisplayPane_DisplayManager::setHasChanges(changes);
  if (changes) return;
  for (Map_DisplayManager* map : {referenceMap_.get(), alignedMap_.get()})
    if (map != nullptr) map->setHasChanges(false);
}

ChromatogramAlignment* ChroGroupAlignment_DisplayManager::alignment() const {
  return representedObject().storedObject.as<ChromatogramAlignment>();
}

// Asks for the view only if it is loaded, so a query never builds the pane. The result is null
// before makeView, and callers must check for that.
ChroGroupAlignment_Display* ChroGroupAlignment_DisplayManager::alignmentDisplay() const {
  return dynamic_cast<ChroGroupAlignment_Display*>(viewIfLoaded());
}

Map_Display* ChroGroupAlignment_DisplayManager::referenceMapDisplay() const {
  return referenceMap_ != nullptr ? dynamic_cast<Map_Display*>(referenceMap_->viewIfLoaded()) : nullptr;
}

Map_Display* ChroGroupAlignment_DisplayManager::alignedMapDisplay() const {
  return alignedMap_ != nullptr ? dynamic_cast<Map_Display*>(alignedMap_->viewIfLoaded()) : nullptr;
}

std::shared_ptr<Map_DisplayManager> ChroGroupAlignment_DisplayManager::makeMap(Chromatogram* run, std::string_view titleText) const {
  auto map = makeManager<Map_DisplayManager>(environment(), std::string(Map_DisplayManager::mapNib), run);
  map->setViewHasPaneControllers(false);
  map->setTitleAddedText(std::string(titleText));
  // The data collection comes from alignment(), so the alignment has to be the represented object
  // before a map is made; setAlignment keeps that order.
  if (ChromatogramMap* stored = map->chromatogramMap(); stored != nullptr && alignment() != nullptr)
    stored->setDataCollection(alignment()->dataCollection());
  return map;
}

void ChroGroupAlignment_DisplayManager::setAlignment(ChromatogramAlignment* shown) {
  // Showing the same alignment again does nothing, which keeps pairs not yet stored. A null
  // alignment passes this test and goes on to empty the pairs and refresh the title.
  if (shown != nullptr && shown == alignment()) return;
  setRepresentedObject(RepresentedObject{.storedObject = shown});
  invalidateState();
  // A map is made only where there is none. Maps that were restored or made earlier stay, still
  // showing their former run, so a caller that changes the run must also tell the map, as
  // replaceAlignedChromatogramWithChromatogram does.
  if (shown != nullptr && shown->referenceChromatogram() != nullptr && referenceMap_ == nullptr)
    referenceMap_ = makeMap(shown->referenceChromatogram(), referenceTitleText);
  if (shown != nullptr && shown->alignedChromatogram() != nullptr && alignedMap_ == nullptr)
    alignedMap_ = makeMap(shown->alignedChromatogram(), alignedTitleText);
  // Replaces the pane's pairs with the stored anchors of the new alignment, so pairs that were
  // never stored are gone after this step.
  readAlignmentPoints();
  // The title names the group: a renamed group renames it.
  groupNameObservation_.cancel();
  if (ChromatogramGroup* group = shown != nullptr ? shown->chromatogramGroup() : nullptr)
    groupNameObservation_ = group->observe(std::string(ChromatogramGroup::Keys::chromatogramGroupName),
                                           [this](const Change&) { updateViewsTitleOfContent(); });
  updateViewsTitleOfContent();
}

void ChroGroupAlignment_DisplayManager::readAlignmentPoints() {
  ChromatogramAlignment* shown = alignment();
  alignmentPoints_ = shown != nullptr ? anchorPairsOfAnchors(shown->alignmentPoints()) : std::vector<AnchorPair>{};
}

void ChroGroupAlignment_DisplayManager::setParentViewController(PaneGridHost* parent) {
  // Maps that exist now get the parent here; maps made later get it in placeMapsInto. Between them
  // the two places cover either order of setting the parent and making the maps.
  DisplayPane_DisplayManager::setParentViewController(parent);
  for (const std::shared_ptr<Map_DisplayManager>& map : {alignedMap_, referenceMap_})
    if (map != nullptr) map->setParentViewController(parent);
}

void ChroGroupAlignment_DisplayManager::placeMapsInto(ChroGroupAlignment_Display& pane) {
  QSplitter* split = pane.contentView();
  // The aligned map is added first and so takes the first place in the splitter; the sizes set
  // below follow that order.
  for (const std::shared_ptr<Map_DisplayManager>& map : {alignedMap_, referenceMap_}) {
    if (map == nullptr) continue;
    if (parentViewController() != nullptr) map->setParentViewController(parentViewController());
    split->addWidget(map->view());
  }
  // The second size is what remains after rounding down, so no pixel is lost: a position of 200.5
  // in a height of 401 gives 200 and 201. The maximum keeps the remainder from falling below zero.
  const int half = static_cast<int>(alignmentSplitPosition(split->height()));
  split->setSizes({half, std::max(split->height() - half, 0)});
  // Observing and linking need both maps. With one missing, link_ stays null, which the shift code
  // and the destructor allow for.
  if (referenceMap_ == nullptr || alignedMap_ == nullptr) return;
  // Only the reference map's bounds are observed. A move of the aligned map redraws the anchors
  // from here only as far as the link carries it over to the reference map.
  referenceBoundsObservation_ = referenceMap_->observe(std::string(displayedDataBoundsKey), [this](const Change&) {
    composeInfoViewDrawElements();
  });
  auto link = Link::make(alignedMap_.get(), referenceMap_.get());
  if (link->registerForLink(LinkKinds::value(LinkKind::MapMap), true)) {
    // A restored pane starts with the shift it was saved with.
    Map_DisplayManager::setCoordinateShiftOfLink(*link, Point{xDataShift_, yDataShift_});
    // Kept only after it was registered, so a link_ that is not null is one the destructor has to
    // unregister.
    link_ = std::move(link);
  } else {
    logWarning(displaysLogCategory, "The maps of an alignment pane could not be linked; they do not follow each other.");
  }
}

// ---- Shift

void ChroGroupAlignment_DisplayManager::setXDataShift(double shift) {
  // Each setter stores its value, marks the state as changed and moves the maps at once, so
  // setting x and then y adjusts the maps twice.
  xDataShift_ = acceptedShift(shift, xDataShift_);
  invalidateState();
  adjustAlignedMapToCurrentCoordinateShift();
}

void ChroGroupAlignment_DisplayManager::setYDataShift(double shift) {
  yDataShift_ = acceptedShift(shift, yDataShift_);
  invalidateState();
  adjustAlignedMapToCurrentCoordinateShift();
}

// Only stores the values, without marking a change or moving a map. It is meant for decoding, when
// the link may not exist yet; placeMapsInto hands the stored shift to the link once that is
// registered.
void ChroGroupAlignment_DisplayManager::restoreDataShift(double x, double y) {
  xDataShift_ = acceptedShift(x, 0.0);
  yDataShift_ = acceptedShift(y, 0.0);
}

void ChroGroupAlignment_DisplayManager::adjustAlignedMapToCurrentCoordinateShift() {
  const Point shift{xDataShift_, yDataShift_};
  // The link learns the new shift before the reference map is redrawn, so the redraw already
  // happens under it.
  if (link_ != nullptr) Map_DisplayManager::setCoordinateShiftOfLink(*link_, shift);
  if (referenceMap_ == nullptr || alignedMap_ == nullptr) return;
  // The aligned map's shown range is the fixed side here: the reference map is redrawn at the
  // range that matches it under the shift. Where no such range comes back, the reference map stays
  // as it is.
  if (const std::optional<Rect> range =
          referenceRangeForShift(alignedMap_->displayedDataBounds(), referenceMap_->displayedDataBounds(), shift))
    referenceMap_->drawMapFromXToXFromYToY(range->x, range->maxX(), range->y, range->maxY());
}

// ---- Pairs

std::optional<Point> ChroGroupAlignment_DisplayManager::layerPointOfDataPoint(AlignmentMapSide side, Point dataPoint) const {
  // Takes a point from the map's data to its view, through global coordinates into the layer,
  // since map and layer are separate widgets. There is no result until the pane and that map's
  // inner view exist.
  Map_Display* map = side == AlignmentMapSide::aligned ? alignedMapDisplay() : referenceMapDisplay();
  ChroGroupAlignment_Display* pane = alignmentDisplay();
  if (map == nullptr || pane == nullptr || map->viewOfMap() == nullptr) return std::nullopt;
  const MapView& view = *map->viewOfMap();
  const QPointF inView = view.dataToViewTransformation().map(QPointF(dataPoint.x, dataPoint.y));
  // A transformation that yields infinity or NaN gives no point, which keeps such values out of
  // the painter paths; the pair is then skipped.
  if (!std::isfinite(inView.x()) || !std::isfinite(inView.y())) return std::nullopt;
  // The map's view counts y upwards and widgets count it downwards. In a view 300 high, a y of 100
  // lies 200 below the top.
  const QPointF inWidget(inView.x(), view.height() - inView.y());
  const QPointF inLayer = pane->infoView()->mapFromGlobal(view.mapToGlobal(inWidget));
  const QPointF layerView = pane->infoView()->viewPointFromWidget(inLayer);
  return Point{layerView.x(), layerView.y()};
}

std::optional<Point> ChroGroupAlignment_DisplayManager::dataPointOfLayerPoint(AlignmentMapSide side, Point layerPoint) const {
  // The way back from layerPointOfDataPoint, in reverse order. The point is not tested against the
  // map's area, so one beside the map gives data beyond the shown range; the caller has to choose
  // the right side first.
  Map_Display* map = side == AlignmentMapSide::aligned ? alignedMapDisplay() : referenceMapDisplay();
  ChroGroupAlignment_Display* pane = alignmentDisplay();
  if (map == nullptr || pane == nullptr || map->viewOfMap() == nullptr) return std::nullopt;
  const MapView& view = *map->viewOfMap();
  ChroGroupAlignmentInfo_Display& layer = *pane->infoView();
  // Flips the layer's upward y into widget coordinates before going through the screen: with a
  // layer 600 high, a y of 450 becomes 150 from the top. The map's own height does the second flip
  // further down.
  const QPointF inLayerWidget(layerPoint.x, layer.height() - layerPoint.y);
  const QPointF inWidget = view.mapFromGlobal(layer.mapToGlobal(inLayerWidget));
  const QPointF data = view.viewToDataTransformation().map(QPointF(inWidget.x(), view.height() - inWidget.y()));
  return Point{data.x(), data.y()};
}

// The map's rectangle in the layer's upward coordinates, the same system layerPointOfDataPoint
// answers in, so the two can be compared directly. Without a pane or map view it is the zero
// rectangle.
Rect ChroGroupAlignment_DisplayManager::mapAreaInLayer(AlignmentMapSide side) const {
  Map_Display* map = side == AlignmentMapSide::aligned ? alignedMapDisplay() : referenceMapDisplay();
  ChroGroupAlignment_Display* pane = alignmentDisplay();
  if (map == nullptr || pane == nullptr || map->viewOfMap() == nullptr) return zeroRect;
  const MapView& view = *map->viewOfMap();
  ChroGroupAlignmentInfo_Display& layer = *pane->infoView();
  const QPointF topLeft = layer.mapFromGlobal(view.mapToGlobal(QPointF(0, 0)));
  return layer.viewRectFromWidget(QRectF(topLeft, QSizeF(view.width(), view.height())));
}

DrawContainer::Drawables ChroGroupAlignment_DisplayManager::generateAlignmentPointsDrawObjects() const {
  DrawContainer::Drawables drawn;
  if (alignmentPoints_.empty()) return drawn;
  // Both areas are measured once for the whole list, as they depend on the layout and not on the
  // pair.
  const Rect referenceArea = mapAreaInLayer(AlignmentMapSide::reference);
  const Rect alignedArea = mapAreaInLayer(AlignmentMapSide::aligned);
  const auto marker = [](QPainterPath& path, Point end) {
    const Rect square = anchorMarkerRect(end);
    path.addRoundedRect(QRectF(square.x, square.y, square.width, square.height), anchorMarkerRadius, anchorMarkerRadius);
  };
  for (const AnchorPair& pair : alignmentPoints_) {
    // Half pairs can come out of an archive; they stay in the list but are not drawn.
    if (!pair.referenceMap || !pair.alignmentMap) continue;
    const std::optional<Point> referenceEnd = layerPointOfDataPoint(AlignmentMapSide::reference, *pair.referenceMap);
    const std::optional<Point> alignedEnd = layerPointOfDataPoint(AlignmentMapSide::aligned, *pair.alignmentMap);
    if (!referenceEnd || !alignedEnd) continue;
    QPainterPath path;
    const bool referenceShown = rectContainsPoint(referenceArea, *referenceEnd);
    const bool alignedShown = rectContainsPoint(alignedArea, *alignedEnd);
    // A pair is left out only when both ends lie outside their maps. With one end in view, its
    // marker and the whole line are drawn, so the line points towards the hidden end while that
    // end gets no marker.
    if (!referenceShown && !alignedShown) continue;
    if (referenceShown) marker(path, *referenceEnd);
    if (alignedShown) marker(path, *alignedEnd);
    const AnchorLine line = anchorLine(*referenceEnd, *alignedEnd);
    path.moveTo(line.from.x, line.from.y);
    path.lineTo(line.to.x, line.to.y);
    auto primitive = std::make_shared<DrawPrimitive>();
    primitive->setLineWidth(1.0);
    primitive->setStrokeColor(Color::sRGB(0.2, 0.2, 0.2, 0.8));
    primitive->setFillColor(Color::sRGB(0.5, 0.5, 0.5, 0.3));
    // The path holds the markers and the line together. A single straight line encloses no area,
    // so the fill colours the markers alone while the stroke draws both.
    primitive->setFillBezierPath(true);
    primitive->setGraphic(BezierPath{.path = path});
    drawn.push_back(std::move(primitive));
  }
  return drawn;
}

// Replaces everything in the layer with a freshly composed set, so whatever changes pairs, runs or
// bounds has to call this again. Before the pane exists it does nothing, which lets callers skip
// that check.
void ChroGroupAlignment_DisplayManager::composeInfoViewDrawElements() {
  ChroGroupAlignment_Display* pane = alignmentDisplay();
  if (pane == nullptr || pane->infoView() == nullptr) return;
  pane->infoView()->setDrawElements(generateAlignmentPointsDrawObjects());
}

// ---- Runs

void ChroGroupAlignment_DisplayManager::replaceAlignedChromatogramWithChromatogram(Chromatogram* chromatogram) {
  // Held in a local because setAlignment below changes what alignment() returns, while the former
  // alignment is still needed afterwards to decide whether it is deleted.
  ChromatogramAlignment* current = alignment();
  if (chromatogram == nullptr || current == nullptr) return;
  Chromatogram* reference = current->referenceChromatogram();
  // A run is not aligned to itself, and dropping the run already shown changes nothing.
  if (chromatogram == reference || chromatogram == current->alignedChromatogram()) return;
  ChromatogramGroup* group = current->chromatogramGroup();
  ManagedObjectContext* context = current->managedObjectContext();
  if (group == nullptr || context == nullptr) return;
  const std::vector<Chromatogram*> members = group->chromatograms();
  // The run joins the group before its alignments within that group are looked up, and only if it
  // is not a member yet, so it is not added twice.
  if (std::find(members.begin(), members.end(), chromatogram) == members.end()) group->addChromatogramsObject(chromatogram);
  alignmentPoints_.clear();
  ChromatogramAlignment* next = nullptr;
  // An alignment of this run to the same reference is used again with its stored anchors; a new
  // one is inserted only when none is found.
  for (ChromatogramAlignment* candidate : chromatogram->alignmentsWithinGroup(group))
    if (candidate->referenceChromatogram() == reference) {
      next = candidate;
      break;
    }
  if (next == nullptr) {
    Expected<ChromatogramAlignment*> made = context->insertNewObject<ChromatogramAlignment>("ChromatogramAlignment");
    if (!made) {
      logError(displaysLogCategory, "A new alignment could not be made: " + made.error().description());
      return;
    }
    next = *made;
    next->setReferenceChromatogram(reference);
    next->setAlignedChromatogram(chromatogram);
    next->setChromatogramGroup(group);
  }
  // The switch comes before the deletion below. While the pane still showed the former alignment,
  // dataLibraryObjectsWillBeDeleted would count it as its own and cut the pane.
  setAlignment(next);
  // An alignment that was never computed holds nothing worth keeping.
  if (!current->chromatogramAxisTransformation())
    if (Expected<void> deleted = context->deleteObject(current); !deleted)
      logWarning(displaysLogCategory, "The former alignment could not be deleted: " + deleted.error().description());
  // setAlignment keeps an existing aligned map, so the new run is handed to it here: through the
  // view when that is loaded, otherwise straight to the stored map.
  if (Map_Display* map = alignedMapDisplay()) map->showRunInMap(chromatogram);
  else if (alignedMap_ != nullptr && alignedMap_->chromatogramMap() != nullptr) alignedMap_->chromatogramMap()->setChromatogram(chromatogram);
  composeInfoViewDrawElements();
  if (ChroGroupAlignment_Display* pane = alignmentDisplay()) pane->addStaticConstraints();
}

void ChroGroupAlignment_DisplayManager::drawMap() {
  ChroGroupAlignment_Display* pane = alignmentDisplay();
  Map_Display* map = pane != nullptr ? pane->currentMouseViewLocation() : nullptr;
  if (map != nullptr) map->mapDisplayManager().drawMap();
}

void ChroGroupAlignment_DisplayManager::displayAxisAlignment() {
  ChromatogramAlignment* shown = alignment();
  GroupDisplayServices* services = GroupDisplayServices::installed();
  // The graph needs an alignment, installed display services and a parent; lacking one of them,
  // the action does nothing.
  if (shown == nullptr || services == nullptr || parentViewController() == nullptr) return;
  GraphPaneContext context{.xAxisLabel = "Reference Chromatogram Time", .yAxisLabel = "Aligned Chromatogram Time"};
  // The position is optional: without a loaded view the graph pane is requested with none set.
  if (DisplayPane* pane = viewIfLoaded()) {
    const tessivane::Point place = pane->viewLocationInWindow();
    context.position = XYPoint{place.x, place.y};
  }
  services->addGraphPane(shown->dataGraphObjectsForAlignmentGraph(), context);
}

std::string ChroGroupAlignment_DisplayManager::titleOfContent() const {
  ChromatogramAlignment* shown = alignment();
  ChromatogramGroup* group = shown != nullptr ? shown->chromatogramGroup() : nullptr;
  const std::string name = group != nullptr ? group->chromatogramGroupName().value_or("") : std::string();
  // Without an alignment, a group or a name the title is empty rather than a bare prefix. A group
  // called Plasma gives a small triangle followed by "Alignment: Plasma".
  if (name.empty()) return {};
  return "\u25b8 Alignment: " + name;
}

void ChroGroupAlignment_DisplayManager::mutateToViewController(DisplayPane_DisplayManager& other) {
  auto* same = dynamic_cast<ChroGroupAlignment_DisplayManager*>(&other);
  if (same == nullptr) return;
  // This pane takes over from the other one, map by map, and only where both sides have the map.
  // The represented alignment is not touched here.
  if (referenceMap_ != nullptr && same->referenceMap_ != nullptr) referenceMap_->mutateToViewController(*same->referenceMap_);
  if (alignedMap_ != nullptr && same->alignedMap_ != nullptr) alignedMap_->mutateToViewController(*same->alignedMap_);
  // An empty list in the other pane does not erase the pairs held here.
  if (!same->alignmentPoints_.empty()) alignmentPoints_ = same->alignmentPoints_;
}

void ChroGroupAlignment_DisplayManager::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  if (objects.empty()) return;
  // Null never matches, so a missing map or alignment cannot cause the pane to be cut.
  const auto goes = [&objects](const ManagedObject* object) {
    return object != nullptr && std::find(objects.begin(), objects.end(), object) != objects.end();
  };
  const Chromatogram* reference = referenceMap_ != nullptr ? referenceMap_->chromatogram() : nullptr;
  const Chromatogram* aligned = alignedMap_ != nullptr ? alignedMap_->chromatogram() : nullptr;
  if (!goes(reference) && !goes(aligned) && !goes(alignment())) return;
  // Losing either run or the alignment itself is enough to cut the pane. Without a loaded view
  // there is no pane to cut, and nothing happens.
  if (ChroGroupAlignment_Display* pane = alignmentDisplay()) pane->cut();
}

// ---- Archive

void ChroGroupAlignment_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // A missing map leaves its key out, which decodeAlignmentMap reads back as nullptr.
  if (referenceMap_ != nullptr)
    archiver.encodeData(referenceMapDisplayManagerKey, environment().kinds().encode(*referenceMap_));
  if (alignedMap_ != nullptr)
    archiver.encodeData(alignedMapDisplayManagerKey, environment().kinds().encode(*alignedMap_));
  ArchiveValue::Array points;
  for (const AnchorPair& pair : alignmentPoints_)
    points.emplace_back(ArchiveValue::Dictionary{{std::string(anchorPairKey(AlignmentMapSide::aligned)), archiveValueOfAnchorEnd(pair.alignmentMap)},
                                                 {std::string(anchorPairKey(AlignmentMapSide::reference)), archiveValueOfAnchorEnd(pair.referenceMap)}});
  archiver.encodeValue(alignmentPointsKey, ArchiveValue(std::move(points)));
  if (const ChromatogramAlignment* shown = alignment()) archiver.encodeUrl(chromatogramAlignmentURIKey, Url{uriOfObject(*shown)});
  // The shifts are kept in single precision, about seven digits, so 1234.5678 comes back as
  // roughly 1234.56775.
  archiver.encodeFloat(xDataShiftKey, static_cast<float>(xDataShift_));
  archiver.encodeFloat(yDataShiftKey, static_cast<float>(yDataShift_));
}

Expected<void> ChroGroupAlignment_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  // Only a failure of the base state is returned as an error. Past this point an absent or
  // unreadable part falls back to a default, and an alignment that cannot be found is reported
  // through the couldNotBeRestored flag, with success still returned.
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  // The maps are decoded before setAlignment runs below, since that makes only the missing ones;
  // in this order the archived maps are kept.
  referenceMap_ = decodeAlignmentMap(environment(), unarchiver, referenceMapDisplayManagerKey);
  alignedMap_ = decodeAlignmentMap(environment(), unarchiver, alignedMapDisplayManagerKey);
  // The maps' titles say which is which; their archives do not keep that.
  if (referenceMap_ != nullptr) referenceMap_->setTitleAddedText(std::string(referenceTitleText));
  if (alignedMap_ != nullptr) alignedMap_->setTitleAddedText(std::string(alignedTitleText));
  alignmentPoints_.clear();
  if (unarchiver.containsValueForKey(alignmentPointsKey))
    if (Expected<ArchiveValue> points = unarchiver.decodeValue(alignmentPointsKey, AllowedTypes{}); points && points->arrayValue() != nullptr)
      for (const ArchiveValue& point : *points->arrayValue())
        if (const ArchiveValue::Dictionary* pair = point.dictionaryValue())
          alignmentPoints_.push_back({anchorEndOfArchiveValue(anchorPairEntry(*pair, anchorPairKey(AlignmentMapSide::aligned))),
                                      anchorEndOfArchiveValue(anchorPairEntry(*pair, anchorPairKey(AlignmentMapSide::reference)))});
  // An absent or unreadable shift stays at zero, each axis on its own.
  float shifts[2] = {0.0F, 0.0F};
  for (std::size_t index = 0; index < 2; ++index) {
    const std::string_view key = index == 0 ? xDataShiftKey : yDataShiftKey;
    if (!unarchiver.containsValueForKey(key)) continue;
    if (Expected<float> shift = unarchiver.decodeFloat(key)) shifts[index] = *shift;
  }
  restoreDataShift(shifts[0], shifts[1]);
  // A pane archived before it showed an alignment names none, and restores empty.
  if (unarchiver.containsValueForKey(chromatogramAlignmentURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(chromatogramAlignmentURIKey);
    // Three cases end up as null here: an address that does not decode, one that finds no object,
    // and one that names an object of another kind.
    auto* shown = uri ? dynamic_cast<ChromatogramAlignment*>(environment().objectOfURI(uri->absoluteString)) : nullptr;
    if (shown == nullptr || shown->isDeleted()) {
      logWarning(displaysLogCategory, "An alignment pane names an alignment this store does not hold; the pane was not restored.");
      setCouldNotBeRestored(true);
    } else {
      setAlignment(shown);  // the stored anchors replace the archived pairs
    }
  }
  // Comes last because setAlignment invalidates the state; a pane that was just restored counts as
  // unchanged.
  setHasChanges(false);
  return {};
}

}  // namespace tessivane
