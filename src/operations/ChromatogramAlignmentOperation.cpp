// ChromatogramAlignmentOperation - retention-time alignment of the chromatograms of a group.
#include "operations/ChromatogramAlignmentOperation.h"

#include <algorithm>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/groups/AlignmentAnchor.h"
#include "operations/AlignmentTraceMatching.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

// Picks a reference run in the group, boils it down to a shared list of reference data sets, and
// lets parallel workers match the runs that have no alignment yet against that list. Control
// passes from main to takeFingerprint, then to runWorkers, whose slices go through
// alignChromatograms and alignOneChromatogram, each slice in a context made from the operation's
// own. Workers save their alignments into that context, and main saves it once at the end unless
// the run was cancelled. The reference data sets must be complete before the first worker starts,
// since they are only read from then on.
std::size_t peptideIdentificationCount(const Chromatogram& chromatogram) {
  DatabaseSearchResult* result = chromatogram.databaseSearchResult();
  return result != nullptr ? result->peptideID().size() : 0;
}

}  // namespace

ChromatogramAlignmentOperation::ChromatogramAlignmentOperation(ProcessServices services)
    : services_(std::move(services)) {
  workers_.setQueue(&services_.defaultQueue());
}

// Workers are cancelled before the operation itself. Alignments that workers have already saved
// reach only the operation's context, and main skips the final save once isCancelled() is true, so
// they are dropped with that context.
void ChromatogramAlignmentOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager_, workers_);
  Operation::cancel();
}

void ChromatogramAlignmentOperation::advanceProgress(double steps) const {
  if (progressManager_ != nullptr) progressManager_->incrementProgressbarBy(steps);
}

void ChromatogramAlignmentOperation::main() {
  if (isCancelled() || !chromatogramGroupID_) return;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());

  std::vector<ManagedObjectID> toAlign;
  bool groupFound = false;
  mustSucceed(context->performAndWait([&] {
    auto* group = existingObject<ChromatogramGroup>(*context, chromatogramGroupID_);
    if (group == nullptr) return;
    groupFound = true;
    // This raw pointer belongs to the context of this run, so it is used only inside
    // performAndWait blocks and set to null before main returns. Workers get the object ID instead
    // and load their own copy.
    referenceChromatogram_ = chooseReferenceChromatogram(*group);
    if (referenceChromatogram_ == nullptr) return;
    referenceChromatogramID_ = referenceChromatogram_->objectID();
    // A single identified peptide in the reference is enough to select the peptide route in
    // takeFingerprint; with none, chromatographic data points are used.
    useOfPeptideIDs_ = peptideIdentificationCount(*referenceChromatogram_) > 0;
    toAlign = chromatogramsToAlign(*group);
  }));
  // The block above leaves early in two ways, and the flag tells them apart: a missing group, or a
  // group in which no reference could be chosen.
  if (!groupFound) return addError(Error::notFound("The chromatogram group to align could not be found."));
  if (referenceChromatogram_ == nullptr)
    return addError(Error::notFound("No chromatogram of the group can serve as the reference of the alignment."));
  if (toAlign.empty()) {
    referenceChromatogram_ = nullptr;
    return presentAlert("All chromatograms are already aligned.", std::nullopt, ReportStyle::informational);
  }

  if (progressManager_ != nullptr) {
    progressManager_->setMaximumIndicatorValue(-1);
    // The handler holds only a weak pointer, so the progress manager does not keep the operation
    // alive, and a cancellation that arrives after the operation is gone does nothing.
    progressManager_->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });
    progressManager_->showWindow();
  }
  bool fingerprinted = false;
  // Runs inside the context's block because it reads the reference chromatogram and its peptide
  // identifications, which are objects of this context.
  mustSucceed(context->performAndWait([&] { fingerprinted = takeFingerprint(); }));
  if (fingerprinted && !isCancelled()) {
    if (progressManager_ != nullptr) {
      progressManager_->setMessageText("Aligning Chromatograms");
      progressManager_->setInfoText(" ");
      progressManager_->setIndicatorValue(0);
      // The scale is one unit for each pair of data set and chromatogram: 150 data sets and 4
      // chromatograms give 600. It replaces the scale that takeFingerprint set for its own steps.
      progressManager_->setMaximumIndicatorValue(static_cast<double>(referenceDataSets_->size() * toAlign.size()));
    }
    runWorkers(*context, toAlign);
    if (!isCancelled()) {
      mustSucceed(context->performAndWait([&] {
        // This save also runs when some workers reported errors, so the alignments that succeeded
        // are kept even though alignmentSuccess_ then becomes false.
        if (Expected<void> saved = context->save(); !saved) addError(saved.error());
      }));
    }
  }
  referenceChromatogram_ = nullptr;  // an object of the context, which ends here
  alignmentSuccess_ = errors().empty() && !isCancelled();  // a cancelled run saved nothing
  if (progressManager_ != nullptr) {
    progressManager_->setCancellationHandler(nullptr);
    progressManager_->closeWindow();
  }
}

// Chooses in order: the reference already set on the group, then the candidate with the most
// peptide identifications, then whatever the group's own search finds. Chromatograms that are
// already aligned are preferred as candidates; the whole group is considered only if there are
// none.
Chromatogram* ChromatogramAlignmentOperation::chooseReferenceChromatogram(ChromatogramGroup& group) const {
  if (Chromatogram* reference = group.referenceChromatogram()) return reference;
  std::vector<Chromatogram*> candidates = group.alignedChromatograms();
  if (candidates.empty()) candidates = group.sortedChromatograms();
  Chromatogram* mostIdentified = nullptr;
  std::size_t mostPeptides = 0;
  for (Chromatogram* candidate : candidates) {
    const std::size_t peptides = peptideIdentificationCount(*candidate);
    // The strict comparison starting from 0 passes over runs without identifications and lets the
    // earlier run win a tie: counts of 0, 120 and 120 select the second candidate.
    if (peptides > mostPeptides) {
      mostPeptides = peptides;
      mostIdentified = candidate;
    }
  }
  if (mostIdentified != nullptr) return mostIdentified;
  return group.findReferenceChromatogram();
}

std::vector<ManagedObjectID> ChromatogramAlignmentOperation::chromatogramsToAlign(ChromatogramGroup& group) const {
  std::vector<Chromatogram*> aligned;
  for (ChromatogramAlignment* alignment : group.chromatogramAlignments())
    if (Chromatogram* chromatogram = alignment->alignedChromatogram()) aligned.push_back(chromatogram);
  std::vector<ManagedObjectID> toAlign;
  for (Chromatogram* chromatogram : group.sortedChromatograms())
    if (std::ranges::find(aligned, chromatogram) == aligned.end()) toAlign.push_back(chromatogram->objectID());
  return toAlign;
}

// Returns false only when the data points could not be extracted. An empty list of peptides or
// points still counts as success and leaves an empty set of reference data.
bool ChromatogramAlignmentOperation::takeFingerprint() {
  std::vector<AlignmentReferenceDataSet> dataSets;
  if (useOfPeptideIDs_) {
    std::vector<PeptideID*> peptides = extractReferencePeptideIDsFromReferenceChromatogram();
    if (progressManager_ != nullptr) progressManager_->setMaximumIndicatorValue(static_cast<double>(peptides.size()));
    dataSets = chromatographicDataFromReferenceChromatogramForPeptideIDs(std::move(peptides));
  } else {
    Expected<std::vector<ChromatographicDataPoint>> points = extractReferencePointsFromReferenceChromatogram();
    if (!points) {
      addError(points.error());
      if (progressManager_ != nullptr) progressManager_->closeWindow();
      return false;
    }
    if (progressManager_ != nullptr) progressManager_->setMaximumIndicatorValue(static_cast<double>(points->size()));
    dataSets = chromatographicDataFromReferenceChromatogramForChromatographicDataPoints(std::move(*points));
  }
  // Shared and const, so that every worker can read the same list without a copy or a lock.
  referenceDataSets_ = std::make_shared<const std::vector<AlignmentReferenceDataSet>>(std::move(dataSets));
  return true;
}

std::vector<PeptideID*> ChromatogramAlignmentOperation::extractReferencePeptideIDsFromReferenceChromatogram() const {
  if (referenceChromatogram_ == nullptr) return {};
  return extractReferencePeptideIDs(*referenceChromatogram_);
}

Expected<std::vector<ChromatographicDataPoint>>
ChromatogramAlignmentOperation::extractReferencePointsFromReferenceChromatogram() const {
  if (referenceChromatogram_ == nullptr) return std::vector<ChromatographicDataPoint>{};
  return extractReferencePoints(*referenceChromatogram_);
}

std::vector<AlignmentReferenceDataSet>
ChromatogramAlignmentOperation::chromatographicDataFromReferenceChromatogramForPeptideIDs(
    std::vector<PeptideID*> peptides) const {
  if (referenceChromatogram_ == nullptr || peptides.empty()) return {};
  return referenceDataSetsForPeptideIDs(*referenceChromatogram_, std::move(peptides),
                                        [this](double steps) { advanceProgress(steps); });
}

std::vector<AlignmentReferenceDataSet>
ChromatogramAlignmentOperation::chromatographicDataFromReferenceChromatogramForChromatographicDataPoints(
    std::vector<ChromatographicDataPoint> points) const {
  if (referenceChromatogram_ == nullptr || points.empty()) return {};
  return referenceDataSetsForPoints(*referenceChromatogram_, std::move(points),
                                    [this](double steps) { advanceProgress(steps); });
}

// Must be called outside the context's performAndWait, as main does, so that the context stays
// free for the workers' saves while this thread waits.
void ChromatogramAlignmentOperation::runWorkers(ManagedObjectContext& context,
                                                const std::vector<ManagedObjectID>& toAlign) {
  const auto threads = static_cast<std::size_t>(services_.threadCount());
  std::vector<std::shared_ptr<Operation>> workers;
  for (const WorkSlice& slice : workSlices(toAlign.size(), 1, threads)) {
    // The slice is the half-open range from first to end(): first 3 and end 6 take the
    // chromatograms at indexes 3, 4 and 5. The work item carries IDs rather than objects, because
    // each worker loads them in its own context.
    Work work{referenceChromatogramID_,
              std::vector<ManagedObjectID>(toAlign.begin() + static_cast<std::ptrdiff_t>(slice.first),
                                           toAlign.begin() + static_cast<std::ptrdiff_t>(slice.end())),
              referenceDataSets_, &context, chromatogramGroupID_};
    auto worker = std::make_shared<BlockOperation>([this, work = std::move(work)] { alignChromatograms(work); });
    if (Expected<void> added = workers_.add(worker); !added) {
      // A slice that cannot be queued is recorded as an error and left out; the other slices still
      // run, and numberOfWorkers_ counts only those accepted.
      addError(added.error());
      continue;
    }
    workers.push_back(std::move(worker));
  }
  numberOfWorkers_ = workers.size();
  // The workers use this operation and a plain pointer to the caller's context, so both must
  // outlive them; that is why nothing returns before they have ended.
  ignoreResult(workers_.waitFor(workers), "no deadline: every worker ends");
  workers_.removeFinished();
}

void ChromatogramAlignmentOperation::alignChromatograms(const Work& work) {
  if (work.mainObjectContext == nullptr || !work.referenceDataSets) return;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(*work.mainObjectContext);
  for (const ManagedObjectID& chromatogramID : work.chromatogramIDs) {
    mustSucceed(context->performAndWait([&] {
      alignOneChromatogram(*context, work, chromatogramID);
      // Empties the context after each chromatogram, which keeps memory bounded and stops changes
      // left by a failed save from entering the next one. The group and the reference are
      // therefore loaded again by ID each time.
      context->reset();
    }));
  }
}

void ChromatogramAlignmentOperation::alignOneChromatogram(ManagedObjectContext& context, const Work& work,
                                                          const ManagedObjectID& chromatogramID) {
  auto* group = existingObject<ChromatogramGroup>(context, work.chromatogramGroupID);
  auto* reference = existingObject<Chromatogram>(context, work.referenceChromatogramID);
  auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID);
  // Without a match the points are empty, yet an alignment is still created;
  // calculateAxistransformation then decides whether it can be used.
  std::optional<Data> points =
      alignChromatogramToReferenceChromatogramUsingReferenceDataSets(chromatogram, reference, *work.referenceDataSets);

  Expected<ChromatogramAlignment*> inserted = context.insertNewObject<ChromatogramAlignment>("ChromatogramAlignment");
  if (!inserted) return addError(inserted.error());
  ChromatogramAlignment* alignment = *inserted;
  alignment->setReferenceChromatogram(reference);
  alignment->setAlignedChromatogram(chromatogram);
  alignment->setChromatogramGroup(group);
  alignment->setAlignmentPointsArray(std::move(points));

  if (Expected<void> calculated = alignment->calculateAxistransformation(); !calculated) {
    addError(calculated.error());
    // Removes the alignment so that one without a valid transformation is never saved. The error
    // stays recorded, and the worker goes on with its next chromatogram.
    mustSucceed(context.deleteObject(alignment));  // an inserted object: deleting it cannot fail here
    logError(operationsLogCategory, "Error when calculating alignment transformations");
    return;
  }
  // Saves one chromatogram at a time, so a failure here costs only this alignment and not the rest
  // of the slice.
  if (Expected<void> saved = context.save(); !saved) {
    addError(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain), saveErrorCode,
                                                   "Error when trying to save the store after chromatogram alignment."));
    logError(operationsLogCategory, "Error when saving");
  }
}

std::optional<Data> ChromatogramAlignmentOperation::alignChromatogramToReferenceChromatogramUsingReferenceDataSets(
    Chromatogram* chromatogram, Chromatogram* reference, const std::vector<AlignmentReferenceDataSet>& dataSets) const {
  if (chromatogram == nullptr || reference == nullptr || dataSets.empty()) return std::nullopt;
  // The progress callback is called on the worker's thread, so several workers can advance the
  // same progress bar during this phase.
  std::optional<std::vector<AlignmentAnchor>> anchors =
      alignChromatogramToReference(*chromatogram, *reference, dataSets, [this](double steps) { advanceProgress(steps); });
  if (!anchors) return std::nullopt;
  return packAlignmentAnchors(*anchors);
}

}  // namespace tessivane
