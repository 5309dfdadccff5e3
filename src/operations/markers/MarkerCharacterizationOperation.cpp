// MarkerCharacterizationOperation - the run over the chromatograms, its saves, cancellation and
// the removal of the temporary caches.
#include "operations/markers/MarkerCharacterizationOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "foundations/BatchDeletion.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "operations/LogCategory.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ManagedCachedData.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/extraction/ExistingObject.h"
#include "operations/OperationContext.h"
#include "foundations/ReadOnlyStoreReader.h"

namespace tessivane {
namespace {

// Drives the four marker stages over each chromatogram in turn and clears the temporary caches at
// the end. main picks the markers that still lack a time, runs each stage through timeStage and
// saves between them: first the operation's context into its parent, the main context, then the
// main context into the store. Slices and the background return of freed memory share
// subOperations_, so each is waited for by its own list of operations. A cancel leaves the loop at
// the next check, but the clean-up after the loop still runs.
Error markerRunError(const Error& underlying, std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain), code, std::move(message));
}

FetchRequest markersOfGroupRequest(const ManagedObjectID& groupID) {
  FetchRequest request = MolecularMarker::fetchRequest();
  request.predicate =
      Predicate::keyPath(MolecularMarker::Keys::molecularMarkerGroup, PredicateOperator::equalTo, groupID);
  return request;
}

// The caches of the group's markers and of their fragment groups, found through their owners' IDs in
// one fetch: a key path through the owners would be followed from every cache row, past each cache's
// contents in the file, and each slice of a deletion by fetch would fetch again.
Expected<std::vector<ManagedObjectID>> cachesOfGroup(ManagedObjectContext& context, const ManagedObjectID& groupID) {
  // Only IDs are fetched here and below, so no marker or fragment group is loaded just to name its
  // caches. An error in any of the three fetches ends the search, and the caller deletes nothing.
  Expected<std::vector<ManagedObjectID>> markerIDs = context.executeFetchRequestForObjectIDs(markersOfGroupRequest(groupID));
  if (!markerIDs) return unexpected(markerIDs.error());
  FetchRequest groupsRequest = MarkerFragmentGroup::fetchRequest();
  groupsRequest.predicate = Predicate::keyPath(MarkerFragmentGroup::Keys::molecularMarker, PredicateOperator::in,
                                               PredicateValue(*markerIDs));
  Expected<std::vector<ManagedObjectID>> fragmentGroupIDs = context.executeFetchRequestForObjectIDs(groupsRequest);
  if (!fragmentGroupIDs) return unexpected(fragmentGroupIDs.error());
  FetchRequest cachesRequest = ManagedCachedData::fetchRequest();
  // A cache belongs to the group through either owner. With 2 markers that own 3 fragment groups
  // in all, this matches the caches whose marker is one of the 2 or whose fragment group is one of
  // the 3.
  cachesRequest.predicate = Predicate::orPredicate(
      {Predicate::keyPath(ManagedCachedData::Keys::molecularMarker, PredicateOperator::in, PredicateValue(*markerIDs)),
       Predicate::keyPath(ManagedCachedData::Keys::markerFragmentGroup, PredicateOperator::in,
                          PredicateValue(*fragmentGroupIDs))});
  return context.executeFetchRequestForObjectIDs(cachesRequest);
}

}  // namespace

MarkerCharacterizationOperation::MarkerCharacterizationOperation(ProcessServices services,
                                                                 MarkerCharacterizationRequest request)
    : MarkerMultipleSelectionChromatogramOperation(std::move(request)),
      services_(std::move(services)),
      subOperations_(SubOperationTiming{std::chrono::milliseconds(2000), std::nullopt, {}}) {
  // The queue is taken from the member, since the parameter has been moved from by now.
  subOperations_.setQueue(&services_.defaultQueue());
}

MarkerCharacterizationOperation::~MarkerCharacterizationOperation() = default;

void MarkerCharacterizationOperation::setManagedObjectContext(std::unique_ptr<ManagedObjectContext> context) {
  managedObjectContext_ = std::move(context);
}

// Reached from the progress window's handler as well as from direct callers. It does not wait for
// the slices: main is still inside a stage and sees the cancel at its next isCancelled check.
void MarkerCharacterizationOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager().get(), subOperations_);
  Operation::cancel();
}

void MarkerCharacterizationOperation::main() {
  // Leaving here means that no context was made and no window shown, so there is nothing to clean
  // up.
  if (isCancelled() || chromatogramIDs().empty()) return;
  managedObjectContext_ = newOperationContext(services_.mainContext());

  ProgressManager* progress = progressManager().get();
  if (progress != nullptr) {
    // The weak pointer keeps the handler from owning the operation; once the operation is gone,
    // the handler does nothing.
    progress->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });
    progress->showWindow();
    progress->setMessageText("Characterizing Molecular Markers");
    progress->setInfoText("");
  }
  for (const ManagedObjectID& chromatogramID : chromatogramIDs()) {
    if (isCancelled()) break;
    bool skipped = false;
    const std::vector<ManagedObjectID> markerIDs = markersToCharacterizeIn(chromatogramID, skipped);
    // Skipped is not the same as empty: an empty list, also the one left by a failed fetch, still
    // goes through the stages, which do nothing with it.
    if (skipped) continue;
    if (isCancelled()) break;
    // Releases the last run's indexes before stage 1 starts, rather than when a later stage offers
    // the first index of this run.
    keptSpectrumIndexes_.clear();
    timeStage(
        0, [&] { markerCharacterization(markerIDs, chromatogramID); }, FreedMemoryReturn::whileNextStagePrepares);
    // Comes before the cancel check, so that what the stage finished before a cancel still moves
    // up to the main context.
    saveOperationContext(true);
    if (isCancelled()) break;
    timeStage(1, [&] { fragmentCharacterizationForMarkerIDs(markerIDs, chromatogramID); });
    saveOperationContext(true);
    // Must wait until the stage has returned, so that the width does not change while its slices
    // work.
    applyWholeRunTimeWindows();
    if (isCancelled()) break;
    std::vector<double> markerTimes;
    timeStage(2, [&] { markerTimes = markerAndFragmentCorrelationForMarkerIDs(markerIDs, chromatogramID); });
    // No save comes before this exit; changes still pending then are saved by cleanUpCachedData.
    if (isCancelled()) break;
    // Stage 4 cuts its batches by the times stage 3 has just returned. The memory return it leaves
    // running overlaps the two saves below and is awaited by the next run's first stage or after
    // the loop.
    timeStage(3, [&] { quantifyMarkers(markerIDs, chromatogramID, markerTimes); }, FreedMemoryReturn::whileSaving);
    if (isCancelled()) break;
    saveOperationContext(true);
    saveMainContext(std::nullopt);
    if (isCancelled()) break;
    // Reached only by runs that were not cancelled. With lists of 120 and 80 markers and a cancel
    // during the second run, the total stays 120.
    numberOfCharacterizedMarkers_ += static_cast<std::int64_t>(markerIDs.size());
  }
  // Once, after the last stage has returned: no worker touches the caches any more.
  cleanUpCachedData();
  // The last stage that ran may have left a memory return on the queue; it has to end before main
  // does.
  awaitFreedMemoryReturn();
  if (progress != nullptr) {
    progress->setCancellationHandler(nullptr);
    progress->closeWindow();
  }
}

std::vector<ManagedObjectID> MarkerCharacterizationOperation::markersToCharacterizeIn(
    const ManagedObjectID& chromatogramID, bool& skipped) {
  std::vector<ManagedObjectID> markerIDs;
  ManagedObjectContext& context = *managedObjectContext_;
  mustSucceed(context.performAndWait([&] {
    auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID);
    // A chromatogram that states no value for parallel fragmentation counts as one without it.
    if (chromatogram == nullptr || !chromatogram->parallelFragmentation().value_or(false)) {
      skipped = true;
      return;
    }
    if (ProgressManager* progress = progressManager().get()) {
      progress->setMessageText(fmt::format("Characterizing Molecular Markers\nin Chromatogam: {}",
                                           chromatogram->chromatogramName().value_or(std::string())));
      progress->setInfoText("");
    }
    Expected<ObjectList> markers = context.executeFetchRequest(markersOfGroupRequest(markerGroupID()));
    if (!markers) {
      addError(markerRunError(markers.error(), markerFetchErrorCode,
                              "Error when trying to find molecular markers for chromatographic characterisation."));
      return;
    }
    // IDs are handed on instead of objects, because the slices work in contexts of their own and
    // must look the markers up there. A marker that already has a time in this run is left out, so
    // a repeated operation takes up only the rest.
    for (ManagedObject* object : *markers)
      if (auto* marker = dynamic_cast<MolecularMarker*>(object);
          marker != nullptr && !marker->correlationBasedTimeInChromatogram(chromatogram))
        markerIDs.push_back(marker->objectID());
  }));
  return markerIDs;
}

void MarkerCharacterizationOperation::runSubOperations(std::vector<std::shared_ptr<Operation>> slices,
                                                       const std::function<void(std::size_t)>& whileRunning) {
  const std::vector<std::shared_ptr<Operation>> started = startSubOperations(std::move(slices));
  // The count may be smaller than the number of slices passed in: if one of 8 is refused,
  // whileRunning gets 7. It runs on the calling thread, and the wait starts only after it returns.
  if (whileRunning) whileRunning(started.size());
  awaitSubOperations(started);
}

std::vector<std::shared_ptr<Operation>> MarkerCharacterizationOperation::startSubOperations(
    std::vector<std::shared_ptr<Operation>> slices) {
  std::vector<std::shared_ptr<Operation>> started;
  for (std::shared_ptr<Operation>& slice : slices) {
    // add gets its own reference, and the slice is moved into started only once it is queued. A
    // refused slice must stay out of that list, or awaitSubOperations would wait for an operation
    // that never runs.
    if (Expected<void> added = subOperations_.add(slice); !added) {
      addError(added.error());
      continue;
    }
    started.push_back(std::move(slice));
  }
  return started;
}

void MarkerCharacterizationOperation::awaitSubOperations(const std::vector<std::shared_ptr<Operation>>& started) {
  ignoreResult(subOperations_.waitFor(started), "no deadline: every slice ends");
  subOperations_.removeFinished();
}

void MarkerCharacterizationOperation::saveOperationContext(bool addingErrors) {
  ManagedObjectContext& context = *managedObjectContext_;
  mustSucceed(context.performAndWait([&] {
    Expected<void> saved = context.save();
    if (saved) return;
    if (addingErrors)
      addError(saved.error());
    else
      logError(operationsLogCategory,
               "The operation's store context could not be saved: " + saved.error().description());
  }));
}

void MarkerCharacterizationOperation::saveMainContext(std::optional<std::string_view> failureLog,
                                                      const std::function<Error(const Error&)>& wrapError) {
  ManagedObjectContext& mainContext = services_.mainContext();
  // failureLog takes precedence: when it is given, the error is only logged and wrapError is not
  // called.
  auto reportFailure = [&](const Error& error) {
    if (failureLog)
      logError(operationsLogCategory, fmt::format("{}. Reason: {}", *failureLog, error.description()));
    else
      addError(wrapError ? wrapError(error) : error);
  };
  // A block the main context refuses is a save that did not happen.
  Expected<void> ran = mainContext.performAndWait([&] {
    Expected<void> saved = mainContext.save();
    // Returning here also skips the refresh below, so after a failed save the caches keep their
    // contents in memory. The hasChanges test there likewise spares a cache with unsaved changes.
    if (!saved) return reportFailure(saved.error());
    // The traces are in the store now: the main context need not keep every run's in memory.
    for (ManagedObject* object : mainContext.registeredObjects())
      if (auto* cache = dynamic_cast<ManagedCachedData*>(object); cache != nullptr && !cache->hasChanges())
        ignoreResult(mainContext.refreshObject(cache),
                     "a refresh only frees memory: the object is read as it is otherwise");
  });
  // A failed save was already reported inside the block, which then ended normally, so one failure
  // is not reported twice.
  if (!ran) reportFailure(ran.error());
}

void MarkerCharacterizationOperation::applyWholeRunTimeWindows() {
  // exchange reads and clears the flag in one atomic step, so one request from the workers is
  // applied once.
  if (wholeRunTimeWindowsAsked_.exchange(false)) setPrecursorTimeWidth(0.0);
}

void MarkerCharacterizationOperation::timeStage(std::size_t stage, const std::function<void()>& run,
                                                FreedMemoryReturn freedMemory) {
  // Waits before the clock starts, so this time is not charged to the stage. When the flag is set,
  // the wait is left to the stage itself, which can prepare its slices meanwhile: after stage 1
  // asks for whileNextStagePrepares, stage 2 starts at once.
  if (!nextStageAwaitsFreedMemoryReturn_) awaitFreedMemoryReturn();
  nextStageAwaitsFreedMemoryReturn_ = false;
  const auto start = std::chrono::steady_clock::now();
  run();
  // The return the last stage left to this one, when this one did not come to await it.
  awaitFreedMemoryReturn();
  if (freedMemory == FreedMemoryReturn::beforeNextStep) {
    // Runs on this thread before the end time is taken, so the stage's duration includes it.
    returnFreedMemoryToSystem();
  } else {
    freedMemoryReturn_ = std::make_shared<BlockOperation>([] { returnFreedMemoryToSystem(); });
    // If the queue refuses the operation, the memory is returned here instead, and the pointer is
    // reset so that nobody waits for an operation that was never queued.
    if (!subOperations_.add(freedMemoryReturn_)) {
      freedMemoryReturn_.reset();
      returnFreedMemoryToSystem();
    }
    // Set only if the return was really queued; otherwise the next stage has nothing to await.
    nextStageAwaitsFreedMemoryReturn_ = freedMemory == FreedMemoryReturn::whileNextStagePrepares && freedMemoryReturn_;
  }
  const auto end = std::chrono::steady_clock::now();
  // Durations add up over the runs, while start and end are overwritten: two runs of 3 s and 4 s
  // leave 7 s here and only the second run's span below.
  stageNanoseconds_[stage] += std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
  stageStarts_[stage] = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
  stageEnds_[stage] = std::chrono::duration_cast<std::chrono::nanoseconds>(end.time_since_epoch()).count();
}

void MarkerCharacterizationOperation::awaitFreedMemoryReturn() {
  if (!freedMemoryReturn_) return;
  ignoreResult(subOperations_.waitFor({freedMemoryReturn_}),
               "no deadline: every slice ends, and none is left unfinished");
  subOperations_.removeFinished();
  // The reset makes a second call return at once, so a stage may await the return itself and
  // timeStage can still call this afterwards.
  freedMemoryReturn_.reset();
}

std::int64_t MarkerCharacterizationOperation::processorCount() const {
  return services_.threadCount();
}

ManagedObjectContext* MarkerCharacterizationOperation::readOnlyContextOf(const ReadOnlyStoreReader& reader) {
  // Counted even when the reader ends up without a context. The total is atomic because slices
  // running in parallel add to it.
  poolWaitNanoseconds_ += static_cast<std::int64_t>(reader.poolWait().count());
  if (reader.context() == nullptr && reader.error()) addError(*reader.error());
  return reader.context();
}

void MarkerCharacterizationOperation::cleanUpCachedData() {
  if (!managedObjectContext_) return;
  ManagedObjectContext& context = *managedObjectContext_;
  // What a cancelled stage left unsaved reaches the store first, so that the deletion meets every
  // cache; after a whole run nothing is left and both saves are quick.
  std::optional<Error> failure;
  bool groupExists = false;
  mustSucceed(context.performAndWait([&] {
    groupExists = existingObject<MolecularMarkerGroup>(context, markerGroupID()) != nullptr;
    if (!groupExists) return;
    // The operation's context must be saved before the main context: its save only reaches the
    // main context, whose own save then writes to the store.
    if (Expected<void> saved = context.save(); !saved) failure = saved.error();
  }));
  if (!groupExists) return;
  // A failure here is only logged and leaves failure empty, so the deletion below still goes
  // ahead.
  if (!failure) saveMainContext("The application store could not be saved before the temporary storage was cleaned up");
  // The caches go straight in the store, without loading their bulky contents into this context
  // and the main context: the deleted IDs are merged into both.
  if (!failure)
    mustSucceed(context.performAndWait([&] {
      Expected<std::vector<ManagedObjectID>> caches = cachesOfGroup(context, markerGroupID());
      if (!caches) {
        failure = caches.error();
        return;
      }
      if (BatchDeletionResult removed = batchDeleteObjectsWithIDs(context, std::move(*caches)); !removed.succeeded())
        failure = *removed.error;
    }));
  // The first failure of the context's save, the search for caches or the deletion ends up here,
  // and each stops the steps after it, so one error at most is added.
  if (failure)
    addError(markerRunError(*failure, cleanUpErrorCode,
                            "Error when correlating fragment chromatograms with their molecular markers. Failure "
                            "when cleaning up temporary storage."));
}

}  // namespace tessivane
