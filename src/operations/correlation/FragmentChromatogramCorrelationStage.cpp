// FragmentChromatogramCorrelationStage - stage 2 of the correlation: coinciding fragment peak
// starts per fragmentation window.
#include "operations/correlation/FragmentChromatogramCorrelationStage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "operations/correlation/CorrelationSliceTask.h"
#include "operations/correlation/FragmentCharacterizationStage.h"
#include "operations/correlation/FragmentPeakCoincidence.h"
#include "operations/correlation/StoredWindowRecords.h"

namespace tessivane {
namespace {

using WindowCorrelationStage = FragmentChromatogramCorrelationStage;
using WindowCorrelations = std::vector<FragmentWindowCorrelation>;

// Used by both fetches below, the stage's listing of windows and the slice's check of which of
// them still exist, so the two look among the same kind of object.
constexpr std::string_view correlationWindowEntityName = "PrecursorSelection";

// What every slice of one stage run needs to know.
struct WindowCorrelationRun {
  // Held by reference and shared by slices running at the same time, so whoever builds the run
  // must keep the operation alive until the last slice has ended.
  FraChroCorrelationOperation& operation;
  ManagedObjectID fragmentGroupID;
  ManagedObjectID chromatogramID;
  // Made once from chromatogramID, because it starts the record key of each window.
  std::string chromatogramURI;
  // The group's fragments as the stage listed them. A slice compares them with the group as its
  // own context sees it, to find out whether any is left.
  std::vector<Uuid> fragmentIDs;
  FraChroCorrelationOperation::ChromatogramAxisParameters axis;
};

// Shared by the listing and the slices, so a failed fetch is reported with the same code and text
// in both places, followed by the store's own message.
void addWindowsFetchError(FraChroCorrelationOperation& operation, const Error& failure) {
  operation.addError(
      customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), WindowCorrelationStage::windowsFetchCode,
                                            std::string(WindowCorrelationStage::windowsFetchText) + failure.message()));
}

// The listing and the slices' later fetch use this same condition, so a window that no longer
// belongs to the chromatogram by then drops out of its slice.
Predicate windowsOfChromatogram(const ManagedObjectID& chromatogramID) {
  return Predicate::keyPath(PrecursorSelection::Keys::chromatogram, PredicateOperator::equalTo, chromatogramID);
}

// The stage's view of the run and group: none when the chromatogram, its windows or the group are
// missing, or when the windows cannot be fetched (reported).
struct CorrelationStageStart {
  // Holds at least one ID whenever a start is returned; the slice length and the progress maximum
  // are worked out from it.
  std::vector<ManagedObjectID> windowIDs;
  std::vector<Uuid> fragmentIDs;
  std::optional<std::string> chromatogramName;
};

// The objects are looked at only inside the context's block, and what leaves it is IDs and text,
// which other threads may use after this context has been cleared.
std::optional<CorrelationStageStart> fetchCorrelationWindows(FraChroCorrelationOperation& operation,
                                                             ManagedObjectContext& context,
                                                             const ManagedObjectID& fragmentGroupID,
                                                             const ManagedObjectID& chromatogramID) {
  std::optional<CorrelationStageStart> start;
  mustSucceed(context.performAndWait([&] {
    const Chromatogram* chromatogram = existingChromatogram(context, chromatogramID);
    FetchRequest request;
    request.entityName = std::string(correlationWindowEntityName);
    request.predicate = windowsOfChromatogram(chromatogramID);
    request.resultType = FetchRequest::ResultType::managedObjectID;
    Expected<std::vector<ManagedObjectID>> windowIDs = context.executeFetchRequestForObjectIDs(request);
    // A failed fetch is reported before the chromatogram and group are checked, so the error
    // appears even when one of those is missing too.
    if (!windowIDs) return addWindowsFetchError(operation, windowIDs.error());
    MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, fragmentGroupID);
    // Its fragment set is read again from the store, not taken from what this context may hold.
    if (group != nullptr)
      ignoreResult(context.refreshObject(group), "a refresh only frees memory: the object is read as it is otherwise");
    // Nothing is reported here: a missing object or a chromatogram without windows leaves start
    // empty, which the caller takes as no correlations.
    if (chromatogram == nullptr || windowIDs->empty() || group == nullptr) return;
    start.emplace();
    start->windowIDs = std::move(*windowIDs);
    start->chromatogramName = chromatogram->chromatogramName();
    for (const std::shared_ptr<MarkerFragment>& fragment : group->markerFragments().value_or(MarkerFragmentSet{}))
      start->fragmentIDs.push_back(fragment->id());
  }));
  return start;
}

// Reads, in the slice's context, the records of the windows of keys in one pass over the
// fragments' caches.
StoredWindowRecords readWindowSliceRecords(const WindowCorrelationRun& run, ManagedObjectContext& context,
                                           const std::vector<std::string>& keys) {
  // Looked up anew at each read, because the slice resets its context between reads and an object
  // held from before would no longer be usable.
  const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, run.fragmentGroupID);
  if (group == nullptr) {
    StoredWindowRecords records;
    // Indexing creates an empty entry for the key, so the slice finds each window it asked for,
    // only without characteristics.
    for (const std::string& key : keys) records[key];
    return records;
  }
  return readStoredWindowRecords(*group, keys);
}

// One window: the characteristics of its records that decode, turned into the window's correlation.
std::optional<FragmentWindowCorrelation> correlateWindow(const WindowCorrelationRun& run,
                                                         const std::vector<Data>& records,
                                                         const CoincidencePeakModel& peakModel) {
  return WindowCorrelationStage::correlationField(decodedWindowRecords(records), peakModel, run.axis);
}

// What a slice found in its context before its windows: the windows that still exist, the run's
// peak model, whether any fragment of the group is left.
struct LoadedWindowSlice {
  // A set, since the slice asks it once for each window it was given.
  std::set<ManagedObjectID> windowIDs;
  std::shared_ptr<ChromatogramPeakModel> peakModel;
  // One remaining fragment is enough; it stays false when the group itself is gone.
  bool hasFragments = false;
};

// Returns none only when the fetch failed, which has been reported by then. A missing
// chromatogram, peak model or group still gives a result, with the matching member left empty or
// false.
std::optional<LoadedWindowSlice> loadWindowSlice(const WindowCorrelationRun& run, ManagedObjectContext& context,
                                                 const std::vector<ManagedObjectID>& sliceIDs) {
  std::optional<LoadedWindowSlice> loaded;
  mustSucceed(context.performAndWait([&] {
    FetchRequest request;
    request.entityName = std::string(correlationWindowEntityName);
    // Both conditions must hold. Should the second fail to build, the false predicate takes its
    // place and the slice matches no window, instead of all those of the chromatogram.
    request.predicate = Predicate::andPredicate(
        {windowsOfChromatogram(run.chromatogramID),
         Predicate::withFormat("SELF IN %@", {PredicateValue(sliceIDs)}).value_or(Predicate::falsePredicate())});
    request.returnsObjectsAsFaults = false;
    Expected<ObjectList> windows = context.executeFetchRequest(request);
    if (!windows) return addWindowsFetchError(run.operation, windows.error());
    loaded.emplace();
    for (const ManagedObject* window : *windows) loaded->windowIDs.insert(window->objectID());
    if (Chromatogram* chromatogram = existingChromatogram(context, run.chromatogramID))
      loaded->peakModel = chromatogram->chromatographicPeakModel();
    const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, run.fragmentGroupID);
    if (group == nullptr) return;
    loaded->hasFragments = std::ranges::any_of(
        run.fragmentIDs, [group](const Uuid& id) { return group->markerFragmentWith(id) != nullptr; });
  }));
  return loaded;
}

// Builds the key with the function stage 1 uses, because records are found by exact text:
// chromatogram URI C and window URI W give C&&&&W. A change to the form on one side alone would
// leave this stage without records.
std::string windowRecordKey(const WindowCorrelationRun& run, const ManagedObjectID& windowID) {
  return FragmentCharacterizationStage::characteristicsKey(run.chromatogramURI, windowID.uriRepresentation());
}

// Runs on a worker thread in that thread's own context. It first checks what is left of its
// windows, then alternates between reading the records of a few windows and correlating these one
// by one. The results are plain values, so they outlast the clearing of the context.
WindowCorrelations correlateWindowSlice(const WindowCorrelationRun& run, const std::vector<ManagedObjectID>& sliceIDs) {
  FraChroCorrelationOperation& operation = run.operation;
  ManagedObjectContext& context = operation.makeThreadContext();
  // Clears the thread's context on each way out, including the early return below, so nothing
  // fetched here stays behind on the worker.
  const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
  WindowCorrelations results;
  const std::optional<LoadedWindowSlice> loaded = loadWindowSlice(run, context, sliceIDs);
  if (!loaded || !loaded->peakModel || !loaded->hasFragments) return results;
  // Built once for the whole slice. The shared pointer in loaded keeps the chromatogram's model
  // alive through the context resets in the loop.
  const std::unique_ptr<CoincidencePeakModel> peakModel = CoincidencePeakModel::of(*loaded->peakModel);
  ProgressManager& progress = *operation.progressManager();
  // A window deleted since the stage listed it takes no part.
  std::vector<ManagedObjectID> windowIDs;
  // Keeps the slice's order, on which the order of the stage's results rests.
  std::ranges::copy_if(sliceIDs, std::back_inserter(windowIDs),
                       [&](const ManagedObjectID& id) { return loaded->windowIDs.contains(id); });
  // The progress maximum counts the windows as first listed, so vanished ones are stepped over at
  // once: with 10 in the slice and 8 left, the bar moves by 2 here and by 1 for each of the 8.
  if (windowIDs.size() < sliceIDs.size())
    progress.incrementProgressbarBy(static_cast<double>(sliceIDs.size() - windowIDs.size()));
  StoredWindowRecords records;
  std::size_t read = 0;  // windows whose records have been read
  for (std::size_t index = 0; index < windowIDs.size(); ++index) {
    // True when the windows read so far are used up. If shortestSlice were 4, a slice of 10
    // windows would read at index 0, 4 and 8, the last time for 2 windows.
    if (index == read) {
      // The records of the next few windows at once; memory stays bounded by those windows.
      std::vector<std::string> keys;
      // Moves read along with the keys, so it ends one past the last window whose records are
      // held, which is the index of the next read.
      for (; read < windowIDs.size() && keys.size() < WindowCorrelationStage::shortestSlice; ++read)
        keys.push_back(windowRecordKey(run, windowIDs[read]));
      mustSucceed(context.performAndWait([&] {
        // Replaces the whole map, which loses nothing because the loop has already been through
        // all windows of the previous read.
        records = readWindowSliceRecords(run, context, keys);
        // What was fetched for them goes, so that a slice holds few objects at a time.
        context.reset();
      }));
    }
    if (auto stored = records.find(windowRecordKey(run, windowIDs[index])); stored != records.end()) {
      mustSucceed(context.performAndWait([&] {
        if (std::optional<FragmentWindowCorrelation> found = correlateWindow(run, stored->second, *peakModel))
          results.push_back(std::move(*found));
        // Frees what decoding and correlating brought into the context; results holds bytes and
        // numbers, not stored objects.
        context.reset();
      }));
      // The window's raw records are not needed again, so the memory held shrinks as the loop
      // moves through the windows it has read.
      records.erase(stored);
    }
    // Counts the window whether or not it had records or gave a correlation, since the maximum
    // counts windows and not results.
    progress.incrementProgressbarBy(1.0);
    if (operation.isCancelled()) break;
  }
  return results;
}

using WindowSliceTask = CorrelationSliceTask<WindowCorrelations>;

// False means the queue did not take the operation, so it will not run and must not be waited for.
bool queueWindowCorrelationWork(OperationQueue& queue, const std::shared_ptr<Operation>& operation) {
  return queue.addOperation(operation).has_value();
}

// Queues one operation per slice of sliceLength windows, then a completion that depends on them
// all, and waits for it. A cancellation seen while queuing cancels the slices queued so far.
std::vector<WindowSliceTask> runWindowSlices(const WindowCorrelationRun& run,
                                             const std::vector<ManagedObjectID>& windowIDs, std::size_t sliceLength) {
  std::vector<WindowSliceTask> slices;
  const std::size_t count = windowIDs.size();
  for (std::size_t begin = 0; begin < count; begin += sliceLength) {
    // The end is clipped to the list: 10 windows with sliceLength 4 give the ranges 0 to 4, 4 to 8
    // and 8 to 10. A sliceLength of 0 would never advance begin, so callers must pass at least 1.
    std::vector<ManagedObjectID> sliceIDs(
        windowIDs.begin() + static_cast<std::ptrdiff_t>(begin),
        windowIDs.begin() + static_cast<std::ptrdiff_t>(std::min(begin + sliceLength, count)));
    // Takes its window IDs by value, as the vector goes out of scope with this turn of the loop,
    // but run by reference. That holds because this function does not return before the queued
    // slices have finished.
    auto work = [&run, sliceIDs = std::move(sliceIDs)]() -> std::optional<WindowCorrelations> {
      return correlateWindowSlice(run, sliceIDs);
    };
    slices.push_back(WindowSliceTask::start(run.operation.services().defaultQueue(), work));
    // Looked at after each slice is queued, so the remaining windows are not queued at all. The
    // wait below still takes place, as a slice already running goes on using run.
    if (run.operation.isCancelled()) {
      for (const WindowSliceTask& queued : slices)
        if (queued.queued) queued.queued->cancel();
      break;
    }
  }
  // Does no work itself; its dependencies let one wait cover all slices.
  auto completion = std::make_shared<BlockOperation>([] {});
  // Added before the completion is queued, or it could run while slices are still working.
  for (const WindowSliceTask& slice : slices)
    if (slice.queued) mustSucceed(completion->addDependency(slice.queued));
  if (queueWindowCorrelationWork(run.operation.services().defaultQueue(), completion)) {
    mustSucceed(completion->waitUntilFinished());
  } else {
    // Waiting for a completion that was never queued would not end, so here the slices are waited
    // for one after the other.
    for (const WindowSliceTask& slice : slices)
      if (slice.queued && !slice.queued->isFinished()) mustSucceed(slice.queued->waitUntilFinished());
  }
  return slices;
}

}  // namespace

// A chromatogram without a name is shown as a pair of empty quotes.
std::string FragmentChromatogramCorrelationStage::correlatingMessage(
    const std::optional<std::string>& chromatogramName) {
  return "Correlating fragment chromatograms \nextracted from chromatogram \"" + chromatogramName.value_or("") + "\"";
}

// Divides the windows among the threads, rounding up, so there are no more slices than threads:
// 100 windows on 8 threads give (100 + 7) / 8 = 13 per slice. The lower limit shortestSlice then
// makes fewer, longer slices when there are few windows.
std::size_t FragmentChromatogramCorrelationStage::sliceLength(std::size_t numberOfWindows, std::int64_t threads) {
  // A thread count of zero or below is taken as 1, which also keeps the division valid.
  const auto parts = static_cast<std::size_t>(std::max<std::int64_t>(1, threads));
  return std::max((numberOfWindows + parts - 1) / parts, shortestSlice);
}

// Lays out a time axis from the axis parameters, lets the characteristics' peaks be counted on it,
// and keeps the field only if peaks coincide somewhere. None means there is nothing to store for
// this window.
std::optional<FragmentWindowCorrelation> FragmentChromatogramCorrelationStage::correlationField(
    std::span<const FragmentCharacteristics> characteristics, const CoincidencePeakModel& peakModel,
    const FraChroCorrelationOperation::ChromatogramAxisParameters& axis) {
  if (characteristics.empty()) return std::nullopt;
  // Without a usable number of points for start, end and step there is no field to fill, and the
  // window gives no correlation.
  const std::optional<std::size_t> n = correlationAxisPointCount(axis.startX, axis.endX, axis.deltaX);
  if (!n) return std::nullopt;
  std::vector<XYPoint> field(*n);
  fillTimeAxis(field, *n, axis.startX, axis.deltaX);
  countCoincidentPeaks(field, characteristics, peakModel);
  double largest = 0.0;
  for (const XYPoint& point : field) largest = std::max(largest, point.y);
  // A count of 1 is a single peak with nothing coinciding, so 2 is the lowest whole count that
  // passes. With counts 0, 1, 3 and 1 along the axis, largest is 3 and the field is kept.
  if (!(largest > 1.0)) return std::nullopt;
  // The points are copied as they lie in memory, so the layout of XYPoint is the layout of these
  // bytes; changing that type changes what readers of the bytes must expect.
  Data bytes(field.size() * sizeof(XYPoint));
  std::memcpy(bytes.data(), field.data(), bytes.size());
  // The records all come from one window's key, so the first one's precursor stands for the
  // window. The highest count is handed over as a whole number.
  return FragmentWindowCorrelation{std::move(bytes), static_cast<std::int64_t>(largest),
                                   characteristics.front().precursorID};
}

// Lists the windows, cuts them into slices for the default queue, waits for these and joins their
// results in the order the windows were listed. An empty result can mean nothing to correlate, no
// coincidences, a failed fetch or a cancellation; only a failed fetch adds an error in this file.
std::vector<FragmentWindowCorrelation> FragmentChromatogramCorrelationStage::correlateFragmentChromatograms(
    FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID,
    const ManagedObjectID& chromatogramID) const {
  if (operation.mainObjectContext() == nullptr) return {};
  ManagedObjectContext& context = operation.makeThreadContext();
  const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
  const std::optional<CorrelationStageStart> start =
      fetchCorrelationWindows(operation, context, fragmentGroupID, chromatogramID);
  if (!start) return {};

  ProgressManager& progress = *operation.progressManager();
  progress.setMessageText(correlatingMessage(start->chromatogramName));
  // One step per window, matching the steps the slices take.
  progress.setMaximumIndicatorValue(static_cast<double>(start->windowIDs.size()));
  if (start->fragmentIDs.empty()) return {};

  // Filled by position, so the values must stay in the order of the struct's members. It lives in
  // this function, which outlasts the slices that refer to it.
  const WindowCorrelationRun run{operation,          fragmentGroupID,
                                 chromatogramID,     chromatogramID.uriRepresentation(),
                                 start->fragmentIDs, operation.chromatogramAxisParameters()};
  const std::size_t length = sliceLength(start->windowIDs.size(), operation.services().threadCount());
  std::vector<WindowSliceTask> slices = runWindowSlices(run, start->windowIDs, length);
  // Slices that ended early still hold partial results; these are dropped, so a cancelled run
  // returns nothing.
  if (operation.isCancelled()) return {};
  WindowCorrelations correlations;
  for (WindowSliceTask& slice : slices) {
    // Gone through in the order of queuing and not of finishing, so the outcome does not depend on
    // which slice was quickest.
    WindowCorrelations found = slice.takeResults();
    correlations.insert(correlations.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
  }
  return correlations;
}

}  // namespace tessivane
