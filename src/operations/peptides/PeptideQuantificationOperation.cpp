// PeptideQuantificationOperation - the quantities of a protein container's peptides in runs.
#include "operations/peptides/PeptideQuantificationOperation.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessWorkers.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/identifications/ChromatogramProteinQuantities.h"
#include "operations/CorrelatedPeptideQuantification.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

using ContainerKind = PeptideQuantificationOperation::ContainerKind;

// Finds the ion volumes of a container's peptides chromatogram by chromatogram, then recalculates
// the quantities of its proteins. main() collects the work once as object IDs; for each
// chromatogram it then finds or inserts the ion volume group, runs parallel slices over the items
// and adds their volumes to that group. IDs rather than objects pass between these steps, because
// every slice loads its objects in a context of its own. The slices share the set of peptides
// already quantified, the count of processed peptides and the read workers. Cancellation is polled
// between peptides, batches and chromatograms.
constexpr std::int64_t peptideQuantificationReportPeriod = 10;

// The entity name alone decides the kind, without loading the object. Any other entity gives
// nullopt, which proteinContainer() turns into a null container.
std::optional<ContainerKind> containerKindOf(const ManagedObjectID& id) {
  const std::string& entity = id.entity().name();
  if (entity == "DatabaseSearchResult") return ContainerKind::searchResult;
  if (entity == "DatabaseSearchJoin") return ContainerKind::searchGroup;
  if (entity == "ProteinGroup") return ContainerKind::proteinGroup;
  return std::nullopt;
}

// Wraps the cause in this program's error domain, so that a failed save is reported with the code
// and text of the step that failed.
Error peptideQuantificationError(const Error& underlying, std::int64_t code, std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain), code,
                                               std::string(message));
}

// The search's identifications linked to a fragment spectrum, in order of elution time.
Expected<std::vector<ManagedObjectID>> linkedIdentificationIDs(ManagedObjectContext& context, std::string entity,
                                                               std::string_view containerKey, StoredObject* container) {
  // Only the key goes into the format text; the container is bound to %@. For a search group the
  // text reads "databaseSearchJoin == %@ AND fragmentSpectrum.@count > 0", so identifications
  // without a linked spectrum are never handed to a slice.
  Expected<Predicate> predicate =
      Predicate::withFormat(fmt::format("{} == %@ AND fragmentSpectrum.@count > 0", containerKey), {container});
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request{.entityName = std::move(entity), .predicate = std::move(*predicate)};
  request.sortDescriptors.push_back({.key = std::string(PeptideID::Keys::elutionTime)});
  // Only IDs are needed here, since the slices load the objects in their own contexts.
  request.resultType = FetchRequest::ResultType::managedObjectID;
  return context.executeFetchRequestForObjectIDs(request);
}

// The group's peptides with a retention time, in order of it; loaded together.
Expected<std::vector<ManagedObjectID>> timedGroupPeptideIDs(ManagedObjectContext& context, ProteinGroup* group) {
  // The key path runs over the protein, so one fetch finds the peptides of every protein in the
  // group.
  FetchRequest request{.entityName = std::string(Peptide::entityName),
                       .predicate = Predicate::keyPath("protein.proteinGroup", PredicateOperator::equalTo, group)};
  request.returnsObjectsAsFaults = false;
  Expected<ObjectList> peptides = context.executeFetchRequest(request);
  if (!peptides) return unexpected(peptides.error());
  // The time is read from the loaded objects, so filtering and sorting follow the fetch. Times of
  // 12.5, 0 and 8.1 leave the peptides at 8.1 and 12.5, in that order. The test time > 0.0 also
  // drops NaN, which would break the ordering the sort relies on.
  std::vector<std::pair<double, ManagedObjectID>> timed;
  for (ManagedObject* object : *peptides)
    if (const double time = static_cast<Peptide*>(object)->retentionTime(); time > 0.0)
      timed.emplace_back(time, object->objectID());
  // Stable, so peptides with equal times stay in the order the fetch gave them.
  std::ranges::stable_sort(timed, {}, &std::pair<double, ManagedObjectID>::first);
  std::vector<ManagedObjectID> ids;
  ids.reserve(timed.size());
  for (auto& entry : timed) ids.push_back(std::move(entry.second));
  return ids;
}

// The casts are unchecked: kind must come from containerKindOf() on this very container. Null
// means that the container has no group for the chromatogram yet, and prepareChromatogram() then
// inserts one.
IonVolumeGroup* containerIonVolumeGroup(StoredObject& container, ContainerKind kind, const Chromatogram* chromatogram) {
  switch (kind) {
    case ContainerKind::searchResult:
      return static_cast<DatabaseSearchResult&>(container).ionVolumeGroupForChromatogram(chromatogram);
    case ContainerKind::searchGroup:
      return static_cast<DatabaseSearchJoin&>(container).ionVolumeGroupForChromatogram(chromatogram);
    case ContainerKind::proteinGroup:
      return static_cast<ProteinGroup&>(container).ionVolumeGroupForChromatogram(chromatogram);
  }
  // Reached only for a value outside the enumeration; each of the three kinds returns above.
  return nullptr;
}

// Sets the one relation that matches the kind, with the same precondition as
// containerIonVolumeGroup(): the container must really be of that kind.
void joinIonVolumeGroupToContainer(IonVolumeGroup& group, StoredObject& container, ContainerKind kind) {
  switch (kind) {
    case ContainerKind::searchResult:
      return group.setDatabaseSearchResult(&static_cast<DatabaseSearchResult&>(container));
    case ContainerKind::searchGroup:
      return group.setDatabaseSearchJoin(&static_cast<DatabaseSearchJoin&>(container));
    case ContainerKind::proteinGroup:
      return group.setProteinGroup(&static_cast<ProteinGroup&>(container));
  }
}

// The container of id when it is one of the three kinds.
StoredObject* proteinContainer(ManagedObjectContext& context, const std::optional<ManagedObjectID>& id) {
  // The missing ID is tested before it is dereferenced, and an ID of another entity is refused
  // before the object is looked up. The unchecked casts of the callers depend on this.
  if (!id || !containerKindOf(*id)) return nullptr;
  return existingObject<StoredObject>(context, id);
}

}  // namespace

// One batch's progress: the items processed since the last report, and the run's molecular references.
struct PeptideQuantificationOperation::BatchProgress {
  // Goes back to 0 with each report; what is left when the batch ends is added to the run's count
  // by quantifyInBatches().
  std::int64_t sinceReport = 0;
  std::int64_t numberOfReferences = 0;
};

PeptideQuantificationOperation::PeptideQuantificationOperation(ProcessServices services,
                                                               PeptideQuantificationRequest request)
    : PeptideQuantification(std::move(request)), services_(std::move(services)) {
  slices_.setQueue(&services_.defaultQueue());
}

// Running slices are not interrupted in the middle of a peptide. They poll isCancelled() after or
// before each one, and main() asks again once they have ended, so the operation finishes some time
// after this call returns.
void PeptideQuantificationOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager().get(), slices_);
  Operation::cancel();
}

// Runs one round per chromatogram: prepare, slice, store. Each round is stored before the next
// begins, so a cancel in the third chromatogram leaves the volumes of the first two with their
// groups and drops only those of the third.
void PeptideQuantificationOperation::main() {
  if (isCancelled()) return;
  ProgressManager* progress = progressManager().get();
  if (progress != nullptr) {
    // The handler holds the operation weakly, so a progress window that outlives the operation
    // neither keeps it alive nor calls into a destroyed object.
    progress->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });
    progress->showWindow();
  }
  // The handler is removed before the window closes, so closing it at the end of a run cannot
  // reach cancel() through it.
  auto closeWindow = [progress] {
    if (progress == nullptr) return;
    progress->setCancellationHandler(nullptr);
    progress->closeWindow();
  };
  // With neither a chromatogram nor a group there is nothing to measure: the result is 0 and no
  // context is made.
  if (!chromatogramID() && !chromatogramGroupID()) {
    numberOfQuantifiedPeptides_ = 0;
    return closeWindow();
  }
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  const Preparation preparation = prepare(*context);
  // One step for each item in each chromatogram: 3 chromatograms and 200 items give 600. It is 0
  // when either list is empty, and then no round is run.
  const auto total = static_cast<std::int64_t>(preparation.chromatogramIDs.size() * preparation.items.size());

  std::int64_t quantified = 0;
  if (total >= 1 && preparation.kind) {
    if (progress != nullptr) progress->setMaximumIndicatorValue(static_cast<double>(total));
    for (const ManagedObjectID& chromatogramID : preparation.chromatogramIDs) {
      std::optional<Round> round = prepareChromatogram(*context, chromatogramID, *preparation.kind);
      // No round means that the container or chromatogram is no longer there, or that its group
      // could not be inserted; the other chromatograms are still worked on.
      if (!round) continue;
      const std::vector<IonVolumeSet> volumes = runSlices(*context, *round, preparation.items, *preparation.kind);
      // Asked before storing, because a cancelled slice returns only part of its volumes.
      if (isCancelled()) break;
      quantified += static_cast<std::int64_t>(storeIonVolumes(*context, *round, volumes));
    }
  }
  closeWindow();
  // What a cancel leaves in the operation's context is never saved, so it is not computed either.
  if (!isCancelled()) {
    // Outside the test of total, so the protein quantities are recalculated even when there was no
    // peptide to quantify.
    calculateProteinQuantities(*context);
    saveDownToStore(*context);
  }
  // Counts volumes, not distinct peptides: one peptide quantified in 3 chromatograms adds 3.
  numberOfQuantifiedPeptides_ = quantified;
}

// Gathers IDs inside one block on the context's queue. On a missing container or a failed fetch
// the items stay empty, so total is 0 in main() and the rounds are skipped.
PeptideQuantificationOperation::Preparation PeptideQuantificationOperation::prepare(ManagedObjectContext& context) {
  Preparation preparation;
  mustSucceed(context.performAndWait([&] {
    // The group's chromatograms come first, in the group's order. The single chromatogram is
    // appended only if the group does not hold it already; otherwise it would be measured twice
    // and counted twice in total.
    if (auto* group = existingObject<ChromatogramGroup>(context, chromatogramGroupID()))
      for (Chromatogram* chromatogram : group->chromatograms())
        preparation.chromatogramIDs.push_back(chromatogram->objectID());
    if (auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID()))
      if (std::ranges::find(preparation.chromatogramIDs, chromatogram->objectID()) == preparation.chromatogramIDs.end())
        preparation.chromatogramIDs.push_back(chromatogram->objectID());

    StoredObject* container = proteinContainer(context, proteinContainerID());
    if (container == nullptr) return;
    // Never empty here: proteinContainer() returns an object only for an ID of a known kind, which
    // is why the switch below may dereference it.
    preparation.kind = containerKindOf(container->objectID());
    Expected<std::vector<ManagedObjectID>> items = std::vector<ManagedObjectID>();
    switch (*preparation.kind) {
      case ContainerKind::searchResult:
        items = linkedIdentificationIDs(context, "PeptideID", PeptideID::Keys::databaseSearchResult, container);
        break;
      case ContainerKind::searchGroup:
        items = linkedIdentificationIDs(context, "PeptideIDJoined", "databaseSearchJoin", container);
        break;
      case ContainerKind::proteinGroup:
        items = timedGroupPeptideIDs(context, static_cast<ProteinGroup*>(container));
        break;
    }
    if (!items) return addError(items.error());
    preparation.items = std::move(*items);
  }));
  return preparation;
}

// Makes sure that an ion volume group exists before any slice starts, as the slices pass its ID on
// with each volume. An existing group is reused, so a repeated run adds to it.
std::optional<PeptideQuantificationOperation::Round> PeptideQuantificationOperation::prepareChromatogram(
    ManagedObjectContext& context, const ManagedObjectID& chromatogramID, ContainerKind kind) {
  std::optional<Round> round;
  mustSucceed(context.performAndWait([&] {
    StoredObject* container = proteinContainer(context, proteinContainerID());
    auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID);
    if (container == nullptr || chromatogram == nullptr) return;
    IonVolumeGroup* group = containerIonVolumeGroup(*container, kind, chromatogram);
    if (group == nullptr) {
      Expected<IonVolumeGroup*> inserted = context.insertNewObject<IonVolumeGroup>("IonVolumeGroup");
      if (!inserted) return addError(inserted.error());
      group = *inserted;
      // A new group is tied to both the chromatogram and the container; containerIonVolumeGroup()
      // looks it up by these two.
      group->setChromatogram(chromatogram);
      joinIonVolumeGroupToContainer(*group, *container, kind);
    }
    // The peptides that already have a volume in this group; the batch workers skip them. Keys
    // that hold something other than a managed object ID cannot match an item and are left out.
    // The set is shared by pointer, so the slices do not copy it, and it is only read after this.
    auto quantified = std::make_shared<std::unordered_set<ManagedObjectID>>();
    for (const std::shared_ptr<IonVolume>& volume : group->ionVolumeSet()) {
      const IonVolumeObjectKey key = volume->objectID();
      if (const auto* id = std::get_if<ManagedObjectID>(&key)) quantified->insert(*id);
    }
    round = Round{chromatogramID, group->objectID(), std::move(quantified)};  // IDs are permanent from insert on
  }));
  return round;
}

// Cuts the items into consecutive ranges, runs each as a block operation and waits for all of
// them. The results keep the order of the ranges, whichever slice ends first.
std::vector<IonVolumeSet> PeptideQuantificationOperation::runSlices(ManagedObjectContext& context, const Round& round,
                                                                    const std::vector<ManagedObjectID>& items,
                                                                    ContainerKind kind) {
  const auto processors = static_cast<std::size_t>(services_.threadCount());
  const std::vector<WorkSlice> cuts = workSlices(items.size(), minimumSliceSize, processors);
  const bool identifications = kind != ContainerKind::proteinGroup;
  // Each slice writes only its own result.
  std::vector<IonVolumeSet> results(cuts.size());
  std::vector<std::shared_ptr<Operation>> started;
  lastSliceSizes_.clear();
  // Every slice reads many small windows, each on its share of the workers rather than queueing
  // helpers behind the other slices; the share grows as slices end.
  readWorkers_.start(processors, cuts.size());
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    Work work{&context, round.chromatogramID,
              std::vector<ManagedObjectID>(items.begin() + static_cast<std::ptrdiff_t>(cuts[i].first),
                                           items.begin() + static_cast<std::ptrdiff_t>(cuts[i].end())),
              round.ionVolumeGroupID, round.quantified};
    auto slice =
        std::make_shared<BlockOperation>([this, work = std::move(work), result = &results[i], identifications] {
          *result = identifications ? quantificationOfPeptideIDsInChromatogram(work)
                                    : quantificationOfPeptidesInChromatogram(work);
          // Reported as soon as the slice's work is done, so that the slices still running get a
          // larger share for their next peptide.
          readWorkers_.sliceEnded();
        });
    lastSliceSizes_.push_back(cuts[i].count);
    if (Expected<void> added = slices_.add(slice); !added) {
      addError(added.error());
      // A slice that could not be queued will never report its own end, so it is counted as ended
      // here; otherwise the others would go on sharing with it. Its result stays empty.
      readWorkers_.sliceEnded();
      continue;
    }
    started.push_back(std::move(slice));
  }
  // The blocks use this operation, the caller's context and the local results, so the function
  // must not return while one of them runs. Slices that failed to queue are not in the list.
  ignoreResult(slices_.waitFor(started), "no deadline: every slice ends after the peptide in hand");
  slices_.removeFinished();
  return results;
}

// Joins the slices' volumes in slice order, adds them to the group and saves from the operation's
// context to the main context. Slices with 40, 0 and 25 volumes give one list of 65.
std::size_t PeptideQuantificationOperation::storeIonVolumes(ManagedObjectContext& context, const Round& round,
                                                            const std::vector<IonVolumeSet>& volumes) {
  IonVolumeSet all;
  for (const IonVolumeSet& slice : volumes) all.insert(all.end(), slice.begin(), slice.end());
  bool saved = false;
  mustSucceed(context.performAndWait([&] {
    // Looked up again by ID, because the round carries no object pointer across the slices' run.
    auto* group = existingObject<IonVolumeGroup>(context, round.ionVolumeGroupID);
    if (group == nullptr)
      return addError(peptideQuantificationError(Error::notFound("The ion volume group of the peptides is gone."),
                                                 resultSaveErrorCode, resultSaveErrorText));
    group->addIonVolumes(all);
    if (Expected<void> done = saveWorkingContext(context); !done)
      return addError(peptideQuantificationError(done.error(), resultSaveErrorCode, resultSaveErrorText));
    saved = true;
  }));
  // The main context is saved only after the operation's context has been saved without error, and
  // on its own queue.
  if (saved) {
    ManagedObjectContext& main = services_.mainContext();
    // Two failures are told apart here: the inner one is the save itself, the outer one means that
    // the block could not be run.
    if (Expected<void> ran = main.performAndWait([&] {
          if (Expected<void> done = main.save(); !done)
            addError(peptideQuantificationError(done.error(), resultSaveErrorCode, resultSaveErrorText));
        });
        !ran)
      addError(peptideQuantificationError(ran.error(), resultSaveErrorCode, resultSaveErrorText));
  }
  return all.size();
}

// Resolves the container and chromatograms afresh and recalculates each protein in each
// chromatogram. It runs after the last round, so that it sees the volumes of all of them.
void PeptideQuantificationOperation::calculateProteinQuantities(ManagedObjectContext& context) {
  mustSucceed(context.performAndWait([&] {
    StoredObject* container = proteinContainer(context, proteinContainerID());
    if (container == nullptr) return;
    std::vector<Chromatogram*> chromatograms;
    if (auto* group = existingObject<ChromatogramGroup>(context, chromatogramGroupID()))
      chromatograms = group->chromatograms();
    if (auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID()))
      if (std::ranges::find(chromatograms, chromatogram) == chromatograms.end()) chromatograms.push_back(chromatogram);
    for (Chromatogram* chromatogram : chromatograms) {
      if (chromatogram == nullptr) continue;
      ChromatogramProteinQuantities quantities(*chromatogram);
      // The loaded object's type picks the list of proteins, so no kind has to be passed in.
      if (auto* result = dynamic_cast<DatabaseSearchResult*>(container))
        for (ProteinID* protein : result->proteinID()) quantities.recalculate(*protein);
      else if (auto* join = dynamic_cast<DatabaseSearchJoin*>(container))
        for (ProteinIDJoined* protein : join->proteinIDsJoined()) quantities.recalculate(*protein);
      else if (auto* group = dynamic_cast<ProteinGroup*>(container))
        for (Protein* protein : group->proteins()) quantities.recalculate(*protein);
    }
  }));
}

// Saves the protein quantities, which are calculated after the last round's save and would
// otherwise stay in the operation's context. The order is the same as in storeIonVolumes(): first
// this context, then the main one.
void PeptideQuantificationOperation::saveDownToStore(ManagedObjectContext& context) {
  bool saved = false;
  mustSucceed(context.performAndWait([&] {
    if (Expected<void> done = saveWorkingContext(context); !done)
      return addError(peptideQuantificationError(done.error(), resultSaveErrorCode, resultSaveErrorText));
    saved = true;
  }));
  if (!saved) return;
  ManagedObjectContext& main = services_.mainContext();
  if (Expected<void> ran = main.performAndWait([&] {
        if (Expected<void> done = main.save(); !done)
          addError(peptideQuantificationError(done.error(), resultSaveErrorCode, resultSaveErrorText));
      });
      !ran)
    addError(peptideQuantificationError(ran.error(), resultSaveErrorCode, resultSaveErrorText));
}

// The saves of the slices' contexts and of the operation's context go through here; the main
// context is saved directly.
Expected<void> PeptideQuantificationOperation::saveWorkingContext(ManagedObjectContext& context) {
  return context.save();
}

IonVolumeSet PeptideQuantificationOperation::quantificationOfPeptideIDsInChromatogram(const Work& work) {
  return quantifyInBatches(work, &PeptideQuantificationOperation::quantifyIdentificationBatch);
}

IonVolumeSet PeptideQuantificationOperation::quantificationOfPeptidesInChromatogram(const Work& work) {
  return quantifyInBatches(work, &PeptideQuantificationOperation::quantifyGroupPeptideBatch);
}

// The loop shared by both kinds of peptide; the member function passed in treats one batch. Each
// batch loads, quantifies, saves and resets, so memory use follows the batch size and not the
// length of the slice.
IonVolumeSet PeptideQuantificationOperation::quantifyInBatches(const Work& work, BatchWorker batch) {
  IonVolumeSet volumes;
  // The batch workers dereference the quantified set without a test, so a missing one ends the
  // slice here, as do a missing context and an empty list.
  if (work.mainObjectContext == nullptr || work.peptideIDs.empty() || !work.quantified) return volumes;
  Expected<std::unique_ptr<CorrelatedPeptideQuantification>> quantification =
      CorrelatedPeptideQuantification::make(CorrelationQuantificationSettings::fromDefaults());
  if (!quantification) {
    addError(quantification.error());
    return volumes;
  }
  // One context for each slice, made from the operation's context, so slices share no loaded
  // objects.
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(*work.mainObjectContext);
  const std::span<const ManagedObjectID> ids(work.peptideIDs);
  // The last batch takes the remainder: with a batchSize of 50, 120 IDs would give spans of 50, 50
  // and 20. No span is empty, which quantifyIdentificationBatch() needs for batch.front().
  for (std::size_t first = 0; first < ids.size() && !isCancelled(); first += batchSize) {
    const std::span<const ManagedObjectID> batchIDs = ids.subspan(first, std::min(batchSize, ids.size() - first));
    mustSucceed(context->performAndWait([&] {
      // Loaded anew in every batch, because the reset at the end of the previous one invalidates
      // the objects of this context.
      auto* chromatogram = existingObject<Chromatogram>(*context, work.chromatogramID);
      if (chromatogram == nullptr) return;
      BatchProgress progress{0, CorrelatedPeptideQuantification::numberOfMolecularReferences(*chromatogram)};
      IonVolumeSet made;
      (this->*batch)(*context, work, batchIDs, *chromatogram, **quantification, progress, made);
      // Adds what was processed since the last report. After 23 peptides the reports have added 10
      // and 10, and this adds the last 3 without a new text.
      processedPeptides_ += progress.sinceReport;
      // A cancelled batch is neither saved nor returned, but its context is still reset below.
      if (!isCancelled()) {
        if (Expected<void> saved = saveWorkingContext(*context); !saved)
          addError(peptideQuantificationError(saved.error(), batchSaveErrorCode, batchSaveErrorText));
        // The volumes outlive the slice's context: the group that takes them gives them its own.
        for (const std::shared_ptr<IonVolume>& volume : made) volume->detachFromContext();
        volumes.insert(volumes.end(), made.begin(), made.end());
      }
      // Must come after the volumes are detached, since it drops every object the context holds.
      context->reset();
      returnFreedMemoryToSystem();
    }));
  }
  return volumes;
}

void PeptideQuantificationOperation::quantifyIdentificationBatch(ManagedObjectContext& context, const Work& work,
                                                                 std::span<const ManagedObjectID> batch,
                                                                 Chromatogram& chromatogram,
                                                                 CorrelatedPeptideQuantification& quantification,
                                                                 BatchProgress& progress, IonVolumeSet& volumes) {
  // Loaded together, so that the identifications of the batch do not fault one by one.
  FetchRequest request{.entityName = batch.front().entity().name()};
  // If the predicate cannot be built, the false predicate matches nothing: the prefetch loads no
  // objects and the loop below still works.
  request.predicate = Predicate::withFormat("SELF IN %@", {std::vector<ManagedObjectID>(batch.begin(), batch.end())})
                          .value_or(Predicate::falsePredicate());
  request.returnsObjectsAsFaults = false;
  ignoreResult(context.executeFetchRequest(request), "a prefetch: the objects fault in one by one otherwise");

  for (const ManagedObjectID& id : batch) {
    auto* identification = existingObject<PeptideID>(context, id);
    // The null test comes first because the last condition reads the object. The spectrum is
    // tested again on the object as loaded here, although the items were fetched by the same
    // condition.
    const bool processed =
        identification != nullptr && !work.quantified->contains(id) && !identification->fragmentSpectrum().empty();
    if (processed) {
      // Taken for each peptide rather than once for the batch, so a share that has grown since the
      // last peptide is used. It is held until the volume is done.
      const ProcessWorkerShare share(readWorkers_.share(services_));
      const double t = identification->retentionTimeInChromatogram(&chromatogram, fixedRetentionTime());
      if (std::shared_ptr<IonVolume> volume =
              quantification.quantifyLinkedIdentification(*identification, chromatogram, t, work.ionVolumeGroupID))
        volumes.push_back(std::move(volume));
    }
    // The indicator moves for skipped identifications too, as total counts every item. An
    // identification that gave no volume still counts as processed.
    advanceProgress(progress, processed);
    if (isCancelled()) return;
  }
}

void PeptideQuantificationOperation::quantifyGroupPeptideBatch(ManagedObjectContext& context, const Work& work,
                                                               std::span<const ManagedObjectID> batch,
                                                               Chromatogram& chromatogram,
                                                               CorrelatedPeptideQuantification& quantification,
                                                               BatchProgress& progress, IonVolumeSet& volumes) {
  // Unlike the identification batch, this one asks for cancellation before each peptide and passes
  // over skipped peptides without moving the indicator.
  for (const ManagedObjectID& id : batch) {
    if (isCancelled()) return;
    auto* peptide = existingObject<Peptide>(context, id);
    if (peptide == nullptr || work.quantified->contains(id)) continue;
    // A missing charge becomes 0 and is skipped together with zero and negative ones, so
    // quantifyGroupPeptide() gets only a positive charge.
    const std::int64_t z = peptide->chargeState().value_or(0);
    if (z <= 0 || static_cast<float>(peptide->retentionTime()) == 0.0f) continue;
    const ProcessWorkerShare share(readWorkers_.share(services_));
    const double t = peptide->retentionTimeInChromatogram(&chromatogram, fixedRetentionTime());
    std::shared_ptr<IonVolume> volume =
        quantification.quantifyGroupPeptide(*peptide, z, chromatogram, t, work.ionVolumeGroupID);
    // A protein group peptide moves the indicator only once it is quantified.
    if (!volume) continue;
    volumes.push_back(std::move(volume));
    advanceProgress(progress, true);
  }
}

// Moves the indicator by one item, whether processed or not; only processed ones count towards the
// info text.
void PeptideQuantificationOperation::advanceProgress(BatchProgress& progress, bool processed) {
  if (ProgressManager* manager = progressManager().get()) manager->incrementProgressbarBy(1.0);
  if (!processed) return;
  // As each report sets the count back to 0, the condition is met at exactly 10 every time. The
  // text is thus renewed after every 10 processed peptides of a batch.
  if (++progress.sinceReport % peptideQuantificationReportPeriod == 0) reportProcessed(progress);
}

void PeptideQuantificationOperation::reportProcessed(BatchProgress& progress) {
  // The count is shared by all slices, and the text shows the sum this addition yields. If two
  // slices each report their first 10, the later one shows 20.
  const std::int64_t processed = processedPeptides_ += progress.sinceReport;
  progress.sinceReport = 0;
  // Tested only after the count is brought up to date, so the count stays right in a run without a
  // progress window.
  ProgressManager* manager = progressManager().get();
  if (manager == nullptr) return;
  if (progress.numberOfReferences > 0)
    manager->setInfoText(
        fmt::format("{} peptides with {} references each quantified.", processed, progress.numberOfReferences));
  else
    manager->setInfoText(fmt::format("{} Peptides are quantified.", processed));
}

}  // namespace tessivane
