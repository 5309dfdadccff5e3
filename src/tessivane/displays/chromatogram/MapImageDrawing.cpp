// MapView_DisplayManager - the map image: map data coloured into an RGBA image of one pixel per
// cell, re-coloured in place when only the staining bounds change.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/ui/Appearance.h"

namespace tessivane {
namespace {

RgbaBitmap bitmapOf(QImage& image) {
  return RgbaBitmap{image.bits(), static_cast<std::size_t>(image.bytesPerLine()),
                    static_cast<std::uint64_t>(image.width()), static_cast<std::uint64_t>(image.height())};
}

}  // namespace

std::optional<MapView_DisplayManager::ColouringSources> MapView_DisplayManager::colouringSources() const {
  ColouringSources sources{.present = mapData(), .own = {}, .grids = {}};
  const std::optional<MapDataGrid> grid = checkedGrid(sources.present);
  if (!grid) return std::nullopt;
  sources.grids.push_back(*grid);
  ChromatogramMap* map = chromatogramMap();
  Chromatogram* run = chromatogram();
  // A map drawn in another run's time has no use for its run's own map.
  const bool transformed = isOverlay_ && map != nullptr && map->timeTransformator() != nullptr;
  if (run != nullptr && !transformed) {
    sources.own = run->mapData().value_or(ChromatogramMapDataDictionary{});
    if (std::optional<MapDataGrid> whole = checkedGrid(sources.own)) sources.grids.push_back(*whole);
  }
  return sources;
}

void MapView_DisplayManager::drawMapData(double x0, double x1, double y0, double y1) {
  const std::optional<ColouringSources> sources = colouringSources();
  if (!sources) return;
  const MapDataGrid* grid = &sources->grids.front();
  constexpr std::uint64_t largestSide = std::numeric_limits<int>::max();
  QImage image;
  if (grid->columns <= largestSide && grid->rows <= largestSide)
    image = QImage(static_cast<int>(grid->columns), static_cast<int>(grid->rows), QImage::Format_RGBA8888);
  if (image.isNull()) {
    logError(displaysLogCategory, "Failure in creating the bit map when trying to display a chromatogram.");
    return;
  }
  const Rect shown{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
  Interval interval = stainingInterval(lowerNormRangeValue_.value_or(0.0), intensityMax_.value_or(0.0));
  if (intensityMax_.value_or(0.0) == 0.0) {
    ChromatogramMap* map = chromatogramMap();
    if (map != nullptr && map->intensityMin())
      interval = stainingInterval(*map->intensityMin(), map->intensityMax().value_or(0.0f));
    else
      interval = stainingIntervalFromCells(*grid, shown);
  }
  colourMap(bitmapOf(image), sources->grids, shown, interval, colouringStyle());
  setDisplayedDataBounds(shown);
  setMapImage(std::move(image));
}

void MapView_DisplayManager::normalizeMapImageToIntensityRange(Interval interval) {
  QImage image = mapImage();
  if (image.isNull()) return;
  const std::optional<ColouringSources> sources = colouringSources();
  if (!sources) return;
  colourMap(bitmapOf(image), sources->grids, displayedDataBounds_, interval, colouringStyle());
  setMapImage(std::move(image));
}

void MapView_DisplayManager::newImageFromSource(MapView_DisplayManager& source) {
  if (&source != this || !mapView_) return;
  mapView_->zoomToDataBounds(displayedDataBounds_);
  mapView_->setImage(mapImage());
}

MapColouringStyle MapView_DisplayManager::colouringStyle() const {
  const bool dark = mapView_ ? Appearance::isDarkMode(*mapView_) : Appearance::shared().isDark();
  return MapColouringStyle{.basicColor = basicMapColor_, .darkAppearance = dark, .overlay = isOverlay_};
}

}  // namespace tessivane
