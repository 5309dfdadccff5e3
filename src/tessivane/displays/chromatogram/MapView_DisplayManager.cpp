/*
 * Manages one map pane: it holds the stored ChromatogramMap, the shown m/z and time range, the
 * staining values and the coloured image, and passes them to a MapView. A request for a range is
 * first bounded by the run's extent, then shown and drawn from the data at hand, and a new
 * extraction starts only where those data do not suffice. Changed data come in through setMapData,
 * which draws again, and a finished image through setMapImage, which hands it to the view. Several
 * managers can show the same stored map, so a static set of the live ones decides who may delete
 * it.
 */
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <typeinfo>
#include <utility>

#include <QtCore/QSignalBlocker>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

#include "foundations/AttributesCopyDelete.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/UndoManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/MapDataFilling.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapViewArchive.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/chromatogram/rules/MapExtractionPlan.h"
#include "tessivane/displays/chromatogram/rules/StainingControls.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"

namespace tessivane {
namespace {

// The available geometry is in device-independent pixels, so it is multiplied by the device pixel
// ratio: 1440 by 900 at a ratio of 2 gives 2880 by 1800. Without a screen a fixed size stands in,
// so that callers get a usable size.
MapView_DisplayManager::ScreenPixels primaryScreenPixels() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {1920.0, 1080.0};
  const QRect available = screen->availableGeometry();
  const double ratio = screen->devicePixelRatio();
  return {available.width() * ratio, available.height() * ratio};
}

}  // namespace

MapView_DisplayManager::MapView_DisplayManager(std::string nibName, Chromatogram* chromatogram)
    : DisplayPane_DisplayManager(std::move(nibName)), screenPixels_(primaryScreenPixels) {
  liveManagers().insert(this);
  createChromatogramMapWithChromatogram(chromatogram);
  // Making the map runs through setChromatogramMap, which invalidates the state; clearing the flag
  // last lets a new display start unchanged.
  setHasChanges(false);
}

MapView_DisplayManager::~MapView_DisplayManager() {
  liveManagers().erase(this);
  // The map may name another manager by now, since the last one to take it in setChromatogramMap
  // becomes its display manager. Only a reference to this object is cleared, and that happens
  // before the map may be deleted below.
  if (ChromatogramMap* map = chromatogramMap(); map != nullptr && map->displayManager() == this)
    map->setDisplayManager(nullptr);
  deleteMapKeptByNothing();
  if (ownsMapView_) delete mapView_.data();
}

void MapView_DisplayManager::deleteMapKeptByNothing() {
  // A collection's saved panes name their maps, and a removed overlay deletes its own; the map of a
  // pane of no collection (a run opened from the viewer) would stay in the store for good.
  ChromatogramMap* map = chromatogramMap();
  // The map stays when it is already deleted, belongs to an overlay, is part of a data collection
  // or is still shown by another live manager; only a map that none of these holds is removed.
  if (map == nullptr || map->isDeleted() || isOverlay_ || dataCollection() != nullptr || anotherManagerShows(*map))
    return;
  if (ManagedObjectContext* context = map->managedObjectContext())
    ignoreResult(context->deleteObject(map), "a map of the main context can always be deleted");
}

// ---- The stored map

ChromatogramMap* MapView_DisplayManager::chromatogramMap() const { return chromatogramMap_.as<ChromatogramMap>(); }

Chromatogram* MapView_DisplayManager::chromatogram() const {
  ChromatogramMap* map = chromatogramMap();
  return map != nullptr ? map->chromatogram() : nullptr;
}

// Taking a map also makes this the map's display manager, even if another manager shows it too.
// The null map is allowed and leaves the pane without one.
void MapView_DisplayManager::setChromatogramMap(ChromatogramMap* map) {
  if (map != nullptr) map->setDisplayManager(this);
  chromatogramMap_ = ManagedObjectHandle(map);
  setRepresentedObject(RepresentedObject{.storedObject = chromatogramMap_});
  invalidateState();
}

// Replaces the present map by a new, empty one of the given run. A null run, or one outside a
// context, changes nothing, and the new map is inserted before the old one is deleted, so a failed
// insertion leaves the pane with the map it had.
void MapView_DisplayManager::createChromatogramMapWithChromatogram(Chromatogram* chromatogram) {
  if (chromatogram == nullptr || chromatogram->managedObjectContext() == nullptr) return;
  ManagedObjectContext& context = *chromatogram->managedObjectContext();
  Expected<ChromatogramMap*> made = context.insertNewObject<ChromatogramMap>("ChromatogramMap");
  if (!made) {
    logError(displaysLogCategory, "A chromatogram map could not be made: " + made.error().description());
    return;
  }
  ChromatogramMap* map = *made;
  map->setChromatogram(chromatogram);
  map->setDisplayManager(this);
  if (ChromatogramMap* previous = chromatogramMap(); previous != nullptr && previous != map) {
    // The old map lets go of this manager before it is deleted, so that it does not go on naming a
    // manager that shows another map.
    previous->setDisplayManager(nullptr);
    ignoreResult(context.deleteObject(previous), "a map of this context can always be deleted");
  }
  setChromatogramMap(map);
}

ChromatogramMapDataDictionary MapView_DisplayManager::mapData() const {
  ChromatogramMap* map = chromatogramMap();
  if (map == nullptr) return {};
  return map->mapData().value_or(ChromatogramMapDataDictionary{});
}

// Returns the grid only as checkMapData gives it. The cells last complained about are remembered,
// so repeated drawing of the same bad data logs one warning instead of one for each call.
std::optional<MapDataGrid> MapView_DisplayManager::checkedGrid(const ChromatogramMapDataDictionary& record) const {
  const MapDataCheck check = checkMapData(record);
  if (!check.problem.empty() && loggedInvalidCells_ != record.mapData) {
    loggedInvalidCells_ = record.mapData;
    logWarning(displaysLogCategory, "Map data not drawn: " + std::string(check.problem) + ".");
  }
  return check.grid;
}

void MapView_DisplayManager::setMapData(const ChromatogramMapDataDictionary& data) {
  ChromatogramMap* map = chromatogramMap();
  if (map == nullptr) return;
  const std::optional<ChromatogramMapDataDictionary> present = map->mapData();
  // Cells, range and size must all be equal for the data to count as unchanged; then neither the
  // staining nor the image is touched. The same cells under another range are new data.
  if (present && present->mapData == data.mapData && present->xyRange == data.xyRange && present->mapSize == data.mapSize)
    return;
  // A map set up before it held any intensity (a run without a first map) was given the staining
  // of an empty map; its first data bring the staining its pane starts with, unless the user has
  // set another meanwhile. The slider follows quietly (moved, it would colour the run's map alone,
  // as while the user drags it): the drawing below colours the map once, with its overlays.
  const std::optional<float> heldMaximum = map->intensityMax();
  // This has to be decided before the map takes the new data, because afterwards its maximum is
  // the new one and the comparison with the staining of the empty map would no longer hold. An
  // intensityMax_ that differs from that starting value counts as the user's choice.
  const bool stainedEmpty = heldMaximum.value_or(0.0f) <= 0.0f && !isOverlay_ &&
                            intensityMax_ == startingFullStaining(heldMaximum ? std::optional<double>(*heldMaximum) : std::nullopt);
  map->setMapData(data);
  if (stainedEmpty && map->intensityMax().value_or(0.0f) > 0.0f) {
    const QSignalBlocker quietSlider(mapView_ ? mapView_->normalizationSlider() : nullptr);
    viewDidLoadStaining();
  }
  // The shown range follows the data's own range. Data without a range give the zero rectangle,
  // which redrawMap takes as nothing shown yet.
  const Rect range = data.xyRange ? rectOfMapRect(*data.xyRange) : zeroRect;
  setDisplayedDataBounds(range);
  drawing_->drawMapData(range.x, range.maxX(), range.y, range.maxY());
}

// ---- What is shown

void MapView_DisplayManager::setDisplayedDataBounds(const Rect& bounds) {
  if (bounds == displayedDataBounds_) return;
  showDisplayedDataBounds(bounds);
  invalidateState();
}

// Announces the change around the assignment and then moves the view's transform. Unlike
// setDisplayedDataBounds it neither compares with the present bounds nor invalidates the state.
void MapView_DisplayManager::showDisplayedDataBounds(const Rect& bounds) {
  willChangeValueForKey(displayedDataBoundsKey);
  displayedDataBounds_ = bounds;
  didChangeValueForKey(displayedDataBoundsKey);
  if (mapView_) mapView_->zoomToDataBounds(bounds);
}

// Copying a QImage only shares its pixels, so the lock is held briefly, and the caller's copy
// keeps its picture when setMapImage replaces the member.
QImage MapView_DisplayManager::mapImage() const {
  std::lock_guard lock(imageLock_);
  return mapImage_;
}

void MapView_DisplayManager::setMapImage(QImage image) {
  QImage previous;
  {
    // The lock covers the exchange alone, because the steps below read the image through
    // mapImage(), which takes the same lock.
    std::lock_guard lock(imageLock_);
    previous = std::exchange(mapImage_, std::move(image));
  }
  if (mapImageChangesState()) invalidateState();
  if (mapView_) {
    // The view may belong to another manager, as when this map is laid over that one's. Its owner
    // then decides what to show; a view without an owner is served by this manager itself.
    MapView_DisplayManager* owner = mapView_->displayManager();
    (owner != nullptr ? *owner : *this).newImageFromSource(*this);
  }
  // Once the view shows the new image, the previous one is free to colour the next into.
  drawing_->imageReplaced(std::move(previous), mapImage());
}

void MapView_DisplayManager::normalizeMapImageToIntensityRange(Interval interval) {
  drawing_->normalizeMapImageToIntensityRange(interval);
}

// This implementation shows only the manager's own image and passes over that of another source.
// The bounds are set again with the image, since decodeState changes them without telling the
// view.
void MapView_DisplayManager::newImageFromSource(MapView_DisplayManager& source) {
  if (&source != this || !mapView_) return;
  mapView_->zoomToDataBounds(displayedDataBounds_);
  mapView_->setImage(mapImage());
}


void MapView_DisplayManager::setBasicMapColor(PixelColor color) {
  basicMapColor_ = color;
  invalidateState();
}

// Becoming an overlay also sets the overlay's starting staining, taken from the map's maximum if
// there is one, and an opacity of 0.8 so that the map beneath shows through. Turning the flag off
// leaves both values as they are.
void MapView_DisplayManager::setIsOverlay(bool overlay) {
  isOverlay_ = overlay;
  invalidateState();
  if (!overlay) return;
  ChromatogramMap* map = chromatogramMap();
  const std::optional<float> maximum = map != nullptr ? map->intensityMax() : std::nullopt;
  setIntensityMax(startingOverlayFullStaining(maximum ? std::optional<double>(*maximum) : std::nullopt));
  setAlpha(0.8);
}

// Announces a change only if the value differs, so setting the same number twice notifies
// observers once. For the optional members an empty value differs from any number, so the first
// setting is announced even when it is 0.
template <typename T>
void MapView_DisplayManager::setObservedValue(std::string_view key, T& member, T value) {
  if (member == value) return;
  willChangeValueForKey(key);
  member = std::move(value);
  didChangeValueForKey(key);
}

void MapView_DisplayManager::setAlpha(double alpha) { setObservedValue(alphaKey, alpha_, alpha); }

void MapView_DisplayManager::setLowerNormRangeValue(double value) {
  setObservedValue(lowerNormRangeValueKey, lowerNormRangeValue_, std::optional<double>(value));
}

void MapView_DisplayManager::setUpperNormRangeValue(double value) {
  setObservedValue(upperNormRangeValueKey, upperNormRangeValue_, std::optional<double>(value));
}

void MapView_DisplayManager::setIntensityMax(double value) {
  setObservedValue(intensityMaxKey, intensityMax_, std::optional<double>(value));
}

// Makes the three staining values and the opacity count as changes of the state key. Their setters
// do not call invalidateState themselves, so a new value that belongs to the saved state needs its
// key in this list.
std::span<const std::string_view> MapView_DisplayManager::keysAffectingValueForKey(std::string_view key) const {
  static constexpr std::string_view stainingKeys[] = {upperNormRangeValueKey, lowerNormRangeValueKey, intensityMaxKey,
                                                      alphaKey};
  if (key == stateRelevantKeyChangedKey) return stainingKeys;
  return DisplayPane_DisplayManager::keysAffectingValueForKey(key);
}

// Builds the view at the first call. The member is set before the staining is loaded, and loading
// it ends with the change flag cleared, so merely showing the pane does not mark it as changed.
MapView* MapView_DisplayManager::mapView() {
  if (!mapView_) {
    mapView_ = new MapView();
    mapView_->setupViewWithDisplayManager(this);
    viewDidLoadStaining();
  }
  return mapView_;
}

MapView* MapView_DisplayManager::loadedMapView() const { return mapView_; }

// Switches to a view owned elsewhere and deletes the own one, unless it is that very view, whose
// ownership then passes to the caller. With nullptr the manager owns its view again, and the next
// mapView() builds a fresh one.
void MapView_DisplayManager::showInMapView(MapView* view) {
  if (ownsMapView_ && mapView_ != view) delete mapView_.data();
  mapView_ = view;
  ownsMapView_ = view == nullptr;
}

DisplayPane* MapView_DisplayManager::makeView() {
  DisplayPane* pane = DisplayPane_DisplayManager::makeView();
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mapView());
  return pane;
}

// Sets the starting staining from the stored map: the bounds come from its maximum and minimum,
// and one the map lacks keeps its present value. The full staining is derived from the maximum in
// either case. These are defaults and not the user's edits, so the change flag is cleared at the
// end.
void MapView_DisplayManager::viewDidLoadStaining() {
  ChromatogramMap* map = chromatogramMap();
  if (map == nullptr) return;
  const std::optional<float> maximum = map->intensityMax();
  const std::optional<float> minimum = map->intensityMin();
  if (maximum) setUpperNormRangeValue(*maximum);
  if (minimum) setLowerNormRangeValue(*minimum);
  setIntensityMax(startingFullStaining(maximum ? std::optional<double>(*maximum) : std::nullopt));
  setHasChanges(false);
}

// An empty screenPixels_ function falls back to the primary screen, so a replaced source may also
// be taken away again.
MapView_DisplayManager::ScreenPixels MapView_DisplayManager::screenPixels() const {
  return screenPixels_ ? screenPixels_() : primaryScreenPixels();
}

// ---- Navigation

MapRunExtent MapView_DisplayManager::runExtent() const {
  Chromatogram* run = chromatogram();
  Spectrum* first = run != nullptr ? firstSpectrum(*run) : nullptr;
  if (first == nullptr) return {};
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(*run);
  // An interval is a start and a length: times from 30 to 3630 give location 30 and length 3600.
  // An empty index gives an empty interval, because front and back may not be asked of it.
  const Interval spectraTimes = index->empty() ? Interval{}
                                               : Interval{index->timeIndex.front(),
                                                          index->timeIndex.back() - index->timeIndex.front()};
  // The uncertainty function holds a plain pointer to the first spectrum, so the extent is meant
  // for use at once and must not outlive that spectrum.
  return MapRunExtent{.startX = first->startX().value_or(0.0),
                      .endX = first->endX().value_or(0.0),
                      .timeSpan = run->timeSpan(),
                      .spectraTimes = spectraTimes,
                      .uncertaintyAt = [first](double mz) { return first->xUncertaintyAtX(mz); }};
}

// Chooses the range of a first drawing. The run's own map range is taken if its grid is valid and
// holds intensity; otherwise the m/z range runs from the model's first value, or 0 without a
// model, to the end of the first spectrum.
void MapView_DisplayManager::drawMap() {
  Chromatogram* run = chromatogram();
  if (run == nullptr) return;
  const std::optional<ChromatogramMapDataDictionary> own = run->mapData();
  const Rect range = own && own->xyRange ? rectOfMapRect(*own->xyRange) : zeroRect;
  const std::optional<MapDataGrid> ownGrid = own ? checkedGrid(*own) : std::nullopt;
  if (!isZeroRect(range) && ownGrid && mapDataHasIntensity(*ownGrid)) {
    drawMapFromXToXFromYToY(range.x, range.maxX(), range.y, range.maxY());
    return;
  }
  // Without a first map, or with one that found nothing (a run whose spectra start late), the run's
  // own range: its spectra's m/z range and times.
  const MapRunExtent extent = runExtent();
  const std::shared_ptr<const SpectrumModel> model = run->spectrumModel();
  const double firstMz = model != nullptr ? model->xForIndex(0) : 0.0;
  // The spectra's times are used when the run has a map range but no usable intensity in it. A
  // single spectrum spans no time, so its length of 0 leads to the call below instead.
  if (!isZeroRect(range) && extent.spectraTimes.length > 0.0) {
    drawMapFromXToXFromYToY(firstMz, extent.endX, extent.spectraTimes.location, extent.spectraTimes.end());
    return;
  }
  drawMapFromXToXFromYToY(firstMz, extent.endX, 0.0, 0.0);
}

// Draws the shown range again, or picks a first one through drawMap while the bounds are still
// zero.
void MapView_DisplayManager::redrawMap() {
  if (isZeroRect(displayedDataBounds_)) {
    drawMap();
    return;
  }
  const Rect& shown = displayedDataBounds_;
  drawMapFromXToXFromYToY(shown.x, shown.maxX(), shown.y, shown.maxY());
}

void MapView_DisplayManager::drawMapFromXToX(double x0, double x1) {
  Chromatogram* run = chromatogram();
  if (run == nullptr || firstSpectrum(*run) == nullptr) return;
  drawMapFromXToXFromYToY(x0, x1, 0.0, 0.0);
}

// All range requests end here. mapRequestBounds turns the wanted range into one that fits the
// run's extent; its result, not the arguments, is used from then on, and a request it refuses
// leaves the display as it was.
void MapView_DisplayManager::drawMapFromXToXFromYToY(double x0, double x1, double y0, double y1) {
  Chromatogram* run = chromatogram();
  if (run == nullptr || firstSpectrum(*run) == nullptr) return;
  const std::optional<Rect> bounds = mapRequestBounds(x0, x1, y0, y1, runExtent());
  if (!bounds) {
    logWarning(displaysLogCategory, "A map region that is not finite was not shown.");
    return;
  }
  const Rect& shown = *bounds;
  setDisplayedDataBounds(shown);
  // The data at hand are drawn first, so the new range shows something while an extraction may
  // still be running.
  drawing_->drawMapData(shown.x, shown.maxX(), shown.y, shown.maxY());
  const ChromatogramMapDataDictionary present = mapData();
  const Rect presentRange = present.xyRange ? rectOfMapRect(*present.xyRange) : zeroRect;
  ChromatogramMap* map = chromatogramMap();
  const bool holdsIntensity = map != nullptr && map->intensityMax().value_or(0.0f) > 0.0f;
  const std::optional<MapDataGrid> grid = checkedGrid(present);
  // A new extraction starts if there is no valid grid, no intensity, a held range that does not
  // serve the shown one, or strips of it left uncovered. The grid is tested first because the last
  // test reads its columns and rows.
  if (!grid || !holdsIntensity || !presentMapDataServes(presentRange, shown) ||
      presentMapDataLeavesStrips(presentRange, MapSize{grid->columns, grid->rows}, shown))
    extraction_->generateMapData(shown.x, shown.maxX(), shown.y, shown.maxY());

  const auto found = viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::SpectrumMap)));
  if (found == viewLinks().end() || found->second.empty()) return;
  // Only the first link of this kind is followed. Either end of it can be this manager, so the
  // partner is whichever end is not, and a partner that is no spectrum display is left alone.
  const Link& link = *found->second.front();
  DisplayPane_DisplayManager* partner =
      link.sourceOfLinkManager() == this ? link.targetOfLinkManager() : link.sourceOfLinkManager();
  if (auto* spectrum = dynamic_cast<SpectrumGraph_DisplayManager*>(partner))
    spectrum->drawSpectrumFromXToX(shown.x, shown.maxX());
}

// ---- History and linked maps

void MapView_DisplayManager::setMapDataStack(std::array<ChromatogramMapDataDictionary, mapDataStackDepth> stack) {
  mapDataStack_ = std::move(stack);
}

void MapView_DisplayManager::pushMapDataToMapDataStackOfLinkedMapViews() {
  const auto found = viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::MapMap)));
  if (found == viewLinks().end()) return;
  // The list is copied, so the loop does not depend on the entry in viewLinks() staying as it is.
  const LinkList links = found->second;
  for (const std::shared_ptr<Link>& link : links) {
    DisplayPane_DisplayManager* other =
        link->targetOfLinkManager() == this ? link->sourceOfLinkManager() : link->targetOfLinkManager();
    auto* partner = dynamic_cast<MapView_DisplayManager*>(other);
    if (partner == nullptr) continue;
    auto& stack = partner->mapDataStack_;
    // Shifts from the back so that no entry is overwritten before it has moved: with a depth of
    // three, A, B, C becomes A, A, B, and the next line puts the partner's present data in front.
    // The oldest entry drops out.
    std::move_backward(stack.begin(), stack.end() - 1, stack.end());
    stack.front() = partner->mapData();
  }
}

// Goes back one step if the newest stacked data match the wanted range, which saves extracting
// them again. Older entries are not searched, and false leaves the stack untouched.
bool MapView_DisplayManager::testMapDataStackForDataRect(const Rect& rect) {
  const ChromatogramMapDataDictionary newest = mapDataStack_.front();
  if (!newest.mapData || !newest.xyRange) return false;
  if (!stackedMapDataMatches(rectOfMapRect(*newest.xyRange), rect)) return false;
  // The newest entry was copied above because this shift overwrites it: A, B, C becomes B, C and
  // an empty last place. The stack is shortened before setMapData draws.
  std::move(mapDataStack_.begin() + 1, mapDataStack_.end(), mapDataStack_.begin());
  mapDataStack_.back() = {};
  setMapData(newest);
  return true;
}

// Follows a linked display along m/z only; its times are not passed on. The tolerance is the first
// spectrum's uncertainty at the upper end of the other's range, the view width counts as 0 without
// a view, and no result from followedMzBounds means this map stays where it is.
void MapView_DisplayManager::observeLinkedDisplayedDataBounds(Link& /*link*/, DisplayPane_DisplayManager& observed) {
  Chromatogram* run = chromatogram();
  Spectrum* first = run != nullptr ? firstSpectrum(*run) : nullptr;
  if (first == nullptr) return;
  const Rect theirs = observed.displayedDataBounds();
  const double viewWidth = mapView_ ? mapView_->width() : 0.0;
  const std::optional<Rect> followed =
      followedMzBounds(displayedDataBounds_, theirs, first->xUncertaintyAtX(theirs.maxX()), viewWidth);
  if (followed) drawMapFromXToX(followed->x, followed->maxX());
}

// ---- Life cycle

std::set<const MapView_DisplayManager*>& MapView_DisplayManager::liveManagers() {
  static std::set<const MapView_DisplayManager*> managers;
  return managers;
}

// The base state is written before the map's own values, in the order decodeState reads them. The
// stored map is saved as an address and not as data, and the stack of earlier map data is left
// out.
void MapView_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  ChromatogramMap* map = chromatogramMap();
  MapViewArchive::encode(archiver, MapViewSavedState{.chromatogramMapURI = map != nullptr ? std::optional(uriOfObject(*map))
                                                                                            : std::nullopt,
                                                     .displayedDataBounds = displayedDataBounds_,
                                                     .basicMapColor = basicMapColor_,
                                                     .isOverlay = isOverlay_,
                                                     .upperNormRangeValue = upperNormRangeValue_,
                                                     .lowerNormRangeValue = lowerNormRangeValue_,
                                                     .intensityMax = intensityMax_,
                                                     .alpha = alpha_,
                                                     .mapImage = mapImage()});
}

Expected<void> MapView_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  // The saved values are decoded completely before any member of this class changes, so a bad
  // archive leaves the map, staining and image as they were.
  Expected<MapViewSavedState> saved = MapViewArchive::decode(unarchiver);
  if (!saved) return unexpected(saved.error());
  ChromatogramMap* map = nullptr;
  if (saved->chromatogramMapURI) {
    map = dynamic_cast<ChromatogramMap*>(environment().objectOfURI(*saved->chromatogramMapURI));
    // An address that leads to no map marks the display as not restorable but is no error: the
    // remaining values are still taken over, and the present map is kept.
    if (map == nullptr) setCouldNotBeRestored(true);
  }
  if (map != nullptr) setChromatogramMap(map);
  // The members are set directly, without their setters, so restoring notifies no observers, moves
  // no view and starts no drawing.
  displayedDataBounds_ = saved->displayedDataBounds;
  basicMapColor_ = saved->basicMapColor;
  isOverlay_ = saved->isOverlay;
  upperNormRangeValue_ = saved->upperNormRangeValue;
  lowerNormRangeValue_ = saved->lowerNormRangeValue;
  intensityMax_ = saved->intensityMax;
  alpha_ = saved->alpha;
  {
    std::lock_guard lock(imageLock_);
    mapImage_ = std::move(saved->mapImage);
  }
  // Stacked data and the current extraction belong to the state just replaced and are dropped. The
  // change flag goes last, since setChromatogramMap above invalidates the state.
  mapDataStack_ = {};
  extraction_->forgetCurrent();
  setHasChanges(false);
  return {};
}

// The archived state does not include the stack of earlier map data, so it is handed to the copy
// here. Returns nullptr if copy() gives nothing or a display of another class.
std::shared_ptr<MapView_DisplayManager> MapView_DisplayManager::copyMapView() const {
  auto made = std::dynamic_pointer_cast<MapView_DisplayManager>(copy());
  if (made == nullptr) return nullptr;
  made->mapDataStack_ = mapDataStack_;
  made->setHasChanges(false);
  return made;
}

// Compares the stored objects themselves, so two maps with equal data count as different. Managers
// that are not alive at the moment are not considered.
bool MapView_DisplayManager::anotherManagerShows(const ChromatogramMap& map) const {
  for (const MapView_DisplayManager* manager : liveManagers())
    if (manager != this && manager->chromatogramMap() == &map) return true;
  return false;
}

// Deletes the stored map with the display if no other live manager shows it, and otherwise only
// lets go of it. In both cases an undo step for the map is registered before the base class does
// its own part.
void MapView_DisplayManager::deleteWithUndo(UndoManager* undo) {
  if (ChromatogramMap* map = chromatogramMap()) {
    // A copy (the zoom window, a second window) shows the same stored map: it stays theirs.
    if (!anotherManagerShows(*map)) {
      if (undo != nullptr) {
        // The map's contents must be copied before the deletion below. If that fails, the deletion
        // still goes ahead and only the undo step for the map is left out.
        Expected<ObjectDictionary> dictionary = objectAsDictionary(*map);
        if (dictionary) {
          // The undo action holds a weak reference, so it does not keep the display alive and does
          // nothing once the display is gone.
          std::weak_ptr<DisplayPane_DisplayManager> self = weak_from_this();
          undo->registerUndo(this, [self, saved = std::move(*dictionary)] {
            if (auto manager = std::dynamic_pointer_cast<MapView_DisplayManager>(self.lock()))
              manager->restoreAfterDeletion(saved);
          });
        } else {
          logWarning(displaysLogCategory, "The map of a deleted display cannot be restored: " +
                                              dictionary.error().description());
        }
      }
      if (map->displayManager() == this) map->setDisplayManager(nullptr);
      if (ManagedObjectContext* context = map->managedObjectContext())
        ignoreResult(context->deleteObject(map), "a map of the main context can always be deleted");
    } else {
      if (map->displayManager() == this) map->setDisplayManager(nullptr);
      if (undo != nullptr) {
        std::weak_ptr<DisplayPane_DisplayManager> self = weak_from_this();
        // The handle is captured by value because the member is emptied below; undoing takes up
        // the same stored map again, with no need to rebuild it.
        undo->registerUndo(this, [self, shown = chromatogramMap_] {
          if (auto manager = std::dynamic_pointer_cast<MapView_DisplayManager>(self.lock()))
            manager->setChromatogramMap(shown.as<ChromatogramMap>());
        });
      }
      // A deleted display shows the map no more, so that the last one showing it deletes it.
      chromatogramMap_ = ManagedObjectHandle();
    }
  }
  DisplayPane_DisplayManager::deleteWithUndo(undo);
}

// Undo builds a new stored object and fills it from the saved dictionary. A map restored only in
// part is still shown, with the error logged, while a failed insertion or a missing main context
// leaves the pane without a map.
void MapView_DisplayManager::restoreAfterDeletion(const ObjectDictionary& dictionary) {
  ManagedObjectContext* context = environment().mainContext;
  if (context == nullptr) return;
  Expected<ManagedObject*> made = context->insertNewObjectForEntityForName(dictionary.entityName);
  if (!made) {
    logError(displaysLogCategory, "The map of a display could not be restored: " + made.error().description());
    return;
  }
  if (Expected<void> restored = restoreObjectFromDictionary(**made, dictionary); !restored)
    logError(displaysLogCategory, "The map of a display was restored in part: " + restored.error().description());
  setChromatogramMap(dynamic_cast<ChromatogramMap*>(*made));
}

void MapView_DisplayManager::mutateToViewController(DisplayPane_DisplayManager& other) {
  auto* map = dynamic_cast<MapView_DisplayManager*>(&other);
  // This display is of the other's class or a subclass of it.
  if (map == nullptr || (typeid(other) != typeid(MapView_DisplayManager) && typeid(other) != typeid(*this))) return;
  // The other's range has to be set first, since redrawMap draws whatever range is shown now; if
  // that is zero, the run's first range is chosen instead.
  setDisplayedDataBounds(map->displayedDataBounds());
  redrawMap();
}

}  // namespace tessivane
