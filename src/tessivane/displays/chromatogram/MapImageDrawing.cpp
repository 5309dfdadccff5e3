// MapView_DisplayManager - the map image: map data coloured into an RGBA image of one pixel per
// cell (or taken as the fill's thread coloured it), coloured again when only the staining bounds
// change.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapImageColouring.h"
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

ChromatogramMapDataDictionary MapView_DisplayManager::ownMapForColouring() const {
  ChromatogramMap* map = chromatogramMap();
  Chromatogram* run = chromatogram();
  // A map drawn in another run's time has no use for its run's own map.
  const bool transformed = isOverlay_ && map != nullptr && map->timeTransformator() != nullptr;
  if (run == nullptr || transformed) return {};
  return run->mapData().value_or(ChromatogramMapDataDictionary{});
}

std::optional<MapView_DisplayManager::ColouringSources> MapView_DisplayManager::colouringSources() const {
  ColouringSources sources{.present = mapData(), .own = ownMapForColouring(), .grids = {}};
  const std::optional<MapDataGrid> grid = checkedGrid(sources.present);
  if (!grid) return std::nullopt;
  sources.grids.push_back(*grid);
  if (std::optional<MapDataGrid> whole = checkedGrid(sources.own)) sources.grids.push_back(*whole);
  return sources;
}

std::optional<Interval> MapView_DisplayManager::paneStainingInterval() const {
  if (intensityMax_.value_or(0.0) == 0.0) return std::nullopt;
  return stainingInterval(lowerNormRangeValue_.value_or(0.0), *intensityMax_);
}

void MapView_DisplayManager::drawMapData(double x0, double x1, double y0, double y1) {
  const std::optional<ColouringSources> sources = colouringSources();
  if (!sources) return;
  const Rect shown = mapRectBetween(x0, x1, y0, y1);
  std::optional<Interval> interval = paneStainingInterval();
  if (!interval) {
    ChromatogramMap* map = chromatogramMap();
    if (map != nullptr && map->intensityMin())
      interval = stainingInterval(*map->intensityMin(), map->intensityMax().value_or(0.0f));
    else
      interval = stainingIntervalFromCells(sources->grids.front(), shown);
  }
  const MapImageRecipe recipe{
      .present = sources->present, .own = sources->own, .shown = shown, .interval = *interval, .style = colouringStyle()};
  QImage image;
  if (colouredInAdvance_ && colouredInAdvance_->recipe.coloursAsTheSame(recipe)) image = std::move(colouredInAdvance_->image);
  colouredInAdvance_.reset();
  if (image.isNull()) image = colouredMapImage(sources->grids, shown, *interval, recipe.style);
  if (image.isNull()) {
    logError(displaysLogCategory, "Failure in creating the bit map when trying to display a chromatogram.");
    return;
  }
  setDisplayedDataBounds(shown);
  setMapImage(std::move(image));
}

void MapView_DisplayManager::normalizeMapImageToIntensityRange(Interval interval) {
  const QSize size = mapImage().size();
  if (size.isEmpty()) return;
  const std::optional<ColouringSources> sources = colouringSources();
  if (!sources) return;
  // Every pixel is coloured again: a new image spares copying the shown one.
  const MapColouringStyle style = colouringStyle();
  QImage image(size, mapImageFormat(style));
  if (image.isNull()) return;
  colourMap(bitmapOf(image), sources->grids, displayedDataBounds_, interval, style);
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
