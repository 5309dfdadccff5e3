// MarkerCharacterizationOperation - stage 1: the marker chromatograms, each marker's precursor m/z
// traced over the MS1 spectra around its retention time and cached on the marker.
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ManagedCachedData.h"
#include "stored/MolecularMarker.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"
#include "operations/markers/MarkerCharacterizationOperation.h"
#include "operations/markers/MarkerExtractionRules.h"
#include "operations/markers/SliceCacheWrites.h"
#include "foundations/ReadOnlyStoreReader.h"

namespace tessivane {
namespace {

void saveMarkerSliceContext(ManagedObjectContext& context) {
  if (Expected<void> saved = context.save(); !saved)
    logError(operationsLogCategory,
             fmt::format("Error when saving the store after marker chromatogram generation. Reason: {}",
                         saved.error().description()));
}

// A marker of a stage-1 slice and the trace it asks for: none without an m/z or for a window
// after the run's end.
struct MarkerTracePlan {
  ManagedObjectID markerID;
  std::optional<XRangeInTimeWindow> trace;
};

// Loads the markers into context in one fetch, not each by a fetch of its own.
void loadMarkers(ManagedObjectContext& context, const std::vector<ManagedObjectID>& markerIDs) {
  FetchRequest markersRequest = MolecularMarker::fetchRequest();
  markersRequest.predicate =
      Predicate::withFormat("SELF IN %@", {PredicateValue(markerIDs)}).value_or(Predicate::falsePredicate());
  markersRequest.returnsObjectsAsFaults = false;
  ignoreResult(context.executeFetchRequest(markersRequest), "a prefetch: the objects fault in one by one otherwise");
}

// A slice's markers (objects of slice) and their traces, by the start of their windows: markers
// close in time follow each other, so that a batch reads each spectrum once for all.
std::vector<MarkerTracePlan> markerTracePlans(ManagedObjectContext& slice, Chromatogram& chromatogram,
                                              const MarkerCharacterizationOperation::MarkerWork& work) {
  const Interval timeSpan = chromatogram.timeSpan();
  const std::shared_ptr<const SpectrumModel> model = chromatogram.spectrumModel();
  loadMarkers(slice, work.markerIDs);
  std::vector<MarkerTracePlan> plans;
  for (const ManagedObjectID& markerID : work.markerIDs) {
    MarkerTracePlan plan{markerID, std::nullopt};
    auto* marker = existingObject<MolecularMarker>(slice, markerID);
    if (marker != nullptr && marker->mzValue()) {
      const Interval window =
          markerChromatogramTimeWindow(timeSpan, marker->retentionTime(), work.fragmentChromatogramTimeWidth);
      const Interval mzRange = mzRangeAroundCentroid(model.get(), *marker->mzValue(), markerDefaultMZHalfWidth);
      // The extraction would answer the run's last spectrum for a window that starts after it.
      if (!(timeSpan.length > 0 && window.location > timeSpan.end()))
        plan.trace = XRangeInTimeWindow{{mzRange.location, mzRange.end()}, window.location, window.end()};
    }
    plans.push_back(plan);
  }
  std::ranges::stable_sort(plans, std::less<>(), [](const MarkerTracePlan& plan) {
    return plan.trace ? plan.trace->t1 : -std::numeric_limits<double>::infinity();
  });
  return plans;
}

// The traces of a batch of plans read through readOnly; empty for a plan without a trace. The run's
// spectra are opened by the first batch and kept for the next ones: the slices' cache writes retire
// the lists the store shares, while the spectra they list stay.
std::vector<std::vector<XYPoint>> markerTracesOf(ManagedObjectContext& readOnly, const ManagedObjectID& chromatogramID,
                                                 std::span<const MarkerTracePlan> batch,
                                                 std::optional<TraceSpectraByPosition>& runSpectra) {
  std::vector<std::vector<XYPoint>> traces(batch.size());
  std::vector<XRangeInTimeWindow> requests;
  std::vector<std::size_t> requested;
  for (std::size_t i = 0; i < batch.size(); ++i)
    if (batch[i].trace) {
      requests.push_back(*batch[i].trace);
      requested.push_back(i);
    }
  if (requests.empty()) return traces;
  mustSucceed(readOnly.performAndWait([&] {
    auto* run = existingObject<Chromatogram>(readOnly, chromatogramID);
    if (run == nullptr) return;
    if (!runSpectra) runSpectra = openTraceSpectraByPosition(*run);
    std::vector<std::vector<XYPoint>> read = chromatogramTracesOfXRangesInTimeWindows(*run, requests, runSpectra);
    for (std::size_t k = 0; k < requested.size(); ++k) traces[requested[k]] = std::move(read[k]);
  }));
  return traces;
}

// The run's MS1 spectra opened once for all slices of the stage; null when they cannot be read by
// position (each slice then reads as it can).
std::shared_ptr<const TraceSpectraByPosition> traceSpectraOf(ManagedObjectContext& context,
                                                             const ManagedObjectID& chromatogramID) {
  std::shared_ptr<const TraceSpectraByPosition> spectra;
  mustSucceed(context.performAndWait([&] {
    if (auto* run = existingObject<Chromatogram>(context, chromatogramID))
      if (std::optional<TraceSpectraByPosition> opened = openTraceSpectraByPosition(*run))
        spectra = std::make_shared<const TraceSpectraByPosition>(std::move(*opened));
  }));
  return spectra;
}

// The markers by the start of their windows, so that each slice traces a stretch of the run of its
// own and reads about as many spectra for a marker as a single slice would; markers that are not
// found, or all of them when the run is not, keep their order after those found.
std::vector<ManagedObjectID> markersInTimeOrder(ManagedObjectContext& context, const ManagedObjectID& chromatogramID,
                                                const std::vector<ManagedObjectID>& markerIDs, double width) {
  std::vector<std::pair<double, ManagedObjectID>> ordered;
  mustSucceed(context.performAndWait([&] {
    auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID);
    if (chromatogram == nullptr) return;
    const Interval timeSpan = chromatogram->timeSpan();
    loadMarkers(context, markerIDs);  // each marker's retention time is read
    for (const ManagedObjectID& markerID : markerIDs) {
      auto* marker = existingObject<MolecularMarker>(context, markerID);
      ordered.emplace_back(marker != nullptr ? markerChromatogramTimeWindow(timeSpan, marker->retentionTime(), width).location
                                             : std::numeric_limits<double>::infinity(),
                           markerID);
    }
  }));
  if (ordered.size() != markerIDs.size()) return markerIDs;
  std::ranges::stable_sort(ordered, std::less<>(), [](const auto& entry) { return entry.first; });
  std::vector<ManagedObjectID> sorted;
  sorted.reserve(ordered.size());
  for (const auto& entry : ordered) sorted.push_back(entry.second);
  return sorted;
}

}  // namespace

void MarkerCharacterizationOperation::markerCharacterization(const std::vector<ManagedObjectID>& markerIDs,
                                                             const ManagedObjectID& chromatogramID) {
  if (markerIDs.empty() || !managedObjectContext_) return;
  if (ProgressManager* progress = progressManager().get()) {
    progress->setInfoText("Precursor Marker Chromatograms");
    progress->setMaximumIndicatorValue(static_cast<double>(markerIDs.size()));
    progress->setIndicatorValue(0);
  }
  const double width = precursorTimeWidth();
  const std::vector<ManagedObjectID> ordered = markersInTimeOrder(*managedObjectContext_, chromatogramID, markerIDs, width);
  std::promise<std::shared_ptr<const TraceSpectraByPosition>> runSpectra;
  const std::shared_future<std::shared_ptr<const TraceSpectraByPosition>> openedSpectra = runSpectra.get_future().share();
  std::vector<std::shared_ptr<Operation>> slices;
  for (const WorkSlice& cut :
       workSlices(ordered.size(), minimumMarkersPerMarkerSlice, static_cast<std::size_t>(processorCount()))) {
    MarkerWork work{managedObjectContext_.get(), chromatogramID,
                    std::vector<ManagedObjectID>(ordered.begin() + static_cast<std::ptrdiff_t>(cut.first),
                                                 ordered.begin() + static_cast<std::ptrdiff_t>(cut.end())),
                    width, openedSpectra};
    slices.push_back(
        std::make_shared<BlockOperation>([this, work = std::move(work)] { characterizeMarkersInChromatogram(work); }));
  }
  const std::vector<std::shared_ptr<Operation>> started = startSubOperations(std::move(slices));
  runSpectra.set_value(traceSpectraOf(*managedObjectContext_, chromatogramID));
  awaitSubOperations(started);
  if (isCancelled()) return;  // main removes the caches
  saveOperationContext(false);
  saveMainContext("The application store could not be saved after marker chromatogram generation");
  mustSucceed(managedObjectContext_->performAndWait([&] { managedObjectContext_->reset(); }));
}

// The slice saves its batches into contexts of its own (SliceCacheWrites), handed on to the store
// every markersBetweenMarkerCacheWrites markers and once the slice has ended.
void MarkerCharacterizationOperation::characterizeMarkersInChromatogram(const MarkerWork& work) {
  if (work.objectContext == nullptr || work.markerIDs.empty()) return;
  SliceCacheWrites caches(*work.objectContext, std::string(operationsLogCategory));
  characterizeMarkersInChromatogram(work, caches);
  caches.finish();
}

void MarkerCharacterizationOperation::characterizeMarkersInChromatogram(const MarkerWork& work,
                                                                        SliceCacheWrites& caches) {
  ReadOnlyStoreReader reader(services_);
  ManagedObjectContext* readOnlyContext = readOnlyContextOf(reader);
  if (readOnlyContext == nullptr) return;
  ManagedObjectContext& readOnly = *readOnlyContext;
  const std::string chromatogramKey = work.chromatogramID.uriRepresentation();
  std::vector<MarkerTracePlan> plans;
  ManagedObjectContext& planning = caches.slice();
  mustSucceed(planning.performAndWait([&] {
    auto* chromatogram = existingObject<Chromatogram>(planning, work.chromatogramID);
    if (chromatogram == nullptr) return;
    plans = markerTracePlans(planning, *chromatogram, work);
    planning.reset();
  }));
  if (plans.empty()) return;

  ProgressManager* progress = progressManager().get();
  std::optional<TraceSpectraByPosition> runSpectra;
  if (work.runSpectra.valid())
    if (const std::shared_ptr<const TraceSpectraByPosition>& opened = work.runSpectra.get()) runSpectra = *opened;
  std::size_t characterized = 0;
  // The traces of the markers between two cache writes are read together, each spectrum once for
  // all of them; the markers are saved in batches of markersBetweenSliceSaves.
  for (std::size_t first = 0; first < plans.size() && !isCancelled(); first += markersBetweenMarkerCacheWrites) {
    const std::span<const MarkerTracePlan> read(plans.begin() + static_cast<std::ptrdiff_t>(first),
                                                std::min(markersBetweenMarkerCacheWrites, plans.size() - first));
    const std::vector<std::vector<XYPoint>> traces = markerTracesOf(readOnly, work.chromatogramID, read, runSpectra);
    mustSucceed(readOnly.performAndWait([&] { readOnly.reset(); }));
    ManagedObjectContext& slice = caches.slice();
    const auto traced = std::ranges::count_if(traces, [](const std::vector<XYPoint>& trace) { return !trace.empty(); });
    mustSucceed(slice.performAndWait([&] { caches.reserveConsecutiveKeys(ManagedCachedData::entityName, traced); }));
    for (std::size_t saved = 0; saved < read.size() && !isCancelled(); saved += markersBetweenSliceSaves)
      mustSucceed(slice.performAndWait([&] {
        const std::size_t end = std::min(saved + markersBetweenSliceSaves, read.size());
        std::vector<ManagedObjectID> cached;
        for (std::size_t i = saved; i < end; ++i)
          if (!traces[i].empty()) cached.push_back(read[i].markerID);
        if (!cached.empty()) loadMarkers(slice, cached);
        for (std::size_t i = saved; i < end; ++i) {
          bool counted = false;
          if (auto* marker = existingObject<MolecularMarker>(slice, read[i].markerID);
              marker != nullptr && !traces[i].empty())
            counted = cacheMarkerTrace(*marker, chromatogramKey, traces[i]);
          if (counted) ++characterized;
          if (progress != nullptr) {
            progress->incrementProgressbarBy(1.0);
            if (counted && characterized % markerInfoPeriod == 0)
              progress->setInfoText(fmt::format("{} molecular markers characterized", progress->indicatorValue()));
          }
        }
        saveMarkerSliceContext(slice);
        slice.reset();
      }));
    // Written while this slice and the others trace, the caches do not all queue for the store's
    // writer once the slices end.
    if (read.size() == markersBetweenMarkerCacheWrites) caches.handOn();
  }
}

bool MarkerCharacterizationOperation::cacheMarkerTrace(MolecularMarker& marker, const std::string& chromatogramKey,
                                                       const std::vector<XYPoint>& points) {
  MolecularMarker::ChromatogramsData data = marker.chromatogramsData().value_or(MolecularMarker::ChromatogramsData{});
  data.insert_or_assign(chromatogramKey, ArchiveValue(pointDataBytes(points)));
  if (Expected<void> stored = marker.setChromatogramsData(std::move(data)); !stored) {
    logError(operationsLogCategory, "A marker chromatogram could not be cached: " + stored.error().message());
    return false;
  }
  cachedBytesWritten_ += static_cast<std::int64_t>(points.size() * sizeof(XYPoint));
  return true;
}

}  // namespace tessivane
