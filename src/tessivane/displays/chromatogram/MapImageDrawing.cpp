/*
 * Produces the image a map pane shows and keeps one spare image to colour the next into. A draw
 * gathers the grids, settles the staining interval, then takes an image coloured in advance or
 * colours one itself, and hands it to the manager. imageReplaced refills the spare with the image
 * just taken off the view, or has a worker make one. Members are touched on the main thread only;
 * the worker posts its result back there.
 */
#include "tessivane/displays/chromatogram/MapImageDrawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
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

MapImageDrawing::MapImageDrawing(MapView_DisplayManager& manager) : manager_(manager) {}

// An empty record stands for no map of the run's own; colouringSources then goes on with the
// present data alone.
ChromatogramMapDataDictionary MapImageDrawing::ownMapForColouring() const {
  ChromatogramMap* map = manager_.chromatogramMap();
  Chromatogram* run = manager_.chromatogram();
  // A map drawn in another run's time has no use for its run's own map.
  const bool transformed = manager_.isOverlay() && map != nullptr && map->timeTransformator() != nullptr;
  if (run == nullptr || transformed) return {};
  return run->mapData().value_or(ChromatogramMapDataDictionary{});
}

// The present data must give a grid, the own map need not. Their order matters: colouredMapImage
// takes the image size from the first grid.
std::optional<MapImageDrawing::ColouringSources> MapImageDrawing::colouringSources() const {
  ColouringSources sources{.present = manager_.mapData(), .own = ownMapForColouring(), .grids = {}};
  const std::optional<MapDataGrid> grid = manager_.checkedGrid(sources.present);
  if (!grid) return std::nullopt;
  sources.grids.push_back(*grid);
  if (std::optional<MapDataGrid> whole = manager_.checkedGrid(sources.own)) sources.grids.push_back(*whole);
  return sources;
}

// A maximum that is missing or zero counts as no bounds, and a missing lower bound counts as 0.
std::optional<Interval> MapImageDrawing::paneStainingInterval() const {
  const std::optional<double> maximum = manager_.intensityMax();
  if (maximum.value_or(0.0) == 0.0) return std::nullopt;
  return stainingInterval(manager_.lowerNormRangeValue().value_or(0.0), *maximum);
}

void MapImageDrawing::drawMapData(double x0, double x1, double y0, double y1) {
  const std::optional<ColouringSources> sources = colouringSources();
  if (!sources) return;
  const Rect shown = mapRectBetween(x0, x1, y0, y1);
  std::optional<Interval> interval = paneStainingInterval();
  if (!interval) {
    ChromatogramMap* map = manager_.chromatogramMap();
    // The stored map's bounds are used once its minimum is set, a missing maximum counting as 0;
    // otherwise the bounds come from the cells inside the shown rectangle.
    if (map != nullptr && map->intensityMin())
      interval = stainingInterval(*map->intensityMin(), map->intensityMax().value_or(0.0f));
    else
      interval = stainingIntervalFromCells(sources->grids.front(), shown);
  }
  const MapImageRecipe recipe{
      .present = sources->present, .own = sources->own, .shown = shown, .interval = *interval, .style = colouringStyle()};
  QImage image;
  if (colouredInAdvance_ && colouredInAdvance_->recipe.coloursAsTheSame(recipe)) image = std::move(colouredInAdvance_->image);
  // Dropped whether it was taken or not: an image that does not match this draw is not kept for a
  // later one.
  colouredInAdvance_.reset();
  // Moving the spare leaves the member null, until imageReplaced or the worker fills it again.
  if (image.isNull()) image = colouredMapImage(sources->grids, shown, *interval, recipe.style, std::move(spareImage_));
  if (image.isNull()) {
    logError(displaysLogCategory, "Failure in creating the bit map when trying to display a chromatogram.");
    return;
  }
  // Reached only with an image in hand, so after a failure the former bounds and image stay
  // together.
  manager_.setDisplayedDataBounds(shown);
  manager_.setMapImage(std::move(image));
}

void MapImageDrawing::normalizeMapImageToIntensityRange(Interval interval) {
  const QSize size = manager_.mapImage().size();
  // With no image shown there is nothing to stain again; a later draw settles its own interval.
  if (size.isEmpty()) return;
  const std::optional<ColouringSources> sources = colouringSources();
  if (!sources) return;
  // Every pixel is coloured again: into the spare image rather than a copy of the shown one.
  const MapColouringStyle style = colouringStyle();
  QImage image = mapImageCanvas(std::move(spareImage_), size, mapImageFormat(style));
  if (image.isNull()) return;
  colourMap(bitmapOf(image), sources->grids, manager_.displayedDataBounds(), interval, style);
  manager_.setMapImage(std::move(image));
}

void MapImageDrawing::setMapDataColouredAhead(const ChromatogramMapDataDictionary& data,
                                              std::optional<ColouredMapImage> coloured) {
  // The image coloured ahead is taken when nothing that decides its pixels changed meanwhile.
  colouredInAdvance_ = std::move(coloured);
  // The image is offered only while this call lasts, to a draw made within it. The reset
  // afterwards frees it if no draw took it.
  manager_.setMapData(data);
  colouredInAdvance_.reset();
}

void MapImageDrawing::imageReplaced(QImage previous, const QImage& shown) {
  spareImage_ = std::move(previous);
  // A null previous image, as with a pane's first picture, leaves no spare, so one like the shown
  // image is ordered.
  if (spareImage_.isNull() && !shown.isNull()) prepareSpareImage(shown.size(), shown.format());
}

// A new image's pages are first provided by the system as they are written (a page fault each
// 4 KB; tens of milliseconds for a large map on a loaded machine): the first image after a pane's
// first one, its first zoom, would pay that on the main thread.
void MapImageDrawing::prepareSpareImage(QSize size, QImage::Format format) {
  Chromatogram* run = manager_.chromatogram();
  const std::optional<ProcessServices> services =
      run != nullptr ? ProcessServices::of(run->managedObjectContext()) : std::nullopt;
  if (!services) return;
  // A weak pointer, so that the waiting job does not keep a closed pane's manager alive. It is
  // locked only on the main thread, which also means the worker can never release the last
  // reference.
  std::weak_ptr<DisplayPane_DisplayManager> self = manager_.weak_from_this();
  auto making = std::make_shared<BlockOperation>([self, size, format] {
    QImage image(size, format);
    if (image.isNull()) return;
    // The fill is there for its writes: they make the system provide the pages here on the worker.
    // The zeros themselves are coloured over later.
    image.fill(0);
    // spareImage_ belongs to the main thread, so the image is moved there; the lambda is mutable
    // because a const capture would be copied and share its pixels.
    MainQueue::shared().post([self, image = std::move(image)]() mutable {
      auto manager = std::dynamic_pointer_cast<MapView_DisplayManager>(self.lock());
      if (manager == nullptr) return;
      MapImageDrawing& drawing = manager->imageDrawing();
      // A replaced image may have become the spare while the worker ran; that one stays and this
      // one is dropped.
      if (drawing.spareImage_.isNull()) drawing.spareImage_ = std::move(image);
    });
  });
  ignoreResult(services->defaultQueue().addOperation(making), "without a spare the next image is made where it is needed");
}

// Where no map view is loaded, the application's appearance decides between dark and light.
MapColouringStyle MapImageDrawing::colouringStyle() const {
  const MapView* view = manager_.loadedMapView();
  const bool dark = view != nullptr ? Appearance::isDarkMode(*view) : Appearance::shared().isDark();
  return MapColouringStyle{.basicColor = manager_.basicMapColor(), .darkAppearance = dark, .overlay = manager_.isOverlay()};
}

}  // namespace tessivane
