// RetentionTimeDeterminationOperation - the apex times of peptides in a chromatogram.
#include "operations/peptides/RetentionTimeDeterminationOperation.h"

#include <algorithm>
#include <span>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ReadOnlyStoreReader.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/quantification/ChromatogramRetentionTimes.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

Error retentionTimeError(std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

// Climbs from the ID's own entity through its parents, so an object of a sub-entity counts as the
// named kind too. Only the ID is needed; no object is loaded.
bool retentionTimeEntityIsKindOf(const ManagedObjectID& id, std::string_view name) {
  for (const EntityDescription* entity = &id.entity(); entity != nullptr; entity = entity->parentEntity())
    if (entity->name() == name) return true;
  return false;
}

// Null when the peptide has no protein or the protein has no group; writeResults then has no
// volumes to remove.
ProteinGroup* retentionTimeProteinGroupOf(const Peptide& peptide) {
  Protein* protein = peptide.protein();
  return protein != nullptr ? protein->proteinGroup() : nullptr;
}

// Loads the objects of ids with one request (to the parent context, or one statement per entity)
// rather than one each as they are asked for. Objects that are gone are left for the single
// loads to find missing, as before.
void loadObjectsOfIDs(ManagedObjectContext& context, std::span<const std::optional<ManagedObjectID>> ids) {
  // Empty IDs are passed over, so this list can be shorter than ids and its positions do not match
  // theirs.
  ObjectList objects;
  objects.reserve(ids.size());
  for (const std::optional<ManagedObjectID>& id : ids)
    if (id)
      if (ManagedObject* object = context.objectWithID(*id)) objects.push_back(object);
  ignoreResult(context.loadFaults(objects), "a prefetch: the objects fault in one by one otherwise");
}

}  // namespace

RetentionTimeDeterminationOperation::RetentionTimeDeterminationOperation(ProcessServices services,
                                                                         RetentionTimeDeterminationRequest request)
    : chromatogramID_(std::move(request.chromatogramID)),
      peptideIDs_(std::move(request.peptideIDs)),
      consider18OLabel_(request.consider18OLabel),
      progressManager_(std::move(request.progressManager)),
      services_(std::move(services)) {
  // The queue is taken from the member, because the parameter services has already been moved from
  // here.
  subOperations_.setQueue(&services_.defaultQueue());
}

// An ID of neither kind gives no value, which main turns into an error before any slice is
// started.
std::optional<RetentionTimeDeterminationOperation::PeptideKind> RetentionTimeDeterminationOperation::peptideKindOf(
    const ManagedObjectID& id) {
  if (retentionTimeEntityIsKindOf(id, Peptide::entityName)) return PeptideKind::peptide;
  if (retentionTimeEntityIsKindOf(id, PeptideID::entityName)) return PeptideKind::peptideIdentification;
  return std::nullopt;
}

// The slices poll this operation's own isCancelled(), so it is the base class call that makes a
// running slice stop after the peptide in hand.
void RetentionTimeDeterminationOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager_.get(), subOperations_);
  Operation::cancel();
}

void RetentionTimeDeterminationOperation::main() {
  if (isCancelled()) return;
  if (!chromatogramID_) {
    addError(retentionTimeError(noChromatogramErrorCode,
                                "A chromatogram needs to be defined to determine retention times."));
  } else if (!peptideIDs_.empty()) {
    // The first ID decides for the whole list: every other ID is looked up as that same kind. An
    // empty list is no error and simply does nothing.
    if (const std::optional<PeptideKind> kind = peptideKindOf(peptideIDs_.front()))
      determine(*kind);
    else
      addError(retentionTimeError(notPeptidesErrorCode, "Retention times can only be determined for peptides."));
  }
  closeProgressWindow();
}

// The slices only read; the writing is done here afterwards, in one context and on one thread. The
// results are therefore held in memory until the last slice has ended.
void RetentionTimeDeterminationOperation::determine(PeptideKind kind) {
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  if (context == nullptr) return;
  if (ProgressManager* progress = progressManager_.get()) {
    // One unit per requested peptide, matching the step of 1.0 that determineBatch makes for each
    // one it handles.
    progress->setMaximumIndicatorValue(static_cast<double>(peptideIDs_.size()));
    // The handler holds a weak pointer, so the progress manager does not keep the operation alive,
    // and a click after its end does nothing.
    progress->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });
    progress->showWindow();
  }
  const std::vector<std::vector<Result>> found = runSlices(kind);
  subOperations_.removeFinished();
  // A cancelled run drops the times its slices did find: nothing is written and the processed
  // count is left as it was.
  if (isCancelled()) return;
  std::uint64_t processed = 0;
  // Counts results, not requests: a peptide missing from the store is left out, while one without
  // a peak counts, with the time 0.
  for (const std::vector<Result>& slice : found) processed += slice.size();
  numberOfProcessedPeptides_ = processed;
  writeResults(*context, kind, found);
}

std::vector<std::vector<RetentionTimeDeterminationOperation::Result>> RetentionTimeDeterminationOperation::runSlices(
    PeptideKind kind) {
  const auto threads = static_cast<std::size_t>(services_.threadCount());
  const std::vector<WorkSlice> cuts = workSlices(peptideIDs_.size(), minimumPeptidesPerSlice, threads);
  // Sized once, before any slice starts, and not resized afterwards, since each slice keeps a
  // pointer to its element. The position also keeps the results in the order of the cuts,
  // whichever slice ends first.
  std::vector<std::vector<Result>> found(cuts.size());  // each slice writes only its own
  std::vector<std::shared_ptr<Operation>> started;
  const std::string chromatogramURI = chromatogramID_->uriRepresentation();
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    // The peptides and the chromatogram travel as URIs, which each slice turns back into IDs
    // through the coordinator of its own read-only context.
    Work work{kind, {}, chromatogramURI};
    work.peptideURIs.reserve(cuts[i].count);
    for (std::size_t p = cuts[i].first; p < cuts[i].end(); ++p)
      work.peptideURIs.push_back(peptideIDs_[p].uriRepresentation());
    // The block captures this and a pointer into the local found, so it must have ended before
    // this function returns; the wait below ensures that.
    auto slice = std::make_shared<BlockOperation>(
        [this, work = std::move(work), result = &found[i]] { *result = retentionTimeDetermination(work); });
    // A slice that could not be added is not waited for. Its element of found stays empty, and the
    // other slices go on.
    if (Expected<void> added = subOperations_.add(slice); !added) {
      addError(added.error());
      continue;
    }
    started.push_back(std::move(slice));
  }
  ignoreResult(subOperations_.waitFor(started), "no deadline: every slice ends");
  return found;
}

std::vector<RetentionTimeDeterminationOperation::Result> RetentionTimeDeterminationOperation::retentionTimeDetermination(
    const Work& work) {
  std::vector<Result> results;
  if (work.peptideURIs.empty()) return results;
  ReadOnlyStoreReader reader(services_);
  // Added up over slices that run side by side, so the total can exceed the time that really
  // passed.
  poolWaitNanoseconds_ += static_cast<std::int64_t>(reader.poolWait().count());
  ManagedObjectContext* readOnly = reader.context();
  if (readOnly == nullptr) {
    if (reader.error()) addError(*reader.error());
    return results;
  }
  ManagedObjectContext& context = *readOnly;
  const PersistentStoreCoordinator& coordinator = *context.persistentStoreCoordinator();
  const std::optional<ManagedObjectID> chromatogramID =
      coordinator.managedObjectIDForURIRepresentation(work.chromatogramURI);
  // Checked once before the batches, so that a missing chromatogram is reported as an error;
  // determineBatch would just produce no results. Only the flag leaves the block, because the
  // reset drops the object.
  bool chromatogramFound = false;
  if (chromatogramID)
    mustSucceed(context.performAndWait([&] {
      chromatogramFound = existingObject<Chromatogram>(context, chromatogramID) != nullptr;
      context.reset();
    }));
  if (!chromatogramFound) {
    addError(retentionTimeError(chromatogramNotFoundErrorCode,
                                "A chromatogram is required to determine the retention time of peptides."));
    return results;
  }
  const std::span<const std::string> uris(work.peptideURIs);
  for (std::size_t first = 0; first < uris.size() && !isCancelled(); first += peptidesPerRunRead) {
    // The last batch takes what is left. If peptidesPerRunRead were 100, 250 URIs would be read as
    // 100, 100 and 50.
    const std::span<const std::string> batch = uris.subspan(first, std::min(peptidesPerRunRead, uris.size() - first));
    determineBatch(context, *chromatogramID, work.kind, batch, results);
  }
  return results;
}

void RetentionTimeDeterminationOperation::determineBatch(ManagedObjectContext& context,
                                                         const ManagedObjectID& chromatogramID, PeptideKind kind,
                                                         std::span<const std::string> uris,
                                                         std::vector<Result>& results) {
  const PersistentStoreCoordinator& coordinator = *context.persistentStoreCoordinator();
  // ids and ions stay parallel to uris, with empty entries for what cannot be resolved or found.
  std::vector<std::optional<ManagedObjectID>> ids;
  ids.reserve(uris.size());
  for (const std::string& uri : uris) ids.push_back(coordinator.managedObjectIDForURIRepresentation(uri));
  // The largest peaks of the whole batch from one read of the run; then each made precise on its
  // own, the context reset after each so that the spectra it loads do not pile up.
  std::vector<std::optional<PeptideIonToFind>> ions(uris.size());
  std::vector<std::optional<double>> largest;
  mustSucceed(context.performAndWait([&] {
    if (auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID)) {
      loadObjectsOfIDs(context, ids);
      std::vector<PeptideIonToFind> found;
      // The condition also stores the ion. Only ions that exist go into found, so found, and
      // largest after it, can be shorter than uris. The ions hold plain numbers and so outlive the
      // reset below.
      for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] && (ions[i] = peptideIonToFind(context, kind, *ids[i]))) found.push_back(*ions[i]);
      largest = largestPeakTimesOfPeptides(*chromatogram, found);
    }
    context.reset();
  }));
  // Advances only for items that have an ion. If the second of three peptides is gone, largest has
  // two entries: item 0 reads entry 0, item 1 reads none, and item 2 reads entry 1.
  std::size_t next = 0;  // into largest, which holds the peptides found
  for (std::size_t i = 0; i < uris.size(); ++i) {
    if (!ids[i]) continue;
    std::optional<double> time;
    if (ions[i]) {
      const std::optional<double> coarse = next < largest.size() ? largest[next] : std::nullopt;
      ++next;
      mustSucceed(context.performAndWait([&] {
        // The chromatogram is fetched again for each peptide because the reset before it dropped
        // the object. If it has gone meanwhile, time stays empty; if no peak was found or it could
        // not be made precise, time becomes 0.
        if (auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID))
          time = coarse ? preciseTimeOfLargestPeakOfPeptide(*chromatogram, *ions[i], *coarse).value_or(0.0) : 0.0;
        context.reset();
      }));
    }
    // A time of 0 is passed on and stored like any other, whereas a peptide without a time is left
    // out and keeps its stored value.
    if (time) results.push_back({uris[i], *time});
    if (progressManager_ != nullptr) progressManager_->incrementProgressbarBy(1.0);
    if (isCancelled()) return;
  }
}

// Must run inside the context's block and before its reset, as it reads the loaded objects.
std::optional<PeptideIonToFind> RetentionTimeDeterminationOperation::peptideIonToFind(
    ManagedObjectContext& context, PeptideKind kind, const ManagedObjectID& peptideID) const {
  if (kind == PeptideKind::peptide) {
    auto* peptide = existingObject<Peptide>(context, peptideID);
    if (peptide == nullptr) return std::nullopt;
    // A missing charge becomes 0, and the labelling degree counts only when the request asked for
    // it.
    return PeptideIonToFind{peptide->monoisotopicMass(), peptide->chargeState().value_or(0),
                            consider18OLabel_ ? peptide->o18LabellingDegree() : 0.0};
  }
  auto* identification = existingObject<PeptideID>(context, peptideID);
  if (identification == nullptr) return std::nullopt;
  // The mass is worked out from the identification's m/z and charge. The labelling degree is 0
  // here, whatever the request says.
  return PeptideIonToFind{identification->massFromMZAndCharge(), identification->charge().value_or(0), 0.0};
}

void RetentionTimeDeterminationOperation::writeResults(ManagedObjectContext& context, PeptideKind kind,
                                                       const std::vector<std::vector<Result>>& found) {
  const PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  // ids and times are filled in step, and a URI that cannot be resolved still takes an empty
  // place, so that index i means the same result in both.
  std::vector<std::optional<ManagedObjectID>> ids;
  std::vector<double> times;
  for (const std::vector<Result>& slice : found)
    for (const Result& result : slice) {
      ids.push_back(coordinator->managedObjectIDForURIRepresentation(result.peptideURI));
      times.push_back(result.retentionTime);
    }
  performAndWaitUncancelled(context, [&] {
    loadObjectsOfIDs(context, ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::optional<ManagedObjectID>& id = ids[i];
      if (!id) continue;
      const double time = times[i];
      if (kind == PeptideKind::peptide) {
        auto* peptide = existingObject<Peptide>(context, id);
        // The peptide may have been deleted since its slice read it; it is then skipped and the
        // rest are still written.
        if (peptide == nullptr) continue;
        peptide->setElutionTimeMeasured(time);
        // The peptide's volumes are removed from every volume group of its protein group, so that
        // none made with the earlier elution time remains beside the new one. Identifications,
        // below, only get the time.
        if (ProteinGroup* group = retentionTimeProteinGroupOf(*peptide))
          for (IonVolumeGroup* volumes : group->ionVolumeGroups()) volumes->removeIonVolumeFor(*id);
      } else if (auto* identification = existingObject<PeptideID>(context, id)) {
        identification->setElutionTimeMeasured(time);
      }
    }
    // One save covers all the results. A failure is reported as an error that wraps the store's
    // own.
    if (Expected<void> saved = context.save(); !saved)
      addError(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain),
                                                     savingFailedErrorCode,
                                                     "Saving of store after the determination of retention times failed."));
  });
}

void RetentionTimeDeterminationOperation::closeProgressWindow() {
  if (progressManager_ == nullptr) return;
  // The handler is taken away before the window closes, so that closing cannot come back as a
  // cancel.
  progressManager_->setCancellationHandler(nullptr);
  progressManager_->closeWindow();
}

}  // namespace tessivane
