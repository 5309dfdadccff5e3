// ChromatogramFirstMap - the first intensity map of a freshly imported run.
#include "stored/runs/ChromatogramFirstMap.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/LogCategory.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/LinkedSpectraTrace.h"
#include "stored/runs/RunOperationRegistry.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"

namespace tessivane {
namespace {

constexpr std::string_view generatingMapReason = "Generating a chromatographic map";
constexpr std::string_view mapFinishedReason = "Chromatographic map generation finished";
constexpr std::size_t widenedSpectra = 10;

// The m/z and time rectangle of the first map: the m/z range of the spectrum a third into the
// run and of the ten after it, over the run's time, from its first start (from 0 when that is
// within 2 s) to its end. The run's duration is counted from its first start (from 0 when that is
// within 1 s), so a run that starts later ends at that start plus its duration.
std::optional<MapRect> firstMapRange(Chromatogram& run, const Spectrum& first) {
  const double start = spectrumStartTime(first);
  const double end = (start < 1.0 / 60.0 ? 0.0 : start) + run.duration().value_or(0.0);
  const double from = start < 1.0 / 30.0 ? 0.0 : start;
  Spectrum* spectrum = spectrumAtTimePoint(run, from + (end - from) / 3);
  if (spectrum == nullptr) return std::nullopt;
  double low = spectrum->startX().value_or(0.0);
  double high = spectrum->endX().value_or(0.0);
  std::size_t widened = 0;
  walkSerialLinks({.from = spectrum->nextSpectrum(), .limit = spectrumIndex(run)->size()}, [&](Spectrum& next) {
    low = std::min(low, next.startX().value_or(low));
    high = std::max(high, next.endX().value_or(high));
    return ++widened < widenedSpectra;
  });
  return MapRect{low, from, high - low, end - from};
}

// Fills the run's first map on the default queue of services and saves it into their main context
// and the store; an error when the run has no m/z range to map, when the fill fails (its first
// error) and when a save fails.
Expected<void> fillFirstMap(const ProcessServices& services, const ManagedObjectID& runID,
                            ProgressManager* importManager, MapSize mapSize) {
  ManagedObjectContext& mainContext = services.mainContext();
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setParentContext(&mainContext);
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  bool changed = false;
  Expected<void> pushedToMain;
  std::optional<Error> notMade;
  Expected<void> ran = context.performAndWait([&] {
    Expected<ManagedObject*> object = context.existingObjectWithID(runID);
    auto* run = object ? dynamic_cast<Chromatogram*>(*object) : nullptr;
    Spectrum* first = run != nullptr ? firstSpectrum(*run) : nullptr;
    if (first == nullptr) {
      logInfo(storedLogCategory, "No spectra found for generating the chromatogram map.");
      return;
    }
    const std::optional<MapRect> range = firstMapRange(*run, *first);
    if (!range || !(range->width > 0)) {
      notMade = Error::notFound(
          "no m/z range to map: the spectrum a third into the run and the ten after it hold no m/z range");
      return;
    }
    Expected<std::shared_ptr<MapDataFilling>> made = RunOperationRegistry::of(&context).mapDataFill(
        {.chromatogramID = runID,
         .mapDatas = {MapDataPiece{.xyRange = *range, .mapSize = mapSize, .mapData = std::nullopt, .yStart = 0.0f}},
         .dataRangeOfInterest = *range,
         .mapSizeOfInterest = mapSize,
         .importManager = importManager});
    if (!made) {
      notMade = made.error();
      return;
    }
    std::shared_ptr<MapDataFilling> fill = std::move(*made);
    Expected<void> filled = services.defaultQueue().addOperation(fill);
    if (filled) filled = fill->waitUntilFinished();
    if (!filled) {
      notMade = filled.error();
      return;
    }
    for (const Error& error : fill->errors()) logError(storedLogCategory, error.description());
    if (!fill->filledMapData()) {
      notMade = fill->errors().empty()
                    ? Error::notFound(
                          fmt::format("no part of the map was filled (m/z {:.2f} to {:.2f}, {:.2f} to {:.2f} min)",
                                      range->x, range->x + range->width, range->y, range->y + range->height))
                    : fill->errors().front();
      return;
    }
    run->setMapData(fill->filledStoredMapData());
    pushedToMain = context.save();
    changed = pushedToMain.has_value();
  });
  if (!ran) return ran;
  if (notMade) return unexpected(notMade->withContext("The chromatogram map could not be made"));
  if (!pushedToMain) return unexpected(pushedToMain.error().withContext("The chromatogram map could not be saved"));
  if (!changed) return {};
  Expected<void> saved;
  Expected<void> ranInMain = mainContext.performAndWait([&] { saved = mainContext.save(); });
  if (!ranInMain) return ranInMain;
  if (!saved) return unexpected(saved.error().withContext("The chromatogram map could not be saved"));
  return saved;
}

}  // namespace

std::shared_ptr<BlockOperation> generateFirstMapWithImportManager(Chromatogram& run, ProgressManager* importManager,
                                                                  MapSize mapSize) {
  if (Expected<void> saved = run.managedObjectContext()->save(); !saved)
    logError(storedLogCategory,
             fmt::format("Failure in saving changes to the store before generating a chromatographic map. Reason: {}",
                         saved.error().description()));
  const std::optional<ProcessServices> services = ProcessServices::of(run.managedObjectContext());
  if (!services) {
    logError(storedLogCategory, fmt::format("The chromatogram map of {} cannot be made: the program lent no "
                                            "services to the run's store.",
                                            run.objectID().uriRepresentation()));
    return nullptr;
  }
  const ManagedObjectID runID = run.objectID();
  auto operation = std::make_shared<BlockOperation>();
  Expected<void> added = operation->addExecutionBlock(
      [lent = *services, runID, importManager, mapSize, weakOperation = std::weak_ptr<BlockOperation>(operation)] {
        Expected<void> filled = fillFirstMap(lent, runID, importManager, mapSize);
        if (filled) return;
        Error error = filled.error();
        logError(storedLogCategory, error.description());
        if (std::shared_ptr<BlockOperation> running = weakOperation.lock()) running->addError(std::move(error));
      });
  if (!added) {
    logError(storedLogCategory, added.error().description());
    return nullptr;
  }
  // Also when the operation is cancelled before it runs.
  ProcessDelegateProtocol* delegate = &services->delegate();
  operation->setCompletionBlock(
      [delegate] { delegate->enableSuddenAndAutomaticTermination(generatingMapReason, mapFinishedReason); });
  delegate->disableSuddenAndAutomaticTermination(generatingMapReason);
  if (!services->defaultQueue().addOperation(operation)) {
    delegate->enableSuddenAndAutomaticTermination(generatingMapReason, mapFinishedReason);
    return nullptr;
  }
  return operation;
}

}  // namespace tessivane
