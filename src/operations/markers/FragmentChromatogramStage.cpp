// MarkerCharacterizationOperation - stage 2: the fragment chromatograms, each fragment m/z of a
// marker traced over the fragment spectra of the precursor selection nearest to the marker and
// cached on the fragment.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/FetchSupport.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/PrecursorSelection.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/quantification/PrecursorSelectionFragmentTraces.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"
#include "operations/markers/MarkerCharacterizationOperation.h"
#include "operations/markers/MarkerExtractionRules.h"
#include "operations/markers/SliceCacheWrites.h"
#include "foundations/ReadOnlyStoreReader.h"

namespace tessivane {
namespace {

// The markers of one precursor selection, in ascending marker m/z.
struct MarkersOfPrecursor {
  ManagedObjectID precursorID;
  // Filled in order of window start, the order in which the slices take them; markers whose
  // windows start at the same time keep their ascending m/z.
  std::vector<ManagedObjectID> markerIDs;
};

// A marker placed with a precursor selection, and where its fragment window starts.
struct PlacedMarker {
  ManagedObjectID id;
  // Only the sort key within one selection; it is dropped once the marker IDs are in order.
  double windowStart = 0;
};

// Holds plain values from a dictionary fetch, so reading the selections' m/z loads no
// PrecursorSelection objects.
struct MarkerPrecursorEntry {
  ManagedObjectID id;
  double mz = 0;
};

// Wraps the underlying error under the one code that both fetches of the stage share, so only the
// message tells whether the markers or the precursors failed.
Error fragmentStageFetchError(const Error& underlying, std::string message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain),
                                               MarkerCharacterizationOperation::stageFetchErrorCode,
                                               std::move(message));
}

// A failed save is logged and the stage goes on, so callers get no sign of it and must not take a
// return from here as proof that the data was stored.
void saveFragmentStageContext(ManagedObjectContext& context, std::string_view failure) {
  mustSucceed(context.performAndWait([&] {
    if (Expected<void> saved = context.save(); !saved)
      logError(operationsLogCategory, fmt::format("{}. Reason: {}", failure, saved.error().description()));
  }));
}

// The run's precursor selections with an m/z, ascending; an error when they cannot be fetched.
Expected<std::vector<MarkerPrecursorEntry>> precursorEntriesOf(ManagedObjectContext& context,
                                                               const ManagedObjectID& chromatogramID) {
  // Runs its fetch directly on the context, so the caller must already be inside that context's
  // performAndWait, as fragmentCharacterizationForMarkerIDs is.
  const std::string mzKey(PrecursorSelection::Keys::mz);
  Expected<FetchRequest> request = dictionaryIDFetchRequestOnEntityName(
      context.persistentStoreCoordinator()->managedObjectModel(), "PrecursorSelection", std::span(&mzKey, 1));
  if (!request) return unexpected(request.error());
  request->predicate =
      Predicate::keyPath(PrecursorSelection::Keys::chromatogram, PredicateOperator::equalTo, chromatogramID);
  // The ascending order carries over to the m/z list and to the grouping, whose indexes must stay
  // in step with each other.
  request->sortDescriptors = {SortDescriptor{mzKey}};
  Expected<std::vector<FetchedDictionary>> rows = context.executeFetchRequestForDictionaries(*request);
  if (!rows) return unexpected(rows.error());
  std::vector<MarkerPrecursorEntry> entries;
  for (const FetchedDictionary& row : *rows) {
    const ManagedObjectID* id = row.objectID("objectID");
    const FetchedValue* value = row.value(mzKey);
    // The m/z sits two variants deep: the fetched value must hold a property, and that property a
    // double. Each step gives null when it does not fit, so a row without an object ID or a
    // numeric m/z is left out instead of entering with an m/z of 0.
    const PropertyValue* property = value != nullptr ? std::get_if<PropertyValue>(value) : nullptr;
    const double* mz = property != nullptr ? std::get_if<double>(property) : nullptr;
    if (id != nullptr && mz != nullptr) entries.push_back({*id, *mz});
  }
  return entries;
}

// The selection's fragment spectra read once for all slices of the stage; null when there are none
// or they cannot be read (each slice then reads them itself).
std::shared_ptr<const SpectrumTimeIndex> fragmentSpectraOf(ManagedObjectContext& context,
                                                           const ManagedObjectID& precursorID) {
  std::shared_ptr<const SpectrumTimeIndex> spectra;
  mustSucceed(context.performAndWait([&] {
    // An empty index leaves the result null, so callers have a single test for having no shared
    // spectra.
    if (auto* selection = existingObject<PrecursorSelection>(context, precursorID))
      if (std::shared_ptr<const SpectrumTimeIndex> index = selection->fragmentSpectrumIndex(); !index->empty())
        spectra = std::move(index);
  }));
  return spectra;
}

// The fragments of the groups of the markers, read in context; 0 when they cannot be fetched.
std::int64_t fragmentsOfMarkers(ManagedObjectContext& context, const std::vector<ManagedObjectID>& markerIDs) {
  std::int64_t total = 0;
  mustSucceed(context.performAndWait([&] {
    FetchRequest groupsRequest = MarkerFragmentGroup::fetchRequest();
    groupsRequest.predicate = Predicate::keyPath(MarkerFragmentGroup::Keys::molecularMarker, PredicateOperator::in,
                                                 PredicateValue(markerIDs));
    groupsRequest.returnsObjectsAsFaults = false;  // each group's fragments are read to count them
    if (Expected<ObjectList> groups = context.executeFetchRequest(groupsRequest); groups)
      for (ManagedObject* object : *groups)
        if (auto* group = dynamic_cast<MarkerFragmentGroup*>(object)) total += group->numberOfFragments();
    // The groups and their fragments were loaded only to be counted, and the total is a plain
    // number, so the context can drop them at once.
    context.reset();
  }));
  return total;
}

}  // namespace

// Cuts the markers into slices that count their fragments in parallel, and calls counted once,
// from whichever slice finishes last, with the sum. It returns the started operations without
// waiting for them; the caller has to await them, because the slices use this operation and its
// services.
std::vector<std::shared_ptr<Operation>> MarkerCharacterizationOperation::startFragmentCount(
    const std::vector<ManagedObjectID>& markerIDs, std::function<void(std::int64_t)> counted) {
  // Shared by all counting slices through a shared_ptr, so it outlives this function for as long
  // as a slice still holds it.
  struct FragmentCount {
    std::atomic<std::int64_t> total{0};
    std::atomic<std::size_t> slicesLeft{0};
    std::function<void(std::int64_t)> counted;
    void sliceDone() {
      // fetch_sub answers the value before the subtraction, so exactly one caller sees 1. With
      // three slices the callers see 3, 2 and 1, and the one that sees 1 reports the total. Each
      // slice must add its share before it calls this, or the sum could be reported too early.
      if (slicesLeft.fetch_sub(1) == 1) counted(total.load());
    }
  };
  auto count = std::make_shared<FragmentCount>();
  count->counted = std::move(counted);
  const std::vector<WorkSlice> cuts =
      workSlices(markerIDs.size(), minimumMarkersPerFragmentCount, static_cast<std::size_t>(processorCount()));
  // Must be set before any slice starts; a slice that finished earlier would count down from 0 and
  // the last one would not be recognised.
  count->slicesLeft = cuts.size();
  std::vector<std::shared_ptr<Operation>> slices;
  for (const WorkSlice& cut : cuts) {
    // Each slice owns a copy of its IDs, because markerIDs is the caller's reference and the slice
    // runs after this function has returned.
    std::vector<ManagedObjectID> ids(markerIDs.begin() + static_cast<std::ptrdiff_t>(cut.first),
                                     markerIDs.begin() + static_cast<std::ptrdiff_t>(cut.end()));
    slices.push_back(std::make_shared<BlockOperation>([this, count, ids = std::move(ids)] {
      ReadOnlyStoreReader reader(services_);
      if (ManagedObjectContext* readOnly = readOnlyContextOf(reader))
        count->total += fragmentsOfMarkers(*readOnly, ids);
      // Called even when no read-only context could be opened. Such a slice adds nothing to the
      // total, but the countdown still reaches its end and the total is reported.
      count->sliceDone();
    }));
  }
  std::vector<std::shared_ptr<Operation>> started = startSubOperations(std::move(slices));
  // Slices that were not started will never count themselves down, so this is done for them here.
  // With 4 cuts and 3 started operations the loop runs once; without it counted would never be
  // called.
  for (std::size_t unqueued = started.size(); unqueued < cuts.size(); ++unqueued) count->sliceDone();
  return started;
}

// Runs the stage in three steps: it starts the fragment count, assigns each marker to its nearest
// precursor selection, and then works through the selections one after the other, each with
// parallel slices. All slices of a selection write towards the one work context, which is saved
// and emptied before the next selection begins.
void MarkerCharacterizationOperation::fragmentCharacterizationForMarkerIDs(
    const std::vector<ManagedObjectID>& markerIDs, const ManagedObjectID& chromatogramID) {
  if (markerIDs.empty() || !managedObjectContext_) return;
  const std::unique_ptr<ManagedObjectContext> work = newOperationContext(*managedObjectContext_);
  const double width = precursorTimeWidth();
  std::vector<MarkersOfPrecursor> grouping;
  // The fragments are counted beside the placing of the markers and the first slices: the count
  // reads every fragment group. The indicator is indeterminate until then.
  ProgressManager* progress = progressManager().get();
  if (progress != nullptr) {
    progress->setInfoText("Fragment Chromatograms");
    progress->setMaximumIndicatorValue(-1);
    progress->setIndicatorValue(0);
  }
  const std::vector<std::shared_ptr<Operation>> counting =
      startFragmentCount(markerIDs, [progress](std::int64_t total) {
        if (progress != nullptr) progress->setMaximumIndicatorValue(static_cast<double>(total));
      });
  mustSucceed(work->performAndWait([&] {
    FetchRequest markersRequest = MolecularMarker::fetchRequest();
    // If the format cannot be turned into a predicate, the fallback matches no marker at all; a
    // request without a predicate would fetch every marker in the store.
    markersRequest.predicate =
        Predicate::withFormat("SELF IN %@", {PredicateValue(markerIDs)}).value_or(Predicate::falsePredicate());
    markersRequest.sortDescriptors = {SortDescriptor{std::string(MolecularMarker::Keys::mzValue)}};
    markersRequest.returnsObjectsAsFaults = false;  // each marker's m/z is read
    Expected<ObjectList> markers = work->executeFetchRequest(markersRequest);
    if (!markers)
      addError(fragmentStageFetchError(
          markers.error(), "Error when characterizing markers. The markers could not be retrieved from the store."));
    Expected<std::vector<MarkerPrecursorEntry>> precursors = precursorEntriesOf(*work, chromatogramID);
    if (!precursors)
      addError(fragmentStageFetchError(
          precursors.error(),
          "Error when characterizing markers. The precursors could not be retrieved from the store."));
    // Leaving here keeps grouping empty, so the selection loop does nothing, while the wait for
    // the count and the final saves still take place. Both fetches are tried first, so that a
    // failure of each is reported.
    if (!markers || !precursors || precursors->empty()) return;

    std::vector<double> precursorMZs;
    for (const MarkerPrecursorEntry& entry : *precursors) {
      // precursorMZs and grouping grow together, so a position in the m/z list is also the index
      // of its selection in grouping.
      precursorMZs.push_back(entry.mz);
      grouping.push_back({entry.id, {}});
    }
    auto* chromatogram = existingObject<Chromatogram>(*work, chromatogramID);
    const Interval timeSpan = chromatogram != nullptr ? chromatogram->timeSpan() : Interval{};
    std::vector<double> markerMZs;
    std::vector<PlacedMarker> placed;
    for (ManagedObject* object : *markers)
      if (auto* marker = dynamic_cast<MolecularMarker*>(object); marker != nullptr && marker->mzValue()) {
        // markerMZs and placed also grow together, and markers without an m/z enter neither, so
        // index i means the same marker in both.
        markerMZs.push_back(*marker->mzValue());
        placed.push_back({marker->objectID(),
                          fragmentChromatogramTimeWindow(timeSpan, marker->retentionTime(), width).window.location});
      }
    const std::vector<std::size_t> positions = nearestPrecursorPositions(precursorMZs, markerMZs);
    std::vector<std::vector<PlacedMarker>> placedBySelection(grouping.size());
    // positions[i] is the selection nearest to marker i. With three selections and positions 0, 2,
    // 2, the first selection gets one marker, the third gets two, and the second stays empty and
    // is skipped below.
    for (std::size_t i = 0; i < positions.size(); ++i) placedBySelection[positions[i]].push_back(placed[i]);
    // In time order, a slice's run of neighbouring markers reads each spectrum once for all of them.
    for (std::size_t p = 0; p < grouping.size(); ++p) {
      // The sort is stable so that markers with equal window starts keep the ascending m/z order
      // of the fetch.
      std::ranges::stable_sort(placedBySelection[p], std::less<>(), &PlacedMarker::windowStart);
      for (const PlacedMarker& marker : placedBySelection[p]) grouping[p].markerIDs.push_back(marker.id);
    }
  }));

  // The slices then find the pages the last stage freed back with the system.
  awaitFreedMemoryReturn();
  const std::int64_t processors = processorCount();
  // Saves from the working context outward: first work, then the operation's own context, then the
  // main one, so that each save can pass on what the one before it delivered. The resets come last
  // because a reset discards whatever has not been saved. Objects fetched from either context are
  // invalid afterwards; only IDs and plain values may be carried to the next selection.
  auto saveAndReset = [&] {
    saveFragmentStageContext(*work, "Could not save store after setting the chromatograms data of a fragment");
    saveFragmentStageContext(
        *managedObjectContext_,
        "Could not save the thread's main store after setting the chromatograms data of a fragment");
    saveMainContext("Could not save the application store store after setting the chromatograms data of a fragment");
    mustSucceed(work->performAndWait([&] { work->reset(); }));
    mustSucceed(managedObjectContext_->performAndWait([&] { managedObjectContext_->reset(); }));
  };
  for (const MarkersOfPrecursor& precursor : grouping) {
    if (precursor.markerIDs.empty()) continue;
    const std::size_t n = precursor.markerIDs.size();
    const std::size_t size = fragmentSliceSize(n, processors, minimumMarkersPerFragmentSlice);
    // Null when the selection has no readable spectra; the slices receive that null and try the
    // read for themselves.
    const std::shared_ptr<const SpectrumTimeIndex> selectionSpectra = fragmentSpectraOf(*work, precursor.precursorID);
    keptSpectrumIndexes_.keepSelectionSpectra(chromatogramID, precursor.precursorID, selectionSpectra);
    // The second argument is the number of slices, n / size rounded up. With 10 markers and a size
    // of 4 it is (10 + 3) / 4 = 3, which matches the loop below with its starts at 0, 4 and 8.
    const auto markers = std::make_shared<SharedMarkerList>(precursor.markerIDs, (n + size - 1) / size);
    std::vector<std::shared_ptr<Operation>> slices;
    // first only counts out the slices. No slice is bound to a range: each takes its markers from
    // the shared list until that is empty, so a fast slice can take over work from a slow one.
    for (std::size_t first = 0; first < n && !isCancelled(); first += size) {
      // The slice carries a raw pointer to work, so every slice has to be finished before work is
      // reset or destroyed.
      FragmentWork slice{work.get(), chromatogramID, markers, precursor.precursorID, width, selectionSpectra};
      slices.push_back(std::make_shared<BlockOperation>(
          [this, slice = std::move(slice)] { characterizeFragmentsInChromatogram(slice); }));
    }
    runSubOperations(std::move(slices));
    saveAndReset();
    // Tested after the save, so what the slices completed before a cancel is kept.
    if (isCancelled()) break;
  }
  // Reached on every path past the initial check, including a cancel or a failed fetch, because
  // the counting slices still use this operation and its progress manager.
  awaitSubOperations(counting);
  // Without precursor selections nothing ran; the saves still reach the store.
  saveAndReset();
}

// The slice's markers save their caches into contexts of the slice's own (SliceCacheWrites), handed
// on to the store every few markers. One read-only coordinator serves the slice, its context reset
// after each run of markers.
void MarkerCharacterizationOperation::characterizeFragmentsInChromatogram(const FragmentWork& work) {
  // Without a context to write to, a marker list or a read-only context, the slice takes no
  // markers from the list and leaves them to the other slices.
  if (work.objectContext == nullptr || !work.markers) return;
  ReadOnlyStoreReader reader(services_);
  ManagedObjectContext* readOnly = readOnlyContextOf(reader);
  if (readOnly == nullptr) return;
  SliceCacheWrites caches(*work.objectContext, std::string(operationsLogCategory));
  // The slice's own copy of the pointer, passed by reference to each batch. If it starts out null,
  // the first batch that finds spectra fills it and later batches reuse them.
  std::shared_ptr<const SpectrumTimeIndex> selectionSpectra = work.selectionSpectra;
  // The slice's first batch is short and handed on at once: the store's one writer, which the
  // caches of all slices queue for, then begins early in the stage rather than once every slice has
  // read a full batch.
  std::size_t batchSize = markersOfFirstFragmentWrite;
  std::size_t markersPerWrite = markersOfFirstFragmentWrite;
  std::size_t unwritten = 0;
  for (std::span<const ManagedObjectID> taken = work.markers->take(); !taken.empty() && !isCancelled();
       taken = work.markers->take())
    for (std::span<const ManagedObjectID> left = taken; !left.empty() && !isCancelled();) {
      // The last batch of a run is cut to what is left, so a batch can be smaller than batchSize
      // but never empty.
      const std::span<const ManagedObjectID> batch = left.first(std::min(batchSize, left.size()));
      left = left.subspan(batch.size());
      batchSize = markersPerFragmentRead;
      characteriseFragmentsOfMarkersInChromatogram(caches, *readOnly, work, batch, selectionSpectra);
      // Counts markers, not traces. If the first run is shorter than the first write size, the
      // count stays below the threshold and the hand-on waits for a later batch. After the first
      // hand-on the larger regular interval applies.
      if ((unwritten += batch.size()) >= markersPerWrite) {
        caches.handOn();
        unwritten = 0;
        markersPerWrite = markersBetweenFragmentCacheWrites;
      }
    }
  // Also runs after a cancel, so batches that were read but not yet handed on are not left behind
  // in the slice's contexts.
  caches.finish();
}

// Handles one batch in three steps: it collects the m/z ranges and time window of each marker in
// the slice's context, reads all traces together through the read-only context, and then writes
// the usable ones back to the fragments. If the chromatogram no longer exists, the batch ends
// without any trace or progress.
void MarkerCharacterizationOperation::characteriseFragmentsOfMarkersInChromatogram(
    SliceCacheWrites& caches, ManagedObjectContext& readOnly, const FragmentWork& work,
    std::span<const ManagedObjectID> markerIDs, std::shared_ptr<const SpectrumTimeIndex>& selectionSpectra) {
  ManagedObjectContext& sliceContext = caches.slice();
  const std::string chromatogramKey = work.chromatogramID.uriRepresentation();
  // The markers that resolve, with their fragment groups and the traces they ask for.
  struct MarkerFragments {
    // Belongs to the slice's context and is valid only until the reset at the end of the batch.
    MarkerFragmentGroup* group = nullptr;
    std::vector<Uuid> fragmentIDs;
  };
  mustSucceed(sliceContext.performAndWait([&] {
    auto* chromatogram = existingObject<Chromatogram>(sliceContext, work.chromatogramID);
    if (chromatogram == nullptr) return;
    const Interval timeSpan = chromatogram->timeSpan();
    const std::shared_ptr<const SpectrumModel> model = chromatogram->fragmentSpectrumModel();
    std::vector<MarkerFragments> markers;
    std::vector<FragmentRangesInTimeWindow> requests;
    for (const ManagedObjectID& markerID : markerIDs) {
      auto* marker = existingObject<MolecularMarker>(sliceContext, markerID);
      MarkerFragmentGroup* group = marker != nullptr ? marker->markerFragmentGroup() : nullptr;
      // Markers that are gone or have no fragment group are left out of both markers and requests,
      // so the two lists stay the same length.
      if (group == nullptr) continue;
      MarkerFragments& fragments = markers.emplace_back(MarkerFragments{group, {}});
      FragmentRangesInTimeWindow& request = requests.emplace_back();
      for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList()) {
        // One ID and one range are added per fragment, so position i in fragmentIDs, in
        // request.ranges and in the traces read later is the same fragment.
        fragments.fragmentIDs.push_back(fragment->id());
        const Interval range = mzRangeAroundCentroid(model.get(), fragment->mzValue(), fragmentDefaultMZHalfWidth);
        // Puts the bounds in ascending order, since a range may run backwards: one from 500.2 to
        // 499.8 becomes 499.8 to 500.2.
        request.ranges.push_back({std::min(range.location, range.end()), std::max(range.location, range.end())});
      }
      const FragmentTimeWindow window =
          fragmentChromatogramTimeWindow(timeSpan, marker->retentionTime(), work.fragmentChromatogramTimeWidth);
      // Only ever set to true, so one marker that needs it is enough for the whole operation.
      if (window.wholeRunFromNowOn) wholeRunTimeWindowsAsked_ = true;
      request.t1 = window.window.location;
      request.t2 = window.window.end();
    }
    // Sized in advance so that, when the selection cannot be found, each marker still has an empty
    // list of traces and the loops below simply find nothing to cache.
    std::vector<std::vector<FragmentChromatogramTrace>> read(requests.size());
    mustSucceed(readOnly.performAndWait([&] {
      auto* selection = existingObject<PrecursorSelection>(readOnly, work.precursorID);
      if (selection == nullptr) return;
      // The slices' cache writes retire the index the store shares, while the spectra it lists stay.
      if (selectionSpectra)
        selection->adoptFragmentSpectrumIndex(selectionSpectra);
      else if (std::shared_ptr<const SpectrumTimeIndex> index = selection->fragmentSpectrumIndex(); !index->empty())
        selectionSpectra = std::move(index);
      read = fragmentChromatogramTracesInTimeWindows(*selection, requests);
    }));
    // Keeps the read-only context from growing from batch to batch. The traces and
    // selectionSpectra are used after this reset, so neither may depend on objects of that
    // context.
    mustSucceed(readOnly.performAndWait([&] { readOnly.reset(); }));
    // Counts the traces by the same test as the caching loop below, so that the reserved keys
    // cover every trace that loop can add. The two conditions have to be changed together.
    std::int64_t kept = 0;
    for (const std::vector<FragmentChromatogramTrace>& traces : read)
      kept += std::ranges::count_if(traces, [](const FragmentChromatogramTrace& trace) {
        return !trace.points.empty() && trace.maxYIndex;
      });
    caches.reserveConsecutiveKeys(ManagedCachedData::entityName, kept);
    ProgressManager* progress = progressManager().get();
    for (std::size_t m = 0; m < markers.size(); ++m) {
      if (progress != nullptr) {
        // Advances by all fragments of the marker, including those without a usable trace, because
        // the indicator's maximum counts fragments and not traces.
        progress->incrementProgressbarBy(static_cast<double>(markers[m].fragmentIDs.size()));
        progress->setInfoText(fmt::format("{} fragments characterised", progress->indicatorValue()));
      }
      for (std::size_t i = 0; i < read[m].size(); ++i)
        if (!read[m][i].points.empty() && read[m][i].maxYIndex)
          cacheFragmentTrace(*markers[m].group, markers[m].fragmentIDs[i], chromatogramKey, read[m][i].points);
    }
    if (Expected<void> saved = sliceContext.save(); !saved)
      logError(operationsLogCategory,
               fmt::format("Error when saving the object context after fragment chromatogram gemeration. Reason: {}",
                           saved.error().description()));
    // Invalidates the groups held in markers, so it has to follow the last use of them and the
    // save.
    sliceContext.reset();
  }));
}

void MarkerCharacterizationOperation::cacheFragmentTrace(MarkerFragmentGroup& group, const Uuid& fragmentID,
                                                         const std::string& chromatogramKey,
                                                         std::span<const XYPoint> points) {
  // Looked up by ID in the group; a fragment that is no longer there is skipped without a log
  // entry.
  std::shared_ptr<MarkerFragment> fragment = group.markerFragmentWith(fragmentID);
  if (!fragment) return;
  Data bytes = pointDataBytes(points);
  // Taken before the bytes are moved into the call below, after which their size could no longer
  // be relied on. It is added to the running total only when the fragment accepted the data.
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (Expected<ManagedObjectID> added = fragment->addChromatogramsData({{chromatogramKey, std::move(bytes)}}); added)
    cachedBytesWritten_ += size;
  else
    logError(operationsLogCategory, "A fragment chromatogram could not be cached: " + added.error().message());
}

}  // namespace tessivane
