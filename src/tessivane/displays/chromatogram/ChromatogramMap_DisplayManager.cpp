/*
 * Keeps a run's map together with an ordered list of overlay maps and shows them as one picture. A
 * range is drawn by the run's map and then by the overlays; a finished image arrives at
 * newImageFromSource, which gives the map view the run's image and a callback that reads the
 * overlay list when the view paints. The list is the shared state: the methods that add, remove or
 * reorder overlays call overlaysChanged, so that the controls and the saved state follow. Overlays
 * read from a saved pane wait in the list, unattached, until makeView hands them to the new pane.
 */
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <typeinfo>

#include <fmt/core.h>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/groups/ChromatogramTimeTransformator.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"

#include <QtCore/QPointer>

namespace tessivane {

namespace {

// Whether pane is a plain map view, not a pane of a kind derived from it.
bool isExactlyAMapView(const MapView_DisplayManager& pane) { return typeid(pane) == typeid(MapView_DisplayManager); }

// The overlay a saved entry describes, or nullptr (with a log line) for one that is no map's.
std::shared_ptr<MapView_DisplayManager> decodedOverlay(const PaneEnvironment& environment, const ArchiveValue& entry,
                                                       std::size_t index) {
  const Data* bytes = entry.dataValue();
  std::shared_ptr<DisplayPane_DisplayManager> decoded = bytes != nullptr ? environment.decodePane(*bytes) : nullptr;
  auto overlay = std::dynamic_pointer_cast<MapView_DisplayManager>(decoded);
  // The null test has to come first: a non-null overlay proves that decoded is non-null before it
  // is dereferenced. The cast alone is not enough, since a saved chromatogram map pane would pass
  // it as a derived kind; only the exact type is taken.
  if (overlay == nullptr || decoded->couldNotBeRestored() || !isExactlyAMapView(*overlay)) {
    logWarning(displaysLogCategory,
               fmt::format("Overlay {} of a saved map pane is not a map and is left out", index + 1));
    return nullptr;
  }
  return overlay;
}

// An overlay like another pane's: the same run, group, colour, staining, opacity, range and history,
// over a stored map of its own, aligned to base, in overlay's environment.
std::shared_ptr<MapView_DisplayManager> ownCopyOfOverlay(const MapView_DisplayManager& overlay, Chromatogram* base) {
  Chromatogram* run = overlay.chromatogram();
  if (run == nullptr) return nullptr;
  auto copy =
      makeManager<MapView_DisplayManager>(overlay.environment(), std::string(MapView_DisplayManager::mapViewNib), run);
  ChromatogramMap* from = overlay.chromatogramMap();
  ChromatogramGroup* group = from != nullptr ? from->chromatogramGroup() : nullptr;
  if (ChromatogramMap* to = copy->chromatogramMap()) {
    to->setChromatogramGroup(group);
    if (group != nullptr) to->setTimeTransformator(std::make_unique<ChromatogramTimeTransformator>(group, base, run));
  }
  // Marking comes before the colour and the opacity because it sets starting values for them; done
  // afterwards it would overwrite what was copied.
  copy->setIsOverlay(true);
  copy->setBasicMapColor(overlay.basicMapColor());
  copy->setAlpha(overlay.alpha());
  if (overlay.intensityMax()) copy->setIntensityMax(*overlay.intensityMax());
  if (overlay.upperNormRangeValue()) copy->setUpperNormRangeValue(*overlay.upperNormRangeValue());
  if (overlay.lowerNormRangeValue()) copy->setLowerNormRangeValue(*overlay.lowerNormRangeValue());
  copy->setDisplayedDataBounds(overlay.displayedDataBounds());
  copy->setMapDataStack(overlay.mapDataStack());
  return copy;
}

}  // namespace

ChromatogramMap_DisplayManager::ChromatogramMap_DisplayManager(std::string nibName, Chromatogram* chromatogram)
    : Map_DisplayManager(std::move(nibName), chromatogram) {
  setHasChanges(false);
}

ChromatogramMap_DisplayManager::~ChromatogramMap_DisplayManager() {
  if (auto* pane = dynamic_cast<ChromatogramMap_Display*>(viewIfLoaded())) pane->releaseMapView();
  // The overlays' maps of a pane no collection saves would stay in the store for good, as its own
  // map would; those of a saved pane stay for the pane to be read back with.
  if (dataCollection() != nullptr) return;
  // The list is emptied before the walk, so a call that comes back into this object finds no
  // overlays, while the temporary keeps each controller alive to the end of the loop.
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : std::exchange(overlays_, {})) {
    overlay->showInMapView(nullptr);
    overlay->deleteWithUndo(nullptr);
  }
}

DisplayPane* ChromatogramMap_DisplayManager::makeView() {
  // The list is emptied as its overlays are passed on: addOverlay ignores one that is still listed
  // and would not attach it to the new map view.
  auto* pane = new ChromatogramMap_Display(*this, delayedTaskScheduler());
  // Overlays read back with the pane come with their controls.
  if (!overlays_.empty()) pane->addOverlayMapsWithOverlayDisplayManagers(std::exchange(overlays_, {}));
  setHasChanges(false);
  return pane;
}

void ChromatogramMap_DisplayManager::attachOverlay(MapView_DisplayManager& overlay) {
  // Marking an overlay sets its starting staining and alpha: one marked before keeps its own.
  if (!overlay.isOverlay()) overlay.setIsOverlay(true);
  if (isViewLoaded()) overlay.showInMapView(mapView());
}

// The state is invalidated even with no view loaded. No picture is composed here; a caller that
// needs one asks newImageFromSource itself, as setOverlays does.
void ChromatogramMap_DisplayManager::overlaysChanged() {
  invalidateState();
  if (auto* pane = dynamic_cast<ChromatogramMap_Display*>(viewIfLoaded())) pane->overlaysChanged();
}

// Compares addresses, not contents. Null and unknown pointers give end(), since the list holds no
// null entries, and the iterator is good only until the list next changes.
ChromatogramMap_DisplayManager::Overlays::iterator ChromatogramMap_DisplayManager::findOverlay(
    const MapView_DisplayManager* overlay) {
  return std::find_if(overlays_.begin(), overlays_.end(), [overlay](const auto& each) { return each.get() == overlay; });
}

void ChromatogramMap_DisplayManager::setOverlays(Overlays overlays) {
  std::erase(overlays, nullptr);
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : overlays) attachOverlay(*overlay);
  overlays_ = std::move(overlays);
  overlaysChanged();
  newImageFromSource(*this);
}

void ChromatogramMap_DisplayManager::addOverlay(std::shared_ptr<MapView_DisplayManager> overlay) {
  if (overlay == nullptr || findOverlay(overlay.get()) != overlays_.end()) return;
  attachOverlay(*overlay);
  overlays_.push_back(std::move(overlay));
  overlaysChanged();
}

void ChromatogramMap_DisplayManager::removeOverlay(MapView_DisplayManager* overlay) {
  const auto found = findOverlay(overlay);
  if (found == overlays_.end()) return;
  // This copy keeps the controller alive: the list may hold the last reference, and erasing it
  // would otherwise destroy the overlay before the two calls below.
  const std::shared_ptr<MapView_DisplayManager> removed = *found;
  // Erased before its map is deleted, so that a composition or lookup started by the deletion no
  // longer finds it.
  overlays_.erase(found);
  removed->showInMapView(nullptr);
  removed->deleteWithUndo(nullptr);
  overlaysChanged();
}

void ChromatogramMap_DisplayManager::moveOverlayToTop(MapView_DisplayManager* overlay) {
  const auto found = findOverlay(overlay);
  if (found == overlays_.end() || std::next(found) == overlays_.end()) return;
  // Rotating keeps the order of the others: with A, B, C from bottom to top, raising A gives B, C,
  // A.
  std::rotate(found, std::next(found), overlays_.end());
  overlaysChanged();
}

void ChromatogramMap_DisplayManager::normalizeMapImageToIntensityRange(Interval interval, bool ignoringOverlays) {
  // The base method has no parameter for the overlays, so the choice travels in this member to the
  // one-argument newImageFromSource. The former value is put back, not false, so that a call
  // nested in another leaves the outer one's choice standing.
  const bool before = std::exchange(ignoringOverlaysInNewImages_, ignoringOverlays);
  Map_DisplayManager::normalizeMapImageToIntensityRange(interval);
  ignoringOverlaysInNewImages_ = before;
}

bool ChromatogramMap_DisplayManager::hasMSMSChromatogramMenu() const {
  Chromatogram* run = chromatogram();
  return run != nullptr && run->parallelFragmentation().value_or(false);
}

std::string ChromatogramMap_DisplayManager::kindOfObject() const {
  Chromatogram* run = chromatogram();
  return run != nullptr ? run->kindOfObject() : std::string();
}

std::string ChromatogramMap_DisplayManager::objectName() const {
  Chromatogram* run = chromatogram();
  return run != nullptr ? run->objectName() : std::string();
}

void ChromatogramMap_DisplayManager::drawMapFromXToXFromYToY(double x0, double x1, double y0, double y1) {
  Map_DisplayManager::drawMapFromXToXFromYToY(x0, x1, y0, y1);
  // Drawing may end in a change of the list (a run deleted meanwhile): walk a copy.
  const Overlays current = overlays_;
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : current) overlay->drawMapFromXToXFromYToY(x0, x1, y0, y1);
}

bool ChromatogramMap_DisplayManager::isThisOrAnOverlay(const MapView_DisplayManager& source) const {
  return &source == this || std::any_of(overlays_.begin(), overlays_.end(),
                                        [&source](const auto& overlay) { return overlay.get() == &source; });
}

void ChromatogramMap_DisplayManager::newImageFromSource(MapView_DisplayManager& source, bool ignoringOverlays) {
  if (!isThisOrAnOverlay(source)) return;
  const QImage base = mapImage();
  MapView* view = mapView();
  // The run's image is the ground of the picture: until it exists nothing is shown, even when the
  // source is an overlay whose image is ready.
  if (base.isNull() || view == nullptr) return;
  view->zoomToDataBounds(source.displayedDataBounds());
  // Overlays added after this composition show with the next one.
  if (ignoringOverlays || overlays_.empty()) {
    view->setImage(base);
    return;
  }
  // The callback runs when the view paints, possibly after this controller has gone; the guarded
  // pointer then yields no layers. Images and alphas are read at each call, so a changed opacity
  // needs no new callback. Layers follow the list, lowest first.
  view->setImage(base, [manager = QPointer<ChromatogramMap_DisplayManager>(this)] {
    std::vector<MapView::OverlayImage> layers;
    if (manager == nullptr) return layers;
    for (const std::shared_ptr<MapView_DisplayManager>& overlay : manager->overlays_)
      layers.push_back(MapView::OverlayImage{overlay->mapImage(), overlay->alpha()});
    return layers;
  });
}

void ChromatogramMap_DisplayManager::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  const auto deleted = [&objects](const std::shared_ptr<MapView_DisplayManager>& overlay) {
    ManagedObject* run = overlay->chromatogram();
    return run != nullptr && std::find(objects.begin(), objects.end(), run) != objects.end();
  };
  // Collected first and removed in a second walk, because removeOverlay erases from the very list
  // that is being walked.
  std::vector<MapView_DisplayManager*> going;
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : overlays_)
    if (deleted(overlay)) going.push_back(overlay.get());
  if (going.empty()) return;
  for (MapView_DisplayManager* overlay : going) removeOverlay(overlay);
  newImageFromSource(*this);
}

void ChromatogramMap_DisplayManager::mutateToViewController(DisplayPane_DisplayManager& other) {
  auto* map = dynamic_cast<ChromatogramMap_DisplayManager*>(&other);
  // Only a plain chromatogram map pane or one of exactly this object's type is taken. The test
  // precedes the base call, so a refused pane changes nothing here.
  if (map == nullptr || (typeid(other) != typeid(ChromatogramMap_DisplayManager) && typeid(other) != typeid(*this))) return;
  Map_DisplayManager::mutateToViewController(other);
  // The copy's overlays are its own, over maps of their own: closing either pane, or taking an
  // overlay out of it, leaves the other's as they are.
  Overlays copies;
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : map->overlays_)
    if (auto copy = ownCopyOfOverlay(*overlay, chromatogram())) copies.push_back(std::move(copy));
  auto* pane = dynamic_cast<ChromatogramMap_Display*>(viewIfLoaded());
  if (pane != nullptr) pane->removeAllOverlayMapsWithDisplay(false);
  ChromatogramMap* own = chromatogramMap();
  const ChromatogramMap* others = map->chromatogramMap();
  if (own != nullptr && others != nullptr && own != others) own->setChromatogramGroup(others->chromatogramGroup());
  // A loaded pane adds the copies itself. Without one they go straight into the list, and makeView
  // attaches them later.
  if (pane != nullptr) {
    pane->addOverlayMapsWithOverlayDisplayManagers(copies);
    return;
  }
  overlays_ = std::move(copies);
  overlaysChanged();
}

Data ChromatogramMap_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  // Without a stored map the URI key is missing, while the range is always written; a reader has
  // to allow for that.
  if (ChromatogramMap* map = chromatogramMap()) archiver.encodeString(chromatogramMapURIKey, uriOfObject(*map));
  archiver.encodeValue(displayedDataBoundsKey, archiveValueOfRect(displayedDataBounds()));
  return archiver.encodedData();
}

void ChromatogramMap_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  Map_DisplayManager::encodeState(archiver);
  ArchiveValue::Array saved;
  // Written from the lowest to the topmost, so the array's order alone carries the stacking.
  for (const std::shared_ptr<MapView_DisplayManager>& overlay : overlays_)
    saved.emplace_back(environment().kinds().encode(*overlay));
  archiver.encodeValue(overlaysKey, ArchiveValue(std::move(saved)));
}

Expected<void> ChromatogramMap_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = Map_DisplayManager::decodeState(unarchiver); !base) return base;
  // Gathered in a local list, so that an error returned below leaves the present overlays as they
  // are.
  Overlays overlays;
  if (unarchiver.containsValueForKey(overlaysKey)) {
    Expected<ArchiveValue> saved = unarchiver.decodeValue(overlaysKey, AllowedTypes{});
    // A value that cannot be decoded fails the whole pane, whereas a readable value of the wrong
    // type only costs the overlays.
    if (!saved) return unexpected(saved.error());
    if (const ArchiveValue::Array* entries = saved->arrayValue()) {
      for (std::size_t index = 0; index < entries->size(); ++index)
        if (auto overlay = decodedOverlay(environment(), (*entries)[index], index))
          overlays.push_back(std::move(overlay));
    } else {
      logWarning(displaysLogCategory, "The overlays of a saved map pane are not a list and are left out");
    }
  }
  overlays_ = std::move(overlays);
  setHasChanges(false);
  return {};
}

}  // namespace tessivane
