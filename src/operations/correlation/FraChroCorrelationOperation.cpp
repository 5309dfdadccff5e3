// FraChroCorrelationOperation - the frame of the fragment-precursor correlation.
#include "operations/correlation/FraChroCorrelationOperation.h"

#include <functional>
#include <utility>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "operations/OperationContext.h"
#include "operations/correlation/CorrelationSortOrder.h"
#include "operations/correlation/StandardCorrelationStages.h"

namespace tessivane {
namespace {

// Takes the chosen chromatograms one at a time through characterising, correlating, checking and
// scoring, then saves the results. The operation's own thread leads: it hands the work of three
// stages to a queue and waits for each, so a later step can read what an earlier one left. Workers
// report back through this object, which is why the time axis, the noted caches and the per-thread
// contexts each have a mutex. The clean-up deletes by the noted caches, so a stage must note what
// it attached before it ends.
constexpr std::string_view characterisingMessageText = "Characterising fragments in chromatograms";
constexpr std::string_view correlatingMessageText = "Correlating fragment chromatograms.";
constexpr std::string_view checkingMessageText = "Checking fragment correlation quality.";
constexpr std::string_view scoringMessageText = "Scoring intact ions";
constexpr std::string_view savingMessageText = "Saving results";

Error correlationFrameError(std::int64_t code, std::string_view text) {
  return Error(std::string(tessivaneErrorDomain), code, std::string(text));
}

// Runs work as an operation of queue and waits for it; on the calling thread when the queue does
// not take it.
void runCorrelationStageOnQueue(OperationQueue& queue, const std::function<void()>& work) {
  // The block holds work by reference, which is sound because this function does not return until
  // the operation has finished.
  auto stage = std::make_shared<BlockOperation>([&work] { work(); });
  if (!queue.addOperation(stage)) {
    // The operation was not taken, so there is nothing to wait for; work has run to its end when
    // this returns, as on the queued path.
    work();
    return;
  }
  mustSucceed(stage->waitUntilFinished());
}

}  // namespace

// The order of initialisation matters: the base makes the progress window from services before
// services_ takes it over, and mainObjectContext_ is made from the member services_, because the
// parameter has been moved from by then.
FraChroCorrelationOperation::FraChroCorrelationOperation(ProcessServices services,
                                                         FragmentPrecursorCorrelationRequest request,
                                                         std::shared_ptr<CorrelationStages> stages)
    : FragmentPrecursorCorrelation(std::move(request), makeProgressWindowManagerOnMainThread(services)),
      services_(std::move(services)),
      stages_(stages ? std::move(stages) : std::make_shared<StandardCorrelationStages>()),
      mainObjectContext_(newOperationContext(services_.mainContext())) {}

FraChroCorrelationOperation::~FraChroCorrelationOperation() = default;

void FraChroCorrelationOperation::cancel() {
  progressManager()->closeWindow();
  Operation::cancel();
}

// Returns a copy made under the lock, so start, end and step belong to the same setting even while
// another thread sets new ones.
FraChroCorrelationOperation::ChromatogramAxisParameters FraChroCorrelationOperation::chromatogramAxisParameters() const {
  std::lock_guard lock(axisMutex_);
  return axis_;
}

void FraChroCorrelationOperation::setChromatogramAxisParameters(ChromatogramAxisParameters parameters) {
  std::lock_guard lock(axisMutex_);
  axis_ = parameters;
}

ManagedObjectContext& FraChroCorrelationOperation::makeThreadContext() {
  std::unique_ptr<ManagedObjectContext> context = newOperationContext(*mainObjectContext_);
  // Taken before the ownership moves into the map. Moving the pointer leaves the context where it
  // is, so the reference holds until this thread makes another context or clears its own.
  ManagedObjectContext& made = *context;
  // Declared outside the locked block, so an earlier context of this thread is destroyed after the
  // mutex is free and does not hold up other workers.
  std::unique_ptr<ManagedObjectContext> replaced;
  {
    std::lock_guard lock(threadContextsMutex_);
    replaced = std::exchange(threadContexts_[std::this_thread::get_id()], std::move(context));
  }
  return made;
}

void FraChroCorrelationOperation::clearThreadContext() {
  // Declared before the lock and therefore destroyed after it: the context goes when the mutex is
  // already free.
  std::unique_ptr<ManagedObjectContext> released;
  std::lock_guard lock(threadContextsMutex_);
  // A thread without a context finds no entry and changes nothing, so a second call does no harm.
  if (auto entry = threadContexts_.find(std::this_thread::get_id()); entry != threadContexts_.end()) {
    released = std::move(entry->second);
    threadContexts_.erase(entry);
  }
}

void FraChroCorrelationOperation::saveContext(ManagedObjectContext& context, std::string_view errorMessage,
                                              std::int64_t code) {
  // A failed save becomes an error entry and control returns normally; the callers go on with the
  // next step.
  if (Expected<void> saved = context.save(); !saved) addSaveError(saved.error(), errorMessage, code);
}

// The failure's message is appended without a separator, so errorMessage has to end with its own,
// as the texts ending in "Reason: " do.
void FraChroCorrelationOperation::addSaveError(const Error& failure, std::string_view errorMessage, std::int64_t code) {
  addError(Error(std::string(tessivaneErrorDomain), code, std::string(errorMessage) + failure.message()));
}

void FraChroCorrelationOperation::saveFragmentChromatograms(ManagedObjectContext& context) {
  saveContext(context, fragmentChromatogramsSaveText, fragmentChromatogramsSaveCode);
}

void FraChroCorrelationOperation::noteFragmentChromatogramsSaveFailure(const Error& failure) {
  addSaveError(failure, fragmentChromatogramsSaveText, fragmentChromatogramsSaveCode);
}

void FraChroCorrelationOperation::saveDeterminedPrecursorLists(ManagedObjectContext& context) {
  saveContext(context, precursorListsSaveText, precursorListsSaveCode);
}

// Adds to what earlier calls noted, for all chromatograms of the run; an ID noted twice is kept
// once.
void FraChroCorrelationOperation::noteAddedFragmentDataCaches(const std::vector<ManagedObjectID>& cacheIDs) {
  std::lock_guard lock(cachesMutex_);
  addedCaches_.insert(cacheIDs.begin(), cacheIDs.end());
}

std::set<ManagedObjectID> FraChroCorrelationOperation::addedFragmentDataCaches() const {
  std::lock_guard lock(cachesMutex_);
  return addedCaches_;
}

// Each return passes through endRun, so the window is closed and the handler dropped on the early
// ways out too. The checks before the loop come ahead of any stage, hence they leave without a
// clean-up.
void FraChroCorrelationOperation::runStages() {
  ProgressManager& progress = *progressManager();
  // The handler holds a weak pointer, so the progress manager does not keep the operation alive;
  // once the operation is gone, the handler does nothing.
  progress.setCancellationHandler([weak = weak_from_this()] {
    if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
  });
  progress.setMessageText(std::string(characterisingMessageText));
  progress.setInfoText("");
  progress.showWindow();
  if (chromatogramIDs().empty()) return endRun();
  if (!fetchFragmentGroup()) return endRun();
  parallelFragChromatogramIDs_ = isParallelFragmentation(chromatogramIDs());
  if (parallelFragChromatogramIDs_.empty()) return endRun();

  OperationQueue& queue = services_.defaultQueue();
  ManagedObjectContext& mainContext = services_.mainContext();
  bool characterised = false;
  for (const ManagedObjectID& chromatogramID : parallelFragChromatogramIDs_) {
    // An axis failure ends the loop, not just this chromatogram. With three chromatograms and a
    // failure at the second, the first has been worked through, the third is not tried, and the
    // clean-up runs; with a failure at the first, characterised stays false and there is no
    // clean-up.
    if (Expected<void> axis = stages_->determineChromatogramAxis(*this, chromatogramID); !axis) {
      addError(axis.error());
      break;
    }
    // Set before the stages run, because a run cancelled during stage 1 may already have attached
    // caches that the clean-up must remove.
    characterised = true;
    if (!runStagesOfChromatogram(chromatogramID, queue, mainContext)) break;
  }
  // Also after an axis failure of a later chromatogram: the earlier ones' data must go.
  if (characterised) cleanUpFragmentChromatogramData();
  endRun();
}

bool FraChroCorrelationOperation::runStagesOfChromatogram(const ManagedObjectID& chromatogramID, OperationQueue& queue,
                                                          ManagedObjectContext& mainContext) {
  ProgressManager& progress = *progressManager();
  const ManagedObjectID& groupID = fragmentGroupID();
  runCorrelationStageOnQueue(queue, [&] { stages_->characteriseFragments(*this, groupID, chromatogramID); });
  // Looked at before the save, so a run cancelled in stage 1 does not save the main context here.
  if (isCancelled()) return false;
  performAndWaitUncancelled(mainContext, [&] { saveFragmentChromatograms(mainContext); });

  progress.setMessageText(std::string(correlatingMessageText));
  progress.setInfoText("");
  std::mutex correlationsMutex;
  std::vector<FragmentWindowCorrelation> correlations;
  runCorrelationStageOnQueue(queue, [&] {
    std::vector<FragmentWindowCorrelation> found = stages_->correlateFragmentChromatograms(*this, groupID, chromatogramID);
    std::lock_guard lock(correlationsMutex);
    correlations.insert(correlations.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
  });
  // The candidates are selected from this order, highest count first. The sort is stable: counts
  // 3, 5, 3 become 5, 3, 3 with the two threes in the order in which the stage gave them.
  stableSortByKey(correlations, &FragmentWindowCorrelation::maxCorrelationCount, SortDirection::descending);
  // True although nothing was found: false would end the caller's loop and drop the chromatograms
  // that follow. The later stages and both saves are skipped for this one.
  if (correlations.empty()) {
    addError(correlationFrameError(noCorrelationCode, noCorrelationText));
    return true;
  }
  const std::vector<CorrelationTimePointCandidate> candidates = stages_->selectTimePointCandidates(correlations);

  progress.setMessageText(std::string(checkingMessageText));
  std::vector<CorrelationTimePoint> timePoints =
      stages_->checkCorrelationQuality(*this, candidates, groupID, chromatogramID);
  stableSortByKey(
      timePoints, [](const CorrelationTimePoint& point) { return point.correlatedFragmentPeaks.size(); },
      SortDirection::descending);

  progress.setMessageText(std::string(scoringMessageText));
  // Stage 4 gets the time points already ranked by their number of correlated peaks, and by
  // reference, which holds because the call waits.
  runCorrelationStageOnQueue(queue, [&] { stages_->scoreIntactIons(*this, timePoints, chromatogramID); });
  if (isCancelled()) return false;

  progress.setMessageText(std::string(savingMessageText));
  ManagedObjectContext& ownContext = *mainObjectContext_;
  // The own context is saved first: it is a child of the main context, so its save hands the lists
  // up and the main context's save then carries them to the store. The other way round, the main
  // context would be saved without them.
  performAndWaitUncancelled(ownContext, [&] { saveDeterminedPrecursorLists(ownContext); });
  performAndWaitUncancelled(mainContext, [&] { saveDeterminedPrecursorLists(mainContext); });
  return true;
}

// Only the answer leaves the block, not the object, which belongs to its context. A failed lookup
// passes on its own error; an object that is null, deleted or of another type gives the missing
// group error.
bool FraChroCorrelationOperation::fetchFragmentGroup() {
  ManagedObjectContext& context = *mainObjectContext_;
  bool found = false;
  mustSucceed(context.performAndWait([&] {
    Expected<ManagedObject*> object = context.existingObjectWithID(fragmentGroupID());
    if (!object) return addError(object.error());
    found = *object != nullptr && !(*object)->isDeleted() && dynamic_cast<MarkerFragmentGroup*>(*object) != nullptr;
    if (!found) addError(correlationFrameError(missingFragmentGroupCode, missingFragmentGroupText));
  }));
  return found;
}

// A chromatogram that is not found, or that has no value for parallel fragmentation, counts as not
// parallel and is left out.
std::set<ManagedObjectID> FraChroCorrelationOperation::isParallelFragmentation(
    const std::set<ManagedObjectID>& chromatogramIDs) {
  ManagedObjectContext& context = *mainObjectContext_;
  std::set<ManagedObjectID> parallel;
  mustSucceed(context.performAndWait([&] {
    for (const ManagedObjectID& id : chromatogramIDs)
      if (const Chromatogram* chromatogram = existingChromatogram(context, id);
          chromatogram != nullptr && chromatogram->parallelFragmentation().value_or(false))
        parallel.insert(id);
  }));
  return parallel;
}

// The caches in the store are deleted there, through a context of its own, and the main context only
// merges which objects went, rather than taking the deletions (and reading the caches to apply
// them) in a block of its queue. Caches that only a context above holds, not saved to the store,
// are deleted through the operation's own context afterwards, whose save is the clean-up's.
void FraChroCorrelationOperation::cleanUpFragmentChromatogramData() {
  const std::set<ManagedObjectID> caches = addedFragmentDataCaches();
  // True means that the group has fragments that were gone through, not that a cache was deleted;
  // that is why the store pass also asks hasChanges.
  auto deleteCaches = [&](ManagedObjectContext& context) {
    const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, fragmentGroupID());
    if (group == nullptr || group->fragmentList().empty()) return false;
    for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList())
      fragment->deleteChromatogramsData(caches);
    return true;
  };
  auto addCleanUpError = [this](const Error& failure) {
    addError(customErrorWithDomainCodeErrorMessage(failure, std::string(tessivaneErrorDomain), cleanUpSaveCode,
                                                   std::string(cleanUpSaveText)));
  };
  ManagedObjectContext& own = *mainObjectContext_;
  if (const std::unique_ptr<ManagedObjectContext> storeContext = newStoreOperationContext(own)) {
    bool deleted = false;
    performAndWaitUncancelled(*storeContext,
                              [&] { deleted = deleteCaches(*storeContext) && storeContext->hasChanges(); });
    // A failed save leaves the whole function, so the pass over the operation's own context is not
    // made after it.
    if (deleted)
      if (Expected<void> saved = saveStraightToStore(*storeContext, own); !saved) return addCleanUpError(saved.error());
  }
  performAndWaitUncancelled(own, [&] {
    if (!deleteCaches(own)) return;
    if (Expected<void> saved = own.save(); !saved) addCleanUpError(saved.error());
  });
}

void FraChroCorrelationOperation::endRun() {
  // The handler goes first, so the closing window has no way left to cancel the operation.
  progressManager()->setCancellationHandler(nullptr);
  progressManager()->closeWindow();
}

}  // namespace tessivane
