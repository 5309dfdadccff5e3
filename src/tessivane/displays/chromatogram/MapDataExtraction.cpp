/*
 * Turns a wanted data rectangle into a list of pieces, the pieces into one background fill, and
 * the filled cells into what the pane shows. generateMapData chooses between a whole new map and
 * one that keeps the present cells, and both routes meet in start. There the running fill is
 * cancelled, a new generation number is taken and a chain of operations is queued: the fill, a
 * colouring where the staining is known, and a completion on the main queue. The completion calls
 * ended, which compares its number with generation_ before it shows anything. Dependencies are set
 * before anything is queued, and the fill is queued last.
 */
#include "tessivane/displays/chromatogram/MapDataExtraction.h"

#include <algorithm>
#include <cmath>
#include <string>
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
#include "stored/runs/MapDataFilling.h"
#include "stored/runs/RunOperationRegistry.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapImageDrawing.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/chromatogram/rules/MapDataGrid.h"
#include "tessivane/displays/chromatogram/rules/MapExtractionPlan.h"

namespace tessivane {

MapDataExtraction::MapDataExtraction(MapView_DisplayManager& manager) : manager_(manager) {}

// The completion of a cancelled fill may still run later. It reaches the manager through a weak
// pointer, so once the manager is gone it only releases its hold on termination.
MapDataExtraction::~MapDataExtraction() {
  if (current_ && !current_->isFinished()) current_->cancel();
}

// Nothing in the array names its numbers, so this order and the one dataRangeOfValue reads must
// change together.
Value MapDataExtraction::valueOfDataRange(const Rect& range) {
  return Value(Value::Array{range.x, range.y, range.width, range.height});
}

Rect MapDataExtraction::dataRangeOfValue(const Value* value) {
  const Value::Array* numbers = value != nullptr ? value->arrayValue() : nullptr;
  if (numbers == nullptr || numbers->size() != 4) return zeroRect;
  double parts[4];
  for (std::size_t index = 0; index < 4; ++index) {
    const std::optional<double> number = (*numbers)[index].doubleValue();
    // One missing, infinite or NaN number voids the whole rectangle, so no caller gets a partly
    // filled one.
    if (!number || !std::isfinite(*number)) return zeroRect;
    parts[index] = *number;
  }
  return Rect{parts[0], parts[1], parts[2], parts[3]};
}

void MapDataExtraction::generateMapData(double x0, double x1, double y0, double y1) {
  const ChromatogramMapDataDictionary present = manager_.mapData();
  const MapView_DisplayManager::ScreenPixels screen = manager_.screenPixels();
  // Without a usable grid in the present data there is nothing to extend or match, so the grid
  // comes from the screen size alone.
  const std::optional<MapDataGrid> grid = manager_.checkedGrid(present);
  if (!grid) {
    const MapSize size = mapGridForScreen(screen.width, screen.height);
    generateMapDataWithGrid(x0, x1, y0, y1, size.height, size.width);
    return;
  }
  // MapSize is columns then rows, while the methods called below take rows first. A size of {400,
  // 300} is therefore passed on as 300, 400.
  const MapSize size = extractionMapGrid(MapSize{grid->columns, grid->rows}, screen.width, screen.height);
  if (presentMapDataTakesStrips(grid->xyRange, Rect{x0, y0, x1 - x0, y1 - y0}))
    fillMapData(x0, x1, y0, y1, size.height, size.width, present);
  else
    generateMapDataWithGrid(x0, x1, y0, y1, size.height, size.width);
}

void MapDataExtraction::generateMapDataWithGrid(double x0, double x1, double y0, double y1, std::uint64_t rows,
                                                     std::uint64_t columns) {
  const Rect range = mapRectBetween(x0, x1, y0, y1);
  const MapSize grid{columns, rows};
  // A single piece without cells covers the whole range at the full grid, so nothing of the
  // present map is reused.
  start(range, grid, {MapDataPiece{.xyRange = mapRectOfRect(range), .mapSize = grid, .mapData = std::nullopt}});
}

void MapDataExtraction::fillMapData(double x0, double x1, double y0, double y1, std::uint64_t rows,
                                         std::uint64_t columns, const ChromatogramMapDataDictionary& present) {
  // The grid is checked here again because this method is public and takes any data. The unchecked
  // reads of xyRange and mapSize below rely on it.
  const std::optional<MapDataGrid> grid = manager_.checkedGrid(present);
  const Rect wanted{x0, y0, x1 - x0, y1 - y0};
  const std::optional<std::vector<Rect>> strips =
      grid ? missingMapStrips(grid->xyRange, wanted) : std::optional<std::vector<Rect>>{};
  // No answer means the present cells cannot be kept, and the whole range is read anew. An empty
  // list is a different answer: it passes this test, and the present piece is then the only one.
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
    // A strip's grid is reckoned from the present grid, not from the rows and columns asked for.
    // Those go to start as the size of the finished map.
    pieces.push_back(MapDataPiece{.xyRange = mapRectOfRect(strip),
                                  .mapSize = mapStripGrid(strip, wanted, MapSize{grid->columns, grid->rows}),
                                  .mapData = std::nullopt});
  }
  start(wanted, MapSize{columns, rows}, std::move(pieces));
}

void MapDataExtraction::start(const Rect& range, MapSize grid, std::vector<MapDataPiece> pieces) {
  Chromatogram* run = manager_.chromatogram();
  if (run == nullptr) return;
  // A cancelled fill still has its completion waiting, so ended tests for cancellation before it
  // shows anything.
  if (current_ && !current_->isFinished()) current_->cancel();
  // Posted before the services and the fill are asked for, so listeners hear of the new range even
  // when no fill can be made.
  NotificationCenter::defaultCenter().post(
      std::string(MapView_DisplayManager::dataExtractionTermination), manager_.loadedMapView(),
      Value(Value::Dictionary{{std::string(MapView_DisplayManager::dataRangeOfInterestKey), valueOfDataRange(range)}}));
  const std::optional<ProcessServices> services = ProcessServices::of(run->managedObjectContext());
  if (!services) {
    logError(displaysLogCategory, "A chromatogram map cannot be read without the program's services.");
    return;
  }
  // Both failure returns around this call come before currentRange_ and generation_ change, so
  // these two keep describing the last fill that was made. The pieces are moved into the job and
  // must not be read afterwards.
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
  currentRange_ = range;
  // If fill 1 is overtaken by fill 2, generation_ is 2 when the completion of fill 1 arrives with
  // its 1, and the mismatch drops it.
  const std::uint64_t generation = ++generation_;
  // Termination is held off from the launch until the completion has run (or was dropped with the
  // main queue).
  auto hold = std::make_shared<TerminationHold>(services->delegate(), MapView_DisplayManager::extractionReason,
                                                MapView_DisplayManager::extractionFinishedReason);
  // The waiting completion must not keep the manager of a closed pane alive, hence the weak
  // pointer.
  std::weak_ptr<DisplayPane_DisplayManager> self = manager_.weak_from_this();
  // The colouring writes this slot and the completion reads it. The dependency between them orders
  // the two accesses, so no lock is needed. It stays empty when there is no colouring or the
  // colouring gives up early.
  auto coloured = std::make_shared<std::optional<ColouredMapImage>>();
  auto completion = std::make_shared<BlockOperation>([self, fill, generation, hold, coloured]() mutable {
    if (auto manager = std::dynamic_pointer_cast<MapView_DisplayManager>(self.lock()))
      manager->dataExtraction().ended(fill, generation, std::move(*coloured));
    hold.reset();
  });
  std::shared_ptr<Operation> colouring = colouringOfFilledMap(fill, coloured);
  // Waiting for the colouring is enough, as that waits for the fill itself. Either way the fill is
  // over when ended reads it.
  if (!completion->addDependency(colouring != nullptr ? colouring : std::static_pointer_cast<Operation>(fill)))
    fatalError("a map's completion cannot wait for its fill");
  ignoreResult(MainQueue::shared().addOperation(completion), "the main queue refuses operations only while the process ends");
  // Set, and the view told of the start, before the fill is queued, so the end cannot be reported
  // ahead of the start.
  current_ = fill;
  manager_.mapView()->extractionStarted();
  if (colouring != nullptr && !services->defaultQueue().addOperation(colouring))
    fatalError("a map's colouring cannot be queued");
  if (!services->defaultQueue().addOperation(fill)) fatalError("a map's fill cannot be queued");
}

std::shared_ptr<Operation> MapDataExtraction::colouringOfFilledMap(
    const std::shared_ptr<MapDataFilling>& fill, const std::shared_ptr<std::optional<ColouredMapImage>>& coloured) const {
  // Without staining bounds of its own the pane stains from the filled cells, known only then.
  const MapImageDrawing& drawing = manager_.imageDrawing();
  const std::optional<Interval> interval = drawing.paneStainingInterval();
  if (!interval) return nullptr;
  // What the pane must supply is asked for here, on the main thread. The blank fields, present and
  // shown, depend on the filled cells and are set in the block on the worker thread.
  MapImageRecipe recipe{.present = {}, .own = drawing.ownMapForColouring(), .shown = {}, .interval = *interval,
                        .style = drawing.colouringStyle()};
  auto colouring = std::make_shared<BlockOperation>([fill, recipe = std::move(recipe), coloured]() mutable {
    // A cancelled fill is not worth colouring, since ended drops it anyway.
    if (fill->isCancelled()) return;
    std::optional<ChromatogramMapDataDictionary> filled = fill->filledStoredMapData();
    // Leaving here keeps the slot empty, and ended then asks the fill itself for its cells.
    if (!filled || !filled->xyRange) return;
    // The rectangle the main thread shows the filled map over, reckoned the same way.
    const Rect range = rectOfMapRect(*filled->xyRange);
    recipe.shown = mapRectBetween(range.x, range.maxX(), range.y, range.maxY());
    // The range was taken out beforehand because filled is spent by this move. The cells travel on
    // in the recipe, where ended finds them again.
    recipe.present = std::move(*filled);
    *coloured = colourMapImage(std::move(recipe));
  });
  if (!colouring->addDependency(fill)) fatalError("a map's colouring cannot wait for its fill");
  return colouring;
}

void MapDataExtraction::ended(const std::shared_ptr<MapDataFilling>& fill, std::uint64_t generation,
                                             std::optional<ColouredMapImage> coloured) {
  // A newer fill may already be current, and the end of an older one must not make the manager
  // forget it.
  if (current_ == fill) current_ = nullptr;
  // Comes before the stale test so that overtaken and cancelled fills also report their end,
  // matching the start each of them announced.
  if (MapView* view = manager_.loadedMapView()) view->extractionEnded();
  // A fill overtaken by a newer one is stale even when it finished before it could be cancelled.
  if (fill->isCancelled() || generation != generation_) return;
  Chromatogram* run = manager_.chromatogram();
  if (manager_.chromatogramMap() == nullptr || run == nullptr || run->isDeleted()) {
    // The run went while its map was read: nothing is written, the pane shows nothing.
    manager_.setMapImage(QImage());
    return;
  }
  // The stored form was made on the fill's thread: the cells reach the map without a conversion here.
  const std::optional<ChromatogramMapDataDictionary> filled =
      coloured ? std::optional(coloured->recipe.present) : fill->filledStoredMapData();
  // A fill without a result leaves the map data and the image as they were.
  if (!filled) return;
  // filled is its own copy of the cells, so it stays valid while coloured is moved away in the
  // same call.
  manager_.imageDrawing().setMapDataColouredAhead(*filled, std::move(coloured));
}

void MapDataExtraction::adaptToDevicePixelRatio(double oldRatio, double newRatio) {
  const ChromatogramMapDataDictionary present = manager_.mapData();
  const std::optional<MapDataGrid> grid = manager_.checkedGrid(present);
  if (!grid) return;
  const MapView_DisplayManager::ScreenPixels screen = manager_.screenPixels();
  const std::optional<MapSize> finer =
      finerMapGridAfterMove(MapSize{grid->columns, grid->rows}, oldRatio, newRatio, screen.width, screen.height);
  if (!finer) return;
  const Rect& range = grid->xyRange;
  // The range is that of the present map, not a new one: only the grid changes. The whole range is
  // read again, since cells of the coarser grid cannot supply the finer detail.
  generateMapDataWithGrid(range.x, range.maxX(), range.y, range.maxY(), finer->height, finer->width);
}

}  // namespace tessivane
