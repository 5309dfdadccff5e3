// ChromatogramFirstMap - the first intensity map of a freshly imported run.
#include "stored/runs/ChromatogramFirstMap.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/MapDataFillOperation.h"

namespace tessivane {
namespace {

constexpr std::string_view generatingMapReason = "Generating a chromatographic map";
constexpr std::string_view mapFinishedReason = "Chromatographic map generation finished";
constexpr std::size_t widenedSpectra = 10;

// The m/z and time rectangle of the first map: the m/z range of the spectrum a third into the
// run and of the ten after it, over the run's time span (from 0 when it starts within 2 s).
std::optional<MapRect> firstMapRange(Chromatogram& run) {
  const Interval span = run.timeSpan();
  const double start = span.location;
  const double length = span.length;
  const double from = start < 1.0 / 30.0 ? 0.0 : start;
  Spectrum* spectrum = spectrumAtTimePoint(run, from + length / 3);
  if (spectrum == nullptr) return std::nullopt;
  double low = spectrum->startX().value_or(0.0);
  double high = spectrum->endX().value_or(0.0);
  Spectrum* next = spectrum->nextSpectrum();
  for (std::size_t i = 0; i < widenedSpectra && next != nullptr; ++i, next = next->nextSpectrum()) {
    low = std::min(low, next->startX().value_or(low));
    high = std::max(high, next->endX().value_or(high));
  }
  return MapRect{low, from, high - low, start + length - from};
}

void fillFirstMap(const ManagedObjectID& runID, ProgressManager* importManager, MapSize mapSize) {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  if (delegate == nullptr) return;
  ManagedObjectContext& mainContext = delegate->managedObjectContext();
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setParentContext(&mainContext);
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  bool changed = false;
  (void)context.performAndWait([&] {
    Expected<ManagedObject*> object = context.existingObjectWithID(runID);
    auto* run = object ? dynamic_cast<Chromatogram*>(*object) : nullptr;
    if (run == nullptr || firstSpectrum(*run) == nullptr) {
      logInfo(Chromatogram::logCategory, "No spectra found for generating the chromatogram map.");
      return;
    }
    const std::optional<MapRect> range = firstMapRange(*run);
    if (!range) return;
    auto fill = std::make_shared<MapDataFillOperation>(delegate->persistentStoreCoordinator(), runID);
    fill->setImportManager(importManager);
    fill->setDataRangeOfInterest(*range);
    fill->setMapSizeOfInterest(mapSize);
    fill->setMapDatas({{*range, mapSize}});
    if (!delegate->defaultOperationQueue().addOperation(fill) || !fill->waitUntilFinished()) return;
    for (const Error& error : fill->errors()) logError(Chromatogram::logCategory, error.description());
    if (!fill->filledMapData()) return;
    run->setMapData(fill->filledMapData()->dictionary());
    changed = context.save().has_value();
  });
  if (changed) (void)mainContext.performAndWait([&] { (void)mainContext.save(); });
}

}  // namespace

std::shared_ptr<BlockOperation> generateFirstMapWithImportManager(Chromatogram& run, ProgressManager* importManager,
                                                                  MapSize mapSize) {
  if (Expected<void> saved = run.managedObjectContext()->save(); !saved)
    logError(Chromatogram::logCategory,
             fmt::format("Failure in saving changes to the store before generating a chromatographic map. Reason: {}",
                         saved.error().description()));
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  if (delegate == nullptr) return nullptr;
  const ManagedObjectID runID = run.objectID();
  auto operation = std::make_shared<BlockOperation>(
      [runID, importManager, mapSize] { fillFirstMap(runID, importManager, mapSize); });
  // Also when the operation is cancelled before it runs.
  operation->setCompletionBlock(
      [delegate] { delegate->enableSuddenAndAutomaticTermination(generatingMapReason, mapFinishedReason); });
  delegate->disableSuddenAndAutomaticTermination(generatingMapReason);
  if (!delegate->defaultOperationQueue().addOperation(operation)) {
    delegate->enableSuddenAndAutomaticTermination(generatingMapReason, mapFinishedReason);
    return nullptr;
  }
  return operation;
}

}  // namespace tessivane
