// MapView_DisplayManager - extracting map data: whole new maps and the strips a pan leaves
// uncovered, one current fill at a time, with its completion on the main queue.
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "foundations/TerminationHold.h"
#include "platform/core/Fatal.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/runs/RunOperationRegistry.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapImageColouring.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapExtractionPlan.h"

namespace tessivane {

Value MapView_DisplayManager::valueOfDataRange(const Rect& range) {
  return Value(Value::Array{range.x, range.y, range.width, range.height});
}

Rect MapView_DisplayManager::dataRangeOfValue(const Value* value) {
  const Value::Array* numbers = value != nullptr ? value->arrayValue() : nullptr;
  if (numbers == nullptr || numbers->size() != 4) return zeroRect;
  double parts[4];
  for (std::size_t index = 0; index < 4; ++index) {
    const std::optional<double> number = (*numbers)[index].doubleValue();
    if (!number || !std::isfinite(*number)) return zeroRect;
    parts[index] = *number;
  }
  return Rect{parts[0], parts[1], parts[2], parts[3]};
}

void MapView_DisplayManager::generateMapData(double x0, double x1, double y0, double y1) {
  const ChromatogramMapDataDictionary present = mapData();
  const ScreenPixels screen = screenPixels();
  const std::optional<MapDataGrid> grid = checkedGrid(present);
  if (!grid) {
    const MapSize size = mapGridForScreen(screen.width, screen.height);
    generateMapDataWithGrid(x0, x1, y0, y1, size.height, size.width);
    return;
  }
  const MapSize size = extractionMapGrid(MapSize{grid->columns, grid->rows}, screen.width, screen.height);
  if (presentMapDataTakesStrips(grid->xyRange, Rect{x0, y0, x1 - x0, y1 - y0}))
    fillMapData(x0, x1, y0, y1, size.height, size.width, present);
  else
    generateMapDataWithGrid(x0, x1, y0, y1, size.height, size.width);
}

void MapView_DisplayManager::generateMapDataWithGrid(double x0, double x1, double y0, double y1, std::uint64_t rows,
                                                     std::uint64_t columns) {
  const Rect range = mapRectBetween(x0, x1, y0, y1);
  const MapSize grid{columns, rows};
  startExtraction(range, grid, {MapDataPiece{.xyRange = mapRectOfRect(range), .mapSize = grid, .mapData = std::nullopt}});
}

void MapView_DisplayManager::fillMapData(double x0, double x1, double y0, double y1, std::uint64_t rows,
                                         std::uint64_t columns, const ChromatogramMapDataDictionary& present) {
  const std::optional<MapDataGrid> grid = checkedGrid(present);
  const Rect wanted{x0, y0, x1 - x0, y1 - y0};
  const std::optional<std::vector<Rect>> strips =
      grid ? missingMapStrips(grid->xyRange, wanted) : std::optional<std::vector<Rect>>{};
  if (!strips) {
    generateMapDataWithGrid(x0, x1, y0, y1, rows, columns);
    return;
  }
  std::vector<MapDataPiece> pieces;
  // The present cells go as they are stored: the fill reads them on its own thread.
  pieces.push_back(MapDataPiece{.xyRange = *present.xyRange,
                                .mapSize = *present.mapSize,
                                .mapData = std::nullopt,
                                .yStart = static_cast<float>(present.xyRange->y),
                                .storedMapData = present.mapData});
  for (const Rect& strip : *strips) {
    pieces.push_back(MapDataPiece{.xyRange = mapRectOfRect(strip),
                                  .mapSize = mapStripGrid(strip, wanted, MapSize{grid->columns, grid->rows}),
                                  .mapData = std::nullopt});
  }
  startExtraction(wanted, MapSize{columns, rows}, std::move(pieces));
}

void MapView_DisplayManager::startExtraction(const Rect& range, MapSize grid, std::vector<MapDataPiece> pieces) {
  Chromatogram* run = chromatogram();
  if (run == nullptr) return;
  if (currentExtraction_ && !currentExtraction_->isFinished()) currentExtraction_->cancel();
  NotificationCenter::defaultCenter().post(std::string(dataExtractionTermination), mapView_.data(),
                                           Value(Value::Dictionary{{std::string(dataRangeOfInterestKey), valueOfDataRange(range)}}));
  const std::optional<ProcessServices> services = ProcessServices::of(run->managedObjectContext());
  if (!services) {
    logError(displaysLogCategory, "A chromatogram map cannot be read without the program's services.");
    return;
  }
  Expected<std::shared_ptr<MapDataFilling>> made =
      services->registry<RunOperationRegistry>().mapDataFill(MapDataFillJob{.chromatogramID = run->objectID(),
                                                                              .mapDatas = std::move(pieces),
                                                                              .dataRangeOfInterest = mapRectOfRect(range),
                                                                              .mapSizeOfInterest = grid,
                                                                              .importManager = nullptr});
  if (!made) {
    logError(displaysLogCategory, "A chromatogram map cannot be read: " + made.error().description());
    return;
  }
  std::shared_ptr<MapDataFilling> fill = std::move(*made);
  currentExtractionRange_ = range;
  const std::uint64_t generation = ++extractionGeneration_;
  // Termination is held off from the launch until the completion has run (or was dropped with the
  // main queue).
  auto hold = std::make_shared<TerminationHold>(services->delegate(), extractionReason, extractionFinishedReason);
  std::weak_ptr<DisplayPane_DisplayManager> self = weak_from_this();
  auto coloured = std::make_shared<std::optional<ColouredMapImage>>();
  auto completion = std::make_shared<BlockOperation>([self, fill, generation, hold, coloured]() mutable {
    if (auto manager = std::dynamic_pointer_cast<MapView_DisplayManager>(self.lock()))
      manager->extractionEnded(fill, generation, std::move(*coloured));
    hold.reset();
  });
  std::shared_ptr<Operation> colouring = colouringOfFilledMap(fill, coloured);
  if (!completion->addDependency(colouring != nullptr ? colouring : std::static_pointer_cast<Operation>(fill)))
    fatalError("a map's completion cannot wait for its fill");
  ignoreResult(MainQueue::shared().addOperation(completion), "the main queue refuses operations only while the process ends");
  currentExtraction_ = fill;
  mapView()->extractionStarted();
  if (colouring != nullptr && !services->defaultQueue().addOperation(colouring))
    fatalError("a map's colouring cannot be queued");
  if (!services->defaultQueue().addOperation(fill)) fatalError("a map's fill cannot be queued");
}

std::shared_ptr<Operation> MapView_DisplayManager::colouringOfFilledMap(
    const std::shared_ptr<MapDataFilling>& fill, const std::shared_ptr<std::optional<ColouredMapImage>>& coloured) const {
  // Without staining bounds of its own the pane stains from the filled cells, known only then.
  const std::optional<Interval> interval = paneStainingInterval();
  if (!interval) return nullptr;
  MapImageRecipe recipe{.present = {}, .own = ownMapForColouring(), .shown = {}, .interval = *interval,
                        .style = colouringStyle()};
  auto colouring = std::make_shared<BlockOperation>([fill, recipe = std::move(recipe), coloured]() mutable {
    if (fill->isCancelled()) return;
    std::optional<ChromatogramMapDataDictionary> filled = fill->filledStoredMapData();
    if (!filled || !filled->xyRange) return;
    // The rectangle the main thread shows the filled map over, reckoned the same way.
    const Rect range = rectOfMapRect(*filled->xyRange);
    recipe.shown = mapRectBetween(range.x, range.maxX(), range.y, range.maxY());
    recipe.present = std::move(*filled);
    *coloured = colourMapImage(std::move(recipe));
  });
  if (!colouring->addDependency(fill)) fatalError("a map's colouring cannot wait for its fill");
  return colouring;
}

void MapView_DisplayManager::extractionEnded(const std::shared_ptr<MapDataFilling>& fill, std::uint64_t generation,
                                             std::optional<ColouredMapImage> coloured) {
  if (currentExtraction_ == fill) currentExtraction_ = nullptr;
  if (mapView_) mapView_->extractionEnded();
  // A fill overtaken by a newer one is stale even when it finished before it could be cancelled.
  if (fill->isCancelled() || generation != extractionGeneration_) return;
  Chromatogram* run = chromatogram();
  if (chromatogramMap() == nullptr || run == nullptr || run->isDeleted()) {
    // The run went while its map was read: nothing is written, the pane shows nothing.
    setMapImage(QImage());
    return;
  }
  // The stored form was made on the fill's thread: the cells reach the map without a conversion here.
  const std::optional<ChromatogramMapDataDictionary> filled =
      coloured ? std::optional(coloured->recipe.present) : fill->filledStoredMapData();
  if (!filled) return;
  // The image coloured ahead is taken when nothing that decides its pixels changed meanwhile.
  colouredInAdvance_ = std::move(coloured);
  setMapData(*filled);
  colouredInAdvance_.reset();
}

void MapView_DisplayManager::adaptToDevicePixelRatio(double oldRatio, double newRatio) {
  const ChromatogramMapDataDictionary present = mapData();
  const std::optional<MapDataGrid> grid = checkedGrid(present);
  if (!grid) return;
  const ScreenPixels screen = screenPixels();
  const std::optional<MapSize> finer =
      finerMapGridAfterMove(MapSize{grid->columns, grid->rows}, oldRatio, newRatio, screen.width, screen.height);
  if (!finer) return;
  const Rect& range = grid->xyRange;
  generateMapDataWithGrid(range.x, range.maxX(), range.y, range.maxY(), finer->height, finer->width);
}

}  // namespace tessivane
