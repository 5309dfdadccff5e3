// MapView_DisplayManager - the saved state of a map pane, its copies, its deletion with undo and
// its mutation into another map pane.
#include <set>
#include <typeinfo>

#include "foundations/AttributesCopyDelete.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/core/UndoManager.h"
#include "stored/ChromatogramMap.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"
#include "tessivane/drawing/PngEncoding.h"

namespace tessivane {
namespace {

constexpr std::size_t pixelColorBytes = 4;

Expected<std::optional<double>> decodeOptionalNumber(KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return std::optional<double>{};
  Expected<double> number = unarchiver.decodeDouble(key);
  if (!number) return unexpected(number.error());
  return std::optional<double>(*number);
}

}  // namespace

std::set<const MapView_DisplayManager*>& MapView_DisplayManager::liveManagers() {
  static std::set<const MapView_DisplayManager*> managers;
  return managers;
}

void MapView_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  if (ChromatogramMap* map = chromatogramMap()) {
    archiver.encodeString(chromatogramMapURIKey, uriOfObject(*map));
  }
  archiver.encodeValue(displayedDataBoundsKey, archiveValueOfRect(displayedDataBounds_));
  const std::uint8_t color[pixelColorBytes] = {basicMapColor_.red, basicMapColor_.green, basicMapColor_.blue,
                                               basicMapColor_.alpha};
  archiver.encodeData(basicMapColorKey, color);
  archiver.encodeBool(isOverlayKey, isOverlay_);
  if (upperNormRangeValue_) archiver.encodeDouble(upperNormRangeValueKey, *upperNormRangeValue_);
  if (lowerNormRangeValue_) archiver.encodeDouble(lowerNormRangeValueKey, *lowerNormRangeValue_);
  if (intensityMax_) archiver.encodeDouble(intensityMaxKey, *intensityMax_);
  archiver.encodeDouble(alphaKey, alpha_);
  const QImage image = mapImage();
  if (!image.isNull()) archiver.encodeData(mapImageKey, pngDataOfImage(image));
}

Expected<void> MapView_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  ChromatogramMap* map = nullptr;
  if (unarchiver.containsValueForKey(chromatogramMapURIKey)) {
    Expected<std::string> uri = unarchiver.decodeString(chromatogramMapURIKey);
    if (!uri) return unexpected(uri.error());
    map = dynamic_cast<ChromatogramMap*>(environment().objectOfURI(*uri));
    if (map == nullptr) setCouldNotBeRestored(true);
  }
  Rect bounds;
  if (unarchiver.containsValueForKey(displayedDataBoundsKey)) {
    Expected<Rect> decoded = decodeRect(unarchiver, displayedDataBoundsKey);
    if (!decoded) return unexpected(decoded.error());
    bounds = *decoded;
  }
  PixelColor color;
  if (unarchiver.containsValueForKey(basicMapColorKey)) {
    Expected<Data> bytes = unarchiver.decodeData(basicMapColorKey);
    if (!bytes) return unexpected(bytes.error());
    if (bytes->size() == pixelColorBytes) color = PixelColor{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
  }
  bool overlay = false;
  if (unarchiver.containsValueForKey(isOverlayKey)) {
    Expected<bool> decoded = unarchiver.decodeBool(isOverlayKey);
    if (!decoded) return unexpected(decoded.error());
    overlay = *decoded;
  }
  Expected<std::optional<double>> upper = decodeOptionalNumber(unarchiver, upperNormRangeValueKey);
  Expected<std::optional<double>> lower = decodeOptionalNumber(unarchiver, lowerNormRangeValueKey);
  Expected<std::optional<double>> maximum = decodeOptionalNumber(unarchiver, intensityMaxKey);
  Expected<std::optional<double>> alpha = decodeOptionalNumber(unarchiver, alphaKey);
  for (const auto* number : {&upper, &lower, &maximum, &alpha})
    if (!*number) return unexpected(number->error());
  QImage image;
  if (unarchiver.containsValueForKey(mapImageKey)) {
    Expected<Data> png = unarchiver.decodeData(mapImageKey);
    if (!png) return unexpected(png.error());
    if (!image.loadFromData(png->data(), static_cast<int>(png->size()), "PNG"))
      return unexpected(Error::invalidArgument("the map image of the display is not a PNG image"));
    image = image.convertToFormat(QImage::Format_RGBA8888);
  }
  if (map != nullptr) setChromatogramMap(map);
  displayedDataBounds_ = bounds;
  basicMapColor_ = color;
  isOverlay_ = overlay;
  upperNormRangeValue_ = *upper;
  lowerNormRangeValue_ = *lower;
  intensityMax_ = *maximum;
  alpha_ = alpha->value_or(1.0);
  {
    std::lock_guard lock(imageLock_);
    mapImage_ = std::move(image);
  }
  mapDataStack_ = {};
  currentExtraction_ = nullptr;
  setHasChanges(false);
  return {};
}

std::shared_ptr<MapView_DisplayManager> MapView_DisplayManager::copyMapView() const {
  auto made = std::dynamic_pointer_cast<MapView_DisplayManager>(copy());
  if (made == nullptr) return nullptr;
  made->mapDataStack_ = mapDataStack_;
  made->setHasChanges(false);
  return made;
}

bool MapView_DisplayManager::anotherManagerShows(const ChromatogramMap& map) const {
  for (const MapView_DisplayManager* manager : liveManagers())
    if (manager != this && manager->chromatogramMap() == &map) return true;
  return false;
}

void MapView_DisplayManager::deleteWithUndo(UndoManager* undo) {
  if (ChromatogramMap* map = chromatogramMap()) {
    // A copy (the zoom window, a second window) shows the same stored map: it stays theirs.
    if (!anotherManagerShows(*map)) {
      if (undo != nullptr) {
        Expected<ObjectDictionary> dictionary = objectAsDictionary(*map);
        if (dictionary) {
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
  setDisplayedDataBounds(map->displayedDataBounds());
  redrawMap();
}

}  // namespace tessivane
