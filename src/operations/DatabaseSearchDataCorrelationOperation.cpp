// DatabaseSearchDataCorrelationOperation - identifications linked to fragment spectra and quantified.
#include "operations/DatabaseSearchDataCorrelationOperation.h"

#include <fmt/format.h>

#include <algorithm>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideID.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/quantification/ChromatogramRetentionTimes.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "operations/CorrelatedPeptideQuantification.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

// Pairs peptide identifications with fragment spectra by retention time and m/z, then measures and
// quantifies each pair. main() runs selection and matching four times in a fixed order, and each
// selection asks the store again so that a later pass sees only what is still unlinked. A pass
// reads the spectra into one shared table, cuts the identifications into parallel slices and waits
// for them. Changes climb from a slice's context to the operation's context and from there to the
// main context, which writes the store. Only object IDs, plain values and detached ion volumes
// cross between contexts, because saved contexts are reset and their object pointers go stale.
constexpr std::string_view correlationMessageText = "Correlating Identified Peptides\rand Fragment Spectra";
constexpr std::string_view searchingInfoText = "Searching unassigned peptides.";
constexpr std::string_view firstPassInfoText = "Assignment using the database search inherent\rpeptide retention times";
constexpr std::string_view secondPassInfoText = "Assignment using increased m/z tolerances.";
constexpr std::string_view thirdPassInfoText = "Assignment using only m/z values.";
constexpr std::string_view fourthPassInfoText = "Assignment using increased m/z tolerances.";

// Peptide and spectrum attributes are paired by position: elutionTime is compared with time,
// mzValue with precursorMZ. The first entry of a list also serves as the sort key of a fetch, so
// reordering a list changes both the pairing and the order of the slices.
const std::vector<std::string> timeAndMZPeptideAttributes{"elutionTime", "mzValue"};
const std::vector<std::string> timeAndMZSpectrumAttributes{"time", "precursorMZ"};
const std::vector<std::string> mzPeptideAttributes{"mzValue"};
const std::vector<std::string> mzSpectrumAttributes{"precursorMZ"};

// One interval per attribute, in the order of the attribute lists: the first belongs to the
// retention time, the second to m/z. The fourth pass compares m/z alone and so has a single
// interval.
const std::vector<CorrelationToleranceInterval> secondPassTolerances{{0.03, 0.5}, {5.0, 0.33333}};
const std::vector<CorrelationToleranceInterval> fourthPassTolerances{{2.0, 0.333333}};

// The peak width of the run's chromatographic model at half its duration.
double modelTimeTolerance(Chromatogram& chromatogram) {
  std::shared_ptr<ChromatogramPeakModel> model = chromatogram.chromatographicPeakModel();
  // A run without a model gets a tolerance width of 0. Otherwise a run lasting 90 is asked for its
  // peak width at 45.
  if (!model) return 0.0;
  return model->peakWidthEstimationAtTime(0.0 + chromatogram.timeSpan().length * 0.5);
}

// The m/z extent of a peak of the run's spectrum model at the upper end of its first spectrum.
double modelMZTolerance(const Chromatogram& chromatogram) {
  std::shared_ptr<const SpectrumModel> model = chromatogram.spectrumModel();
  Spectrum* first = firstSpectrum(chromatogram);
  // The model, the first spectrum and its upper end may each be absent; the width is then 0, as it
  // is when the model gives no extension. The end is dereferenced below only because it is tested
  // here.
  if (!model || first == nullptr || !first->endX()) return 0.0;
  std::optional<Interval> extension = model->peakExtensionWithMaximumAtX(*first->endX());
  return extension ? extension->length : 0.0;
}

// Takes the predicate still wrapped in its Expected, so that callers can pass the result of
// withFormat straight in and receive a format error the same way as a fetch error. IDs rather than
// objects are fetched because the lists are handed on to slices that work in other contexts.
Expected<std::vector<ManagedObjectID>> fetchCorrelationIDs(ManagedObjectContext& context, std::string entity,
                                                           Expected<Predicate> predicate,
                                                           std::optional<std::string> sortKey) {
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request{.entityName = std::move(entity), .predicate = std::move(*predicate)};
  if (sortKey) request.sortDescriptors.push_back({.key = std::move(*sortKey)});
  request.resultType = FetchRequest::ResultType::managedObjectID;
  return context.executeFetchRequestForObjectIDs(request);
}

// The search (a result or a group of results) and the run that a pass links, in one context.
struct CorrelationSubjects {
  Chromatogram* chromatogram = nullptr;
  DatabaseSearchJoin* join = nullptr;
  DatabaseSearchResult* result = nullptr;
  std::optional<std::string> rawFileName;  // the run's
};

// Looks the search up by its general type and lets the casts decide which kind it is, so one of
// join and result is set and the other is null. Gives nothing when the run or the search is gone.
// The pointers belong to the context passed in and are to be used only inside the block that runs
// on it.
std::optional<CorrelationSubjects> correlationSubjects(ManagedObjectContext& context,
                                                       const std::optional<ManagedObjectID>& searchID,
                                                       const std::optional<ManagedObjectID>& chromatogramID) {
  auto* search = existingObject<StoredObject>(context, searchID);
  CorrelationSubjects subjects{existingObject<Chromatogram>(context, chromatogramID),
                               dynamic_cast<DatabaseSearchJoin*>(search), dynamic_cast<DatabaseSearchResult*>(search),
                               std::nullopt};
  // A cast of a null search is null too, so this one test covers a missing search as well as an
  // object of some other type.
  if (subjects.chromatogram == nullptr || (subjects.join == nullptr && subjects.result == nullptr)) return std::nullopt;
  subjects.rawFileName = subjects.chromatogram->rawFileName();
  return subjects;
}

// The search's identifications not yet linked whose elution time meets elutionCondition ("elutionTime
// >= 0", "elutionTime == 0"); a group's only with the run's raw file name, which it must have.
Expected<std::vector<ManagedObjectID>> unlinkedPeptideIDs(ManagedObjectContext& context,
                                                          const CorrelationSubjects& subjects,
                                                          std::string_view elutionCondition, std::string sortKey) {
  // fmt fills in the elution condition first, and the %@ places remain for the predicate's own
  // arguments, in the order listed. Both selections return before this call when a group's run has
  // no raw file name, so the fallback value is not searched for.
  if (subjects.join != nullptr)
    return fetchCorrelationIDs(
        context, "PeptideIDJoined",
        Predicate::withFormat(fmt::format("databaseSearchJoin == %@ AND fragmentSpectrum.@count == 0 AND {} AND "
                                          "rawFileName == %@",
                                          elutionCondition),
                              {subjects.join, subjects.rawFileName.value_or("")}),
        std::move(sortKey));
  return fetchCorrelationIDs(
      context, "PeptideID",
      Predicate::withFormat(
          fmt::format("databaseSearchResult == %@ AND fragmentSpectrum.@count == 0 AND {}", elutionCondition),
          {subjects.result}),
      std::move(sortKey));
}

}  // namespace

// The slice's work on one batch: its ion volumes and its count of assignments so far.
struct DatabaseSearchDataCorrelationOperation::BatchState {
  // The volumes stay here until the batch is saved; those of a batch that fails or is interrupted
  // are dropped with it.
  IonVolumeSet volumes;
  // Refers to a local of linkBatch, not to the slice's result, so that assignments of an unsaved
  // batch never reach the result.
  std::int64_t& sliceAssignments;
};

// Reached from the progress window's handler and also from a slice's thread when one of its saves
// fails, so it must not assume that it runs on the thread of main().
void DatabaseSearchDataCorrelationOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager().get(), slices_);
  Operation::cancel();
}

DatabaseSearchDataCorrelationOperation::DatabaseSearchDataCorrelationOperation(
    ProcessServices services, DatabaseSearchDataCorrelationRequest request)
    : DatabaseSearchDataCorrelation(std::move(request)), services_(std::move(services)) {
  // The parameter has been moved from by now, so the queue has to come from the member.
  slices_.setQueue(&services_.defaultQueue());
}

// The sizes include a slice that the group refused to take, as they are noted before it is added.
// A pass skipped for lack of work leaves the earlier sizes in place.
std::vector<std::size_t> DatabaseSearchDataCorrelationOperation::sliceSizesOfLastPass() const {
  return lastSliceSizes_;
}

// The order of the passes matters: narrow tolerances go before wide ones, so that a close match is
// taken before a looser one can claim the identification, and a linked identification or spectrum
// is no longer selected.
void DatabaseSearchDataCorrelationOperation::main() {
  if (isCancelled()) return;
  ProgressManager* progress = progressManager().get();
  if (progress != nullptr) {
    // Holds the operation weakly: the handler may outlive it, and a strong reference would keep
    // the operation alive for as long as the window kept the handler.
    progress->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });
    progress->setInfoText(std::string(searchingInfoText));
    progress->showWindow();
  }
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  // The members reach the context through this plain pointer, while main() keeps the ownership. It
  // is set before the first selection, which dereferences it unchecked, and cleared again before
  // the context is destroyed.
  mainObjectContext_ = context.get();

  runPass(selectForTimeAndMZ(), firstPassInfoText);
  // Selected afresh rather than reused: if the first pass linked 700 of 1000 identifications, this
  // one gets the other 300. Only the tolerances are replaced, the attributes stay.
  PassSelection second = selectForTimeAndMZ();
  second.attributes.tolerances = secondPassTolerances;
  runPass(second, secondPassInfoText);
  runPass(selectForMZ(), thirdPassInfoText);
  PassSelection fourth = selectForMZ();
  fourth.attributes.tolerances = fourthPassTolerances;
  runPass(fourth, fourthPassInfoText);

  mainObjectContext_ = nullptr;
  if (progress != nullptr) {
    progress->setCancellationHandler(nullptr);
    progress->closeWindow();
  }
}

// Returns an empty selection, which runPass skips, when the subjects are gone, the retention times
// do not belong to the run or a fetch fails. The condition "elutionTime >= 0" also lets in
// identifications at exactly 0; if still unlinked they are selected again for the m/z passes.
DatabaseSearchDataCorrelationOperation::PassSelection DatabaseSearchDataCorrelationOperation::selectForTimeAndMZ() {
  PassSelection selection;
  ManagedObjectContext& context = *mainObjectContext_;
  mustSucceed(context.performAndWait([&] {
    const std::optional<CorrelationSubjects> subjects =
        correlationSubjects(context, databaseSearchResultID(), chromatogramID());
    if (!subjects) return;
    if (subjects->result != nullptr) {
      // The result is tied to the run before the names are compared, so this happens for a run
      // with another raw file name too. It is a pending change of the operation's context until a
      // save there.
      subjects->result->setChromatogram(subjects->chromatogram);
      // The run must have a name: two missing names do not count as agreement.
      selection.retentionTimesBelong = subjects->rawFileName && subjects->result->rawFileName() == subjects->rawFileName;
    } else {
      selection.retentionTimesBelong = true;
    }
    // A search group's identifications take part by their run's raw file name: none without one.
    if (!selection.retentionTimesBelong || (subjects->join != nullptr && !subjects->rawFileName)) return;

    // Sorted by elution time, so that a slice, which is a contiguous range of this list, holds
    // identifications that elute near each other.
    Expected<std::vector<ManagedObjectID>> peptides =
        unlinkedPeptideIDs(context, *subjects, "elutionTime >= 0", timeAndMZPeptideAttributes.front());
    Expected<std::vector<ManagedObjectID>> spectra = fetchCorrelationIDs(
        context, "FragmentSpectrum",
        Predicate::withFormat("precursorChromatogram == %@ AND peptideIDs.@count == 0", {subjects->chromatogram}),
        timeAndMZSpectrumAttributes.front());
    // When both fetches fail, the error of the identifications is the one recorded. The lists stay
    // empty, and that is what stops the pass.
    if (!peptides || !spectra) return addError(peptides ? spectra.error() : peptides.error());
    selection.peptideIDs = std::move(*peptides);
    selection.fragmentSpectrumIDs = std::move(*spectra);
    selection.attributes = {timeAndMZPeptideAttributes,
                            timeAndMZSpectrumAttributes,
                            {{modelTimeTolerance(*subjects->chromatogram), 0.5},
                             {modelMZTolerance(*subjects->chromatogram), 0.5}}};
  }));
  return selection;
}

// Needs no agreement of raw file names for a search result, since no retention times are compared.
// A result searched from another raw file is therefore handled by these passes alone.
DatabaseSearchDataCorrelationOperation::PassSelection DatabaseSearchDataCorrelationOperation::selectForMZ() {
  PassSelection selection;
  ManagedObjectContext& context = *mainObjectContext_;
  mustSucceed(context.performAndWait([&] {
    const std::optional<CorrelationSubjects> subjects =
        correlationSubjects(context, databaseSearchResultID(), chromatogramID());
    if (!subjects) return;
    // Here the flag merely lets runPass go ahead; it says nothing about the retention times.
    selection.retentionTimesBelong = true;
    if (subjects->join != nullptr && !subjects->rawFileName) return;

    Expected<std::vector<ManagedObjectID>> peptides =
        unlinkedPeptideIDs(context, *subjects, "elutionTime == 0", mzPeptideAttributes.front());
    // Ordered by their smallest precursor m/z when the pass reads them.
    Expected<std::vector<ManagedObjectID>> spectra = fetchCorrelationIDs(
        context, "FragmentSpectrum",
        Predicate::withFormat("precursorChromatogram == %@ AND peptideIDs.@count == 0", {subjects->chromatogram}),
        std::nullopt);
    if (!peptides || !spectra) return addError(peptides ? spectra.error() : peptides.error());
    selection.peptideIDs = std::move(*peptides);
    selection.fragmentSpectrumIDs = std::move(*spectra);
    selection.attributes = {mzPeptideAttributes, mzSpectrumAttributes, {{modelMZTolerance(*subjects->chromatogram), 0.5}}};
  }));
  return selection;
}

// A skipped pass returns before it touches the window or saves, so the texts of the pass before it
// stay visible. In a pass that runs, the bar's maximum is the number of identifications: with 640
// of them it advances 640 steps of one, whether or not a spectrum is found.
void DatabaseSearchDataCorrelationOperation::runPass(const PassSelection& selection, std::string_view infoText) {
  if (!selection.retentionTimesBelong || selection.peptideIDs.empty() || selection.fragmentSpectrumIDs.empty()) return;
  // Reset before the slices start, since they share this counter and increment it concurrently.
  indicatorValue_ = 0;
  if (ProgressManager* progress = progressManager().get()) {
    progress->setMessageText(std::string(correlationMessageText));
    progress->setInfoText(std::string(infoText));
    progress->setIndicatorValue(0);
    progress->setMaximumIndicatorValue(static_cast<double>(selection.peptideIDs.size()));
  }
  launchChromatogramLinkingThreads(selection.peptideIDs, selection.fragmentSpectrumIDs, selection.attributes);
  saveAfterPass();
}

// Passes on what the operation's context still holds, such as batches that arrived during the last
// save of a slice. The reset follows even a failed save and discards the changes, so no object
// pointer may be kept from one pass to the next.
void DatabaseSearchDataCorrelationOperation::saveAfterPass() {
  ManagedObjectContext& context = *mainObjectContext_;
  mustSucceed(context.performAndWait([&] {
    if (Expected<void> saved = context.save(); !saved) {
      addError(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain),
                                                     correlationErrorCode, std::string(correlationErrorText)));
      cancel();
    }
    context.reset();
  }));
}

// Looks for an existing group before inserting one, so that a later pass can add to the group of
// an earlier one. A new group is not saved here; it goes out with the next save of the operation's
// context. Without an ID the pass ends before any slice is started.
std::optional<ManagedObjectID> DatabaseSearchDataCorrelationOperation::ionVolumeGroupID() {
  ManagedObjectContext& context = *mainObjectContext_;
  std::optional<ManagedObjectID> groupID;
  mustSucceed(context.performAndWait([&] {
    auto* search = existingObject<StoredObject>(context, databaseSearchResultID());
    auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID());
    auto* join = dynamic_cast<DatabaseSearchJoin*>(search);
    auto* result = dynamic_cast<DatabaseSearchResult*>(search);
    if (chromatogram == nullptr || (join == nullptr && result == nullptr)) return;
    IonVolumeGroup* group = join != nullptr ? join->ionVolumeGroupForChromatogram(chromatogram)
                                            : result->ionVolumeGroupForChromatogram(chromatogram);
    if (group == nullptr) {
      Expected<IonVolumeGroup*> inserted = context.insertNewObject<IonVolumeGroup>("IonVolumeGroup");
      if (!inserted) return addError(inserted.error());
      group = *inserted;
      group->setChromatogram(chromatogram);
      if (join != nullptr)
        group->setDatabaseSearchJoin(join);
      else
        group->setDatabaseSearchResult(result);
    }
    groupID = group->objectID();  // object IDs are permanent from the insert on
  }));
  return groupID;
}

void DatabaseSearchDataCorrelationOperation::launchChromatogramLinkingThreads(
    const std::vector<ManagedObjectID>& peptideIDs, const std::vector<ManagedObjectID>& fragmentSpectrumIDs,
    const CorrelationAttributes& attributes) {
  // The context is null outside main(), so a call from elsewhere does nothing.
  if (!attributes.isComplete() || peptideIDs.empty() || fragmentSpectrumIDs.empty() || mainObjectContext_ == nullptr)
    return;
  std::optional<ManagedObjectID> groupID = ionVolumeGroupID();
  if (!groupID) return;
  // Read once and then shared by the slices as const, which lets them search it in parallel
  // without a lock. It has to be filled before the first slice is added.
  auto table = std::make_shared<FragmentSpectrumCandidateTable>();
  {
    // Read in a scratch context: the table keeps IDs and values, the operation's context none of
    // the run's fragment spectra.
    const std::unique_ptr<ManagedObjectContext> scratch = newOperationContext(*mainObjectContext_);
    mustSucceed(scratch->performAndWait([&] {
      *table = FragmentSpectrumCandidateTable::read(*scratch, fragmentSpectrumIDs,
                                                    attributes.fragmentSpectrumAttributes, true);
    }));
  }

  const auto processors = static_cast<std::size_t>(services_.threadCount());
  struct Slice {
    std::shared_ptr<Operation> operation;
    std::shared_ptr<SliceResult> result;
  };
  std::vector<Slice> slices;
  lastSliceSizes_.clear();
  for (const WorkSlice& cut : workSlices(peptideIDs.size(), minimumSliceSize, processors)) {
    // The range is half open: a cut from 20 with its end at 30 copies the IDs at positions 20 to
    // 29. Each slice owns its IDs and attributes, while the table is shared.
    Work work{mainObjectContext_,
              std::vector<ManagedObjectID>(peptideIDs.begin() + static_cast<std::ptrdiff_t>(cut.first),
                                           peptideIDs.begin() + static_cast<std::ptrdiff_t>(cut.end())),
              table, attributes, groupID};
    auto result = std::make_shared<SliceResult>();
    // The block holds this as a plain pointer, which is sound because the function waits below for
    // the slices it added. The result is shared with the list of slices; the block writes it and
    // it is read only after the wait, so it needs no lock.
    auto operation = std::make_shared<BlockOperation>(
        [this, work = std::move(work), result] { *result = linkDatabaseSearchToChromatogram(work); });
    lastSliceSizes_.push_back(cut.count);
    // A refused slice is recorded as an error and left out of the list, since waiting for an
    // operation that is not in the group makes no sense. Its identifications stay unlinked while
    // the other slices go on.
    if (Expected<void> added = slices_.add(operation); !added) {
      addError(added.error());
      continue;
    }
    slices.push_back({std::move(operation), std::move(result)});
  }
  std::vector<std::shared_ptr<Operation>> operations;
  for (const Slice& slice : slices) operations.push_back(slice.operation);
  ignoreResult(slices_.waitFor(operations), "no deadline: every slice ends after the identification in hand");
  slices_.removeFinished();

  IonVolumeSet volumes;
  // Starts from the earlier passes, so the count grows over the whole operation: 120 so far and
  // slices with 30 and 25 give 175. Cancelled slices are not counted.
  std::int64_t total = numberOfCorrelatedFragmentSpectra_.load();
  for (const Slice& slice : slices) {
    if (slice.operation->isCancelled()) continue;
    total += slice.result->numberOfCorrelatedSpectra;
    volumes.insert(volumes.end(), slice.result->ionVolumes.begin(), slice.result->ionVolumes.end());
  }
  numberOfCorrelatedFragmentSpectra_ = total;
  if (!isCancelled()) storeIonVolumes(*groupID, volumes);
}

// Saves twice, first into the main context and then from there to the store; the second save is
// tried only if the first succeeded. A failure is recorded but, unlike in saveBatchToStore, does
// not cancel the operation.
void DatabaseSearchDataCorrelationOperation::storeIonVolumes(const ManagedObjectID& groupID,
                                                             const IonVolumeSet& volumes) {
  ManagedObjectContext& context = *mainObjectContext_;
  auto storingError = [this](const Error& error) {
    addError(customErrorWithDomainCodeErrorMessage(error, std::string(tessivaneErrorDomain), correlationErrorCode,
                                                   std::string(storingErrorText)));
  };
  bool saved = false;
  mustSucceed(context.performAndWait([&] {
    // Looked up again by ID, because the batch saves may have reset this context since the group
    // was found or inserted.
    auto* group = existingObject<IonVolumeGroup>(context, groupID);
    if (group == nullptr) return storingError(Error::notFound("The ion volume group of the search is gone."));
    group->addIonVolumes(volumes);
    if (Expected<void> done = context.save(); !done) return storingError(done.error());
    saved = true;
  }));
  // The returns above leave only the block, so the flag carries their outcome out to the function.
  if (!saved) return;
  ManagedObjectContext& main = services_.mainContext();
  // Two different failures are told apart: the save inside the block may fail, or the context may
  // refuse to run the block at all.
  if (Expected<void> ran = main.performAndWait([&] {
        if (Expected<void> done = main.save(); !done) storingError(done.error());
      });
      !ran)
    storingError(ran.error());
}

DatabaseSearchDataCorrelationOperation::SliceResult
DatabaseSearchDataCorrelationOperation::linkDatabaseSearchToChromatogram(const Work& work) {
  SliceResult result;
  if (work.peptideIDs.empty() || !work.attributes.isComplete() || !work.fragmentSpectra ||
      work.fragmentSpectra->size() == 0 || !work.ionVolumeGroupID || work.mainObjectContext == nullptr)
    return result;
  // One quantification object per slice, reused for its batches and not shared with other slices.
  Expected<std::unique_ptr<CorrelatedPeptideQuantification>> quantification =
      CorrelatedPeptideQuantification::make(CorrelationQuantificationSettings::fromDefaults());
  if (!quantification) {
    addError(quantification.error());
    return result;
  }
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(*work.mainObjectContext);
  // With 640 identifications the batches are 0 to 299, 300 to 599 and 600 to 639; the minimum
  // keeps the last one inside the list.
  for (std::size_t first = 0; first < work.peptideIDs.size(); first += batchSize) {
    const std::size_t end = std::min(first + batchSize, work.peptideIDs.size());
    bool saved = false;
    mustSucceed(
        context->performAndWait([&] { saved = linkBatch(*context, work, first, end, **quantification, result); }));
    // The order counts: a batch goes on to the store only after it reached the operation's
    // context, and the cancel is tested last so that a finished batch is still stored. Stopping
    // keeps the results of the batches already saved.
    if (!saved || !saveBatchToStore(*work.mainObjectContext) || isCancelled()) break;
  }
  return result;
}

bool DatabaseSearchDataCorrelationOperation::saveBatchToStore(ManagedObjectContext& operationContext) {
  // IDs rather than pointers, since the objects of the operation's context go away with its reset.
  // They are gathered before each save, while the context still lists the objects as inserted or
  // updated.
  std::vector<ManagedObjectID> savedIDs;
  bool pushed = false;
  mustSucceed(operationContext.performAndWait([&] {
    // Other slices may push batches while the save waits for the main context, and their own calls
    // of this function run inside that wait, where a save only asks the save under way to go
    // again: saved as well, for a bounded number of rounds. What is still unsaved then belongs to
    // a save under way or to the next one, and is not reset away.
    for (int round = 0; round < maximumSaveRoundsPerBatch && operationContext.hasChanges(); ++round) {
      for (const ObjectList* objects : {&operationContext.insertedObjects(), &operationContext.updatedObjects()})
        for (const ManagedObject* object : *objects) savedIDs.push_back(object->objectID());
      if (Expected<void> saved = operationContext.save(); !saved) {
        addError(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain),
                                                       correlationErrorCode, std::string(correlationErrorText)));
        return cancel();
      }
    }
    if (!operationContext.hasChanges()) operationContext.reset();
    // Set even if changes remain after the last round; it stays false only when a save failed.
    pushed = true;
  }));
  if (!pushed) return pushed;
  ManagedObjectContext& main = services_.mainContext();
  bool stored = false;
  // Runs after the block on the operation's context has ended, so that context is free for other
  // slices in the meantime. Objects with unsaved changes in the main context are left as they are,
  // because a refresh could discard those changes.
  Expected<void> ran = main.performAndWait([&] {
    if (Expected<void> saved = main.save(); !saved) {
      addError(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain),
                                                     correlationErrorCode, std::string(storingErrorText)));
      return cancel();
    }
    // Stored now: the main context keeps faults of them rather than a copy of every linked
    // identification and fragment spectrum of the pass.
    for (const ManagedObjectID& id : savedIDs)
      if (ManagedObject* object = main.objectRegisteredForID(id); object != nullptr && !object->hasChanges())
        ignoreResult(main.refreshObject(object), "a refresh only frees memory: the object is read as it is otherwise");
    stored = true;
  });
  // A block the main context refuses is a save that did not happen.
  if (!ran) {
    addError(customErrorWithDomainCodeErrorMessage(ran.error(), std::string(tessivaneErrorDomain), correlationErrorCode,
                                                   std::string(storingErrorText)));
    cancel();
  }
  return stored;
}

// Links the identifications in the range, saves them as a unit and resets the context whether or
// not that worked. The result changes only after a successful save, so it matches what the
// operation's context received. False makes the slice stop.
bool DatabaseSearchDataCorrelationOperation::linkBatch(ManagedObjectContext& context, const Work& work,
                                                       std::size_t first, std::size_t end,
                                                       CorrelatedPeptideQuantification& quantification,
                                                       SliceResult& result) {
  const std::vector<ManagedObjectID> batchIDs(work.peptideIDs.begin() + static_cast<std::ptrdiff_t>(first),
                                              work.peptideIDs.begin() + static_cast<std::ptrdiff_t>(end));
  // Loaded together, so that the identifications of the batch do not fault one by one.
  FetchRequest request{.entityName = "PeptideID"};
  // If the predicate cannot be built, the false predicate fetches nothing and the loop below loads
  // the identifications singly.
  request.predicate = Predicate::withFormat("SELF IN %@", {batchIDs}).value_or(Predicate::falsePredicate());
  request.returnsObjectsAsFaults = false;
  ignoreResult(context.executeFetchRequest(request), "a prefetch: the objects fault in one by one otherwise");

  // Fetched anew for each batch, as the reset at the end of the previous one invalidated the
  // pointer.
  auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID());
  if (chromatogram == nullptr) return false;
  const std::int64_t numberOfReferences = CorrelatedPeptideQuantification::numberOfMolecularReferences(*chromatogram);
  // Counts on from the saved batches: with 280 saved and 150 linked here it reaches 430, yet the
  // result stays at 280 if this batch is not saved.
  std::int64_t sliceAssignments = result.numberOfCorrelatedSpectra;
  BatchState batch{{}, sliceAssignments};
  bool interrupted = false;
  for (const ManagedObjectID& id : batchIDs) {
    auto* identification = existingObject<PeptideID>(context, id);
    // An identification deleted since the selection is passed over, without a step of the progress
    // bar.
    if (identification == nullptr) continue;
    linkIdentification(*identification, *chromatogram, work, quantification, batch);
    reportProgress(sliceAssignments, numberOfReferences);
    if (isCancelled()) {
      interrupted = true;
      break;
    }
  }
  bool saved = false;
  // Cancellation is tested once more, since it may arrive after the loop's last test.
  if (!interrupted && !isCancelled()) {
    if (Expected<void> done = context.save(); !done) {
      addError(customErrorWithDomainCodeErrorMessage(done.error(), std::string(tessivaneErrorDomain),
                                                     correlationErrorCode, std::string(correlationErrorText)));
      cancel();
    } else {
      saved = true;
      // The volumes outlive the slice's context: the group that takes them gives them its own.
      for (const std::shared_ptr<IonVolume>& volume : batch.volumes) volume->detachFromContext();
      result.ionVolumes.insert(result.ionVolumes.end(), batch.volumes.begin(), batch.volumes.end());
      result.numberOfCorrelatedSpectra = sliceAssignments;
    }
  }
  // Releases the volumes of an unsaved batch, which are still attached, before the reset takes
  // their context's objects away. Those of a saved batch live on in the result.
  batch.volumes.clear();
  context.reset();
  returnFreedMemoryToSystem();
  return saved;
}

// Collects the identification's values in the order of the attributes, asks the table for spectra
// within the tolerances and loads those found into the slice's context. The table holds only IDs,
// so a spectrum deleted in the meantime drops out here.
FragmentSpectrum* DatabaseSearchDataCorrelationOperation::chooseFragmentSpectrum(PeptideID& identification,
                                                                                 ManagedObjectContext& context,
                                                                                 const Work& work) const {
  std::vector<std::optional<float>> values;
  for (const std::string& attribute : work.attributes.peptideAttributes)
    values.push_back(peptideCorrelationValue(identification, attribute));
  std::vector<FragmentSpectrum*> candidates;
  for (std::size_t index : work.fragmentSpectra->candidatesFor(values, work.attributes.tolerances))
    if (auto* spectrum = existingObject<FragmentSpectrum>(context, work.fragmentSpectra->idAt(index)))
      candidates.push_back(spectrum);
  // A sole candidate is taken without scoring. Otherwise the identification picks among them, and
  // the caller has to expect null.
  if (candidates.size() == 1) return candidates.front();
  // Filled by the call because it takes an output argument; only the chosen spectrum is used.
  double score = 0.0;
  return identification.bestMatchingFragmentSpectrumFrom(candidates, &score);
}

// The steps build on each other: the link comes first, the chosen spectrum can supply a missing
// time, and the time found then places both the m/z measurement and the quantification.
void DatabaseSearchDataCorrelationOperation::linkIdentification(PeptideID& identification, Chromatogram& chromatogram,
                                                                const Work& work,
                                                                CorrelatedPeptideQuantification& quantification,
                                                                BatchState& batch) {
  ManagedObjectContext& context = *identification.managedObjectContext();
  FragmentSpectrum* spectrum = chooseFragmentSpectrum(identification, context, work);
  if (spectrum == nullptr) return;
  // The insert reports whether the spectrum was new to the identification. If it was linked
  // already, it is neither counted nor quantified a second time.
  if (!identification.mutableFragmentSpectrum().insert(spectrum)) return;
  ++batch.sliceAssignments;

  double time = identification.elutionTime().value_or(0.0);
  // Zero stands for no elution time, as in the selection for the m/z passes. An identification at
  // 0 with a spectrum taken at 41.2 is therefore measured around 41.2.
  if (time == 0.0) time = spectrum->time().value_or(0.0);
  identification.setElutionTimeMeasured(determineRetentionTimeOfPeptideID(&identification, time));
  const double t = identification.retentionTimeInChromatogram(&chromatogram, fixedRetentionTime());
  identification.setMzMeasured(
      preciseMZValueOfPeakAtLocalToTime(chromatogram, identification.mzValue().value_or(0.0), t));
  // Only the group's ID is passed, as the group itself is held by the operation's context and not
  // by this slice's.
  batch.volumes.push_back(quantification.quantify(identification, chromatogram, t, *work.ionVolumeGroupID));
}

// The run is looked up in the identification's own context, because objects of two contexts must
// not be mixed and this may be called with an identification from any of them. Besides missing
// arguments, an identification without a context or a run that is gone gives no time. A missing
// charge is passed on as 0.
std::optional<double> DatabaseSearchDataCorrelationOperation::determineRetentionTimeOfPeptideID(
    PeptideID* identification, std::optional<double> time) const {
  if (identification == nullptr || !time || identification->managedObjectContext() == nullptr) return std::nullopt;
  auto* chromatogram = existingObject<Chromatogram>(*identification->managedObjectContext(), chromatogramID());
  if (chromatogram == nullptr) return std::nullopt;
  return preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(
      *chromatogram, identification->massFromMZAndCharge(), identification->charge().value_or(0), *time,
      retentionTimePeakWidths);
}

void DatabaseSearchDataCorrelationOperation::reportProgress(std::int64_t sliceAssignments,
                                                            std::int64_t numberOfReferences) {
  // The increment is atomic and its value is kept, so slices reporting at the same moment get
  // different numbers. It happens even when there is no window.
  const std::int64_t indicator = ++indicatorValue_;
  ProgressManager* progress = progressManager().get();
  if (progress == nullptr) return;
  progress->incrementProgressbarBy(1.0);
  // Keeps the slices from rewriting the text at each step: it changes while the slice's own count
  // is at 10, 20, 30 and so on. A count of 0 is excluded explicitly, as it is divisible by 10 too.
  if (sliceAssignments <= 0 || sliceAssignments % 10 != 0) return;
  if (numberOfReferences > 0)
    progress->setInfoText(
        fmt::format("{} peptides with {} references each assigned and quantified", indicator, numberOfReferences));
  else
    progress->setInfoText(fmt::format("{} peptides assigned and quantified", indicator));
}

}  // namespace tessivane
