// SequenceToMarkerOperation - molecular markers from the identified peptides of a search.
#include "operations/markers/SequenceToMarkerOperation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/FetchSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "numerics/Search.h"
#include "numerics/chemistry/FragmentIon.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/Uuid.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/BlockingWaitScope.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/FetchedDictionary.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/PrecursorSelection.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/identifications/PeptideSequenceEditing.h"
#include "stored/identifications/ProcessResidueLibrary.h"
#include "stored/spectra/CentroidingWorkObjects.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

// The precursor charge is never taken above this, so that a precursor m/z just above 1 cannot make
// the confirmation test an unbounded number of charges.
constexpr double maximumDerivedPrecursorCharge = 100.0;

Error sequenceToMarkerError(std::int64_t code, std::string_view text) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::string(text));
}
Error sequenceToMarkerError(const Error& underlying, std::int64_t code, std::string_view text) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain), code, std::string(text));
}

bool sequenceToMarkerEntityIs(const ManagedObjectID& id, std::string_view name) { return id.entity().name() == name; }

// The runs whose fragment spectrum model a search group uses, in the order they are tried: those of
// its chromatogram group, or, when that group holds no run, its search results' runs.
std::vector<ManagedObjectID> fragmentModelRunsOfSearchGroup(const DatabaseSearchJoin& join) {
  std::vector<ManagedObjectID> ids;
  if (const ChromatogramGroup* chromatograms = join.chromatogramGroup())
    for (const Chromatogram* run : chromatograms->chromatograms()) ids.push_back(run->objectID());
  if (!ids.empty()) return ids;
  for (const DatabaseSearchResult* result : join.databaseSearchResults())
    if (const Chromatogram* run = result->chromatogram()) ids.push_back(run->objectID());
  return ids;
}

std::shared_ptr<const SpectrumModel> fragmentModelOfRow(const FetchedDictionary& row, const ManagedObjectID& run) {
  const FetchedValue* value = row.value(Chromatogram::Keys::fragmentSpectrumModelData);
  const PropertyValue* property = value != nullptr ? std::get_if<PropertyValue>(value) : nullptr;
  const Data* bytes = property != nullptr ? std::get_if<Data>(property) : nullptr;
  if (bytes == nullptr || bytes->empty()) return nullptr;
  Expected<SpectrumModel> decoded = SpectrumModel::modelWithArchivedData(*bytes);
  if (!decoded) {
    logError(operationsLogCategory, fmt::format("{}: the archived fragment spectrum model cannot be read: {}",
                                                run.uriRepresentation(), decoded.error().message()));
    return nullptr;
  }
  return std::make_shared<const SpectrumModel>(std::move(*decoded));
}

// The fragment spectrum model of the first of the runs that has one. Only the archived models are
// read: loading a run decodes its whole row, its map included, and the slices wait for this read.
// The slices share the model, which no context refreshes or changes under them.
std::shared_ptr<const SpectrumModel> firstFragmentModelOfRuns(ManagedObjectContext& context,
                                                              const std::vector<ManagedObjectID>& runs) {
  if (runs.empty()) return nullptr;
  Expected<Predicate> predicate = Predicate::withFormat("SELF IN %@", {runs});
  if (!predicate) return nullptr;
  FetchRequest request{.entityName = "Chromatogram", .predicate = std::move(*predicate)};
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = {PropertyToFetch::evaluatedObjectID(),
                               PropertyToFetch::property(std::string(Chromatogram::Keys::fragmentSpectrumModelData))};
  Expected<std::vector<FetchedDictionary>> rows = context.executeFetchRequestForDictionaries(request);
  if (!rows) {
    logError(operationsLogCategory,
             fmt::format("The fragment spectrum models of the runs cannot be read: {}", rows.error().message()));
    return nullptr;
  }
  for (const ManagedObjectID& run : runs)
    for (const FetchedDictionary& row : *rows)
      if (const ManagedObjectID* id = row.objectID("objectID"); id != nullptr && *id == run)
        if (auto model = fragmentModelOfRow(row, run)) return model;
  return nullptr;
}

// The residue library of the application as the fragment ion calculator takes it; the program's
// library outlives every operation, so the pointer does not own it.
std::shared_ptr<const ResidueLibrary> applicationResidueLibrary(const ProcessServices& services) {
  ResidueLibrary* library = services.delegate().residueLibrary();
  return std::shared_ptr<const ResidueLibrary>(std::shared_ptr<const ResidueLibrary>(), library);
}

// The fragment spectrum with the largest ySum (the first of equals); null when none is above 0.
FragmentSpectrum* mostIntenseFragmentSpectrum(const std::vector<FragmentSpectrum*>& spectra) {
  FragmentSpectrum* best = nullptr;
  double bestSum = 0.0;
  for (FragmentSpectrum* spectrum : spectra)
    if (const double sum = spectrum->ySum().value_or(0.0); sum > bestSum) {
      best = spectrum;
      bestSum = sum;
    }
  return best;
}

// Reads the spectrum's points through files, whose folders are confined once for all the
// spectra of a slice, rather than confining its file's path on its own. A spectrum without a file,
// and a file that cannot be read or decoded, are left to the spectrum's own reading (which notes why).
void readPointsThroughFiles(FragmentSpectrum& spectrum, const RunSpectrumFiles* files) {
  const std::optional<std::string> path = spectrum.dataFileRelativePath();
  if (files == nullptr || !spectrum.caches().dataArray.empty() || !path || path->empty()) return;
  Expected<std::optional<Data>> bytes = files->read(*path);
  if (bytes && *bytes)
    ignoreResult(takeDataArrayFromFileBytes(spectrum, **bytes),
                 "bytes that cannot be decoded are left to the spectrum's own reading");
}

}  // namespace

// What one slice keeps from protein to protein.
struct SequenceToMarkerOperation::SliceTools {
  bool joined = false;
  std::shared_ptr<const ResidueLibrarySnapshot> residues;
  std::unique_ptr<FragmentIon> fragmentIon;
  CentroidingConditions centroidingConditions;
  CentroidingWorkObjects centroidingWorkObjects;
  std::unique_ptr<MarkerFragmentConfirmation> confirmation;
  std::unique_ptr<RunSpectrumFiles> files;  // none: each spectrum reads its own file
  ProgressManager* progress = nullptr;
  std::int64_t totalProteins = 0;  // the indicator's maximum when the slice began
  MolecularMarkerGroup* markerGroup = nullptr;  // of the current batch
  MemberCounts batchMembers;  // made by the current batch
};

struct SequenceToMarkerOperation::Preparation {
  std::shared_ptr<const SpectrumModel> fragmentSpectrumModel;
  std::vector<ManagedObjectID> proteinIDs;
};

std::optional<std::int64_t> SequenceToMarkerOperation::precursorChargeOf(double peptideMass, double precursorMZ) {
  const double charge = std::round(peptideMass / (precursorMZ - 1.0));
  if (!std::isfinite(charge)) return std::nullopt;
  return static_cast<std::int64_t>(std::clamp(charge, -maximumDerivedPrecursorCharge, maximumDerivedPrecursorCharge));
}

void SequenceToMarkerOperation::blankPrecursorSurroundings(std::vector<XYPoint>& points, double precursorMZ) {
  const std::size_t n = points.size();
  if (n == 0) return;
  const double low = precursorMZ - precursorBlankBelow;
  const double high = precursorMZ + precursorBlankAbove;
  // The bisection answers the last point at or below low, or the first point when none is there;
  // either lies inside the range only when it is not below low.
  std::size_t i = bisectioningNSPointData(points, low, IndexRange{0, n});
  if (points[i].x < low) ++i;
  for (; i < n && points[i].x <= high; ++i) points[i].y = 0.0;
}

// ---- settings

std::shared_ptr<const SpectrumModel> SequenceToMarkerOperation::fragmentSpectrumModel() const {
  std::lock_guard lock(modelMutex_);
  return fragmentSpectrumModel_;
}
void SequenceToMarkerOperation::setFragmentSpectrumModel(std::shared_ptr<const SpectrumModel> model) {
  std::lock_guard lock(modelMutex_);
  fragmentSpectrumModel_ = std::move(model);
}

void SequenceToMarkerOperation::setPollPeriod(std::chrono::milliseconds period) {
  SubOperationTiming timing = slices_.timing();
  timing.pollPeriod = period;
  slices_.setTiming(std::move(timing));
}

void SequenceToMarkerOperation::cancel() {
  // The window goes at once; the slices are left to finish what they make.
  closeProgressWindow();
  Operation::cancel();
}

void SequenceToMarkerOperation::closeProgressWindow() {
  if (progressManager() == nullptr) return;
  progressManager()->setCancellationHandler(nullptr);
  progressManager()->closeWindow();
}

// ---- the run

SequenceToMarkerOperation::SequenceToMarkerOperation(ProcessServices programServices,
                                                     SequenceToMarkerConversionRequest request)
    : SequenceToMarkerConversion(std::move(programServices), std::move(request)) {
  slices_.setQueue(&services().defaultQueue());
}

void SequenceToMarkerOperation::main() {
  if (isCancelled()) return;
  const std::optional<ManagedObjectID> searchID = databaseSearchGroupID() ? databaseSearchGroupID() : databaseSearchID();
  if (!searchID) return closeProgressWindow();
  if (progressManager() != nullptr)
    progressManager()->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });

  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services().mainContext());
  const std::unique_ptr<ManagedObjectContext> secondContext = newOperationContext(services().mainContext());
  const OperationContexts contexts{context.get(), secondContext.get()};
  Preparation preparation = prepare(*context, *searchID, sequenceToMarkerEntityIs(*searchID, "DatabaseSearchJoin"));
  if (!preparation.fragmentSpectrumModel) {
    addError(sequenceToMarkerError(noFragmentSpectrumModelErrorCode, noFragmentSpectrumModelErrorText));
    return closeProgressWindow();
  }
  setFragmentSpectrumModel(preparation.fragmentSpectrumModel);
  if (progressManager() != nullptr) {
    progressManager()->setInfoText("Processing proteins");
    progressManager()->setMaximumIndicatorValue(static_cast<double>(preparation.proteinIDs.size()));
  }
  if (!preparation.proteinIDs.empty()) runSlices(contexts, preparation.proteinIDs);
  finish(contexts);
  closeProgressWindow();
}

// The work of the run is not cut short by a cancel, so main() reads and saves with
// performAndWaitUncancelled.
SequenceToMarkerOperation::Preparation SequenceToMarkerOperation::prepare(ManagedObjectContext& context,
                                                                          const ManagedObjectID& searchID,
                                                                          bool searchGroup) {
  Preparation preparation;
  performAndWaitUncancelled(context, [&] {
    auto* search = existingObject<StoredObject>(context, searchID);
    if (search == nullptr) return;
    std::vector<ManagedObjectID> runs;
    if (searchGroup) {
      if (auto* join = dynamic_cast<DatabaseSearchJoin*>(search)) runs = fragmentModelRunsOfSearchGroup(*join);
    } else if (auto* result = dynamic_cast<DatabaseSearchResult*>(search)) {
      if (const Chromatogram* run = result->chromatogram()) runs.push_back(run->objectID());
    }
    preparation.fragmentSpectrumModel = firstFragmentModelOfRuns(context, runs);
    Expected<Predicate> predicate =
        Predicate::withFormat(searchGroup ? "databaseSearchJoin == %@" : "databaseSearchResult == %@", {search});
    if (!predicate) return addError(sequenceToMarkerError(predicate.error(), proteinFetchErrorCode, proteinFetchErrorText));
    FetchRequest request{.entityName = searchGroup ? "ProteinIDJoined" : "ProteinID", .predicate = std::move(*predicate)};
    request.resultType = FetchRequest::ResultType::managedObjectID;
    Expected<std::vector<ManagedObjectID>> ids = context.executeFetchRequestForObjectIDs(request);
    if (!ids) return addError(sequenceToMarkerError(ids.error(), proteinFetchErrorCode, proteinFetchErrorText));
    preparation.proteinIDs = std::move(*ids);
  });
  return preparation;
}

void SequenceToMarkerOperation::runSlices(const OperationContexts& contexts,
                                          const std::vector<ManagedObjectID>& proteinIDs) {
  const auto threads = static_cast<std::size_t>(services().threadCount());
  const std::vector<WorkSlice> cuts = workSlices(proteinIDs.size(), minimumProteinsPerSlice, threads);
  slicesStarted_ = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<Operation>> started;
  sliceSizes_.clear();
  {
    std::lock_guard lock(sliceNewsMutex_);
    batchesSaved_ = 0;
    slicesEnded_ = 0;
    handOnsEnded_ = 0;
    handingOn_ = {};
    savedMembers_ = {};
  }
  takingContext_ = 0;
  for (const WorkSlice& cut : cuts) {
    Work work{contexts,
              std::vector<ManagedObjectID>(proteinIDs.begin() + static_cast<std::ptrdiff_t>(cut.first),
                                           proteinIDs.begin() + static_cast<std::ptrdiff_t>(cut.end())),
              progressManager(), fragmentSpectrumModel()};
    auto slice = std::make_shared<BlockOperation>([this, work = std::move(work)] { generateMarkerIons(work); });
    sliceSizes_.push_back(cut.count);
    if (Expected<void> added = slices_.add(slice); !added) {
      addError(added.error());
      continue;
    }
    started.push_back(std::move(slice));
  }
  handOnWhileSlicesRun(contexts, started);
  for (const std::shared_ptr<Operation>& slice : started) mustSucceed(slice->waitUntilFinished());
  slices_.removeFinished();
  slicesFinished_ = std::chrono::steady_clock::now();
}

// What the slices saved into the operation's context moves on to the main context once it has
// grown large. It is looked at after every batch saved, so that the main context writes the store
// while the slices go on working, rather than all at the end.
void SequenceToMarkerOperation::handOnWhileSlicesRun(const OperationContexts& contexts,
                                                     const std::vector<std::shared_ptr<Operation>>& slices) {
  const auto allFinished = [&] { return std::ranges::all_of(slices, [](const auto& slice) { return slice->isFinished(); }); };
  // A single slice makes its batches more slowly than the store takes them in: it keeps to the
  // first context, so that it loads the run in one context of its own only.
  const bool alternate = slices.size() > 1;
  std::size_t batchesSeen = 0;
  std::size_t handOnsSeen = 0;
  for (;;) {
    handOnWhenLarge(contexts, alternate);
    std::unique_lock lock(sliceNewsMutex_);
    if (slicesEnded_ >= slices.size() || allFinished()) break;
    const BlockingWaitScope waiting;
    sliceNews_.wait_for(lock, slices_.timing().pollPeriod, [&] {
      return batchesSaved_ != batchesSeen || handOnsEnded_ != handOnsSeen || slicesEnded_ >= slices.size();
    });
    batchesSeen = batchesSaved_;
    handOnsSeen = handOnsEnded_;
  }
  waitForHandOns();
}

void SequenceToMarkerOperation::noteBatchSaved(const MemberCounts& added) {
  {
    std::lock_guard lock(sliceNewsMutex_);
    ++batchesSaved_;
    savedMembers_.markers += added.markers;
    savedMembers_.fragments += added.fragments;
    savedMembers_.sets += added.sets;
  }
  sliceNews_.notify_all();
}

void SequenceToMarkerOperation::noteSliceEnded() {
  {
    std::lock_guard lock(sliceNewsMutex_);
    ++slicesEnded_;
  }
  sliceNews_.notify_all();
}

// While a context is written, its queue only keeps pending the batches that reach it (they must
// not count as written): the slices' next batches go to the other context, whose queue takes them
// in meanwhile, or keeps them pending as well while it is still being handed on itself.
void SequenceToMarkerOperation::handOnWhenLarge(const OperationContexts& contexts, bool alternate) {
  std::size_t taking = 0;
  {
    std::lock_guard lock(sliceNewsMutex_);
    taking = takingContext_;
    if (handingOn_[taking]) return;
  }
  ManagedObjectContext& context = *contexts[taking];
  bool large = false;
  performAndWaitUncancelled(context, [&] {
    large = context.insertedObjects().size() + context.updatedObjects().size() > conditionalSaveThreshold;
  });
  if (!large) return;
  {
    std::lock_guard lock(sliceNewsMutex_);
    handingOn_[taking] = true;
    if (alternate) takingContext_ = 1 - taking;
  }
  startHandOn(context, taking);
}

// Only this operation's thread starts a hand-on, and never one of a context still being handed on:
// a second save would begin inside the first one's wait for the store. A context whose hand-on has
// ended takes the batches again when the other one is being handed on meanwhile.
void SequenceToMarkerOperation::startHandOn(ManagedObjectContext& context, std::size_t index) {
  context.perform([this, &context, index] {
    handOn(context);
    {
      std::lock_guard lock(sliceNewsMutex_);
      handingOn_[index] = false;
      ++handOnsEnded_;
      if (handingOn_[takingContext_]) takingContext_ = index;
    }
    sliceNews_.notify_all();
  });
}

// Runs on the context's queue.
void SequenceToMarkerOperation::handOn(ManagedObjectContext& context) {
  // The main context holds none of the new objects: they go to the store without it registering them.
  if (Expected<void> done = context.saveThroughToStore(); !done)
    return logError(operationsLogCategory,
                    fmt::format("The markers made so far could not be handed on: {}", done.error().description()));
  // What went on is no longer needed here: the context keeps faults only, so that it does not grow
  // with the markers of the whole run.
  context.refreshAllObjects();
  // Changes that went into the main context rather than past it are stored by the main queue once
  // it is free; the hand-on does not wait for that, since the main queue may still be writing the
  // other context's markers. A failure here leaves them for the final save, which reports it.
  ManagedObjectContext& main = services().mainContext();
  main.perform([&main] {
    if (!main.hasChanges()) return;
    if (Expected<void> done = main.save(); !done)
      logError(operationsLogCategory,
               fmt::format("The markers made so far could not be stored: {}", done.error().description()));
  });
}

// Also waits for the main queue's saves that the hand-ons left to it, so that none is still
// pending once the operation has ended.
void SequenceToMarkerOperation::waitForHandOns() {
  {
    std::unique_lock lock(sliceNewsMutex_);
    const BlockingWaitScope waiting;
    sliceNews_.wait(lock, [&] { return !handingOn_[0] && !handingOn_[1]; });
  }
  performAndWaitUncancelled(services().mainContext(), [] {});
}

// The group was made empty for this run: its members are what the saved batches added. Counting
// them as the batches are saved spares reading every marker's fragment set again at the end. The
// second context goes first, so that the group's row is written once, with its name and counts.
void SequenceToMarkerOperation::finish(const OperationContexts& contexts) {
  MemberCounts members;
  {
    std::lock_guard lock(sliceNewsMutex_);
    members = savedMembers_;
  }
  if (!saveThroughToStore(*contexts[1])) return;
  ManagedObjectContext& context = *contexts[0];
  performAndWaitUncancelled(context, [&] {
    if (auto* group = existingObject<MolecularMarkerGroup>(context, markerGroupID())) {
      group->setName(markerGroupName());
      group->setNumberOfMarkers(members.markers);
      group->setNumberOfMarkerFragments(members.fragments);
      group->setNumberOfMarkerSets(members.sets);
    }
  });
  if (!saveThroughToStore(context)) return;
  ManagedObjectContext& main = services().mainContext();
  performAndWaitUncancelled(main, [&] {
    if (Expected<void> done = main.save(); !done)
      addError(sequenceToMarkerError(done.error(), finalSaveErrorCode, finalSaveErrorText));
  });
}

bool SequenceToMarkerOperation::saveThroughToStore(ManagedObjectContext& context) {
  bool saved = false;
  performAndWaitUncancelled(context, [&] {
    if (Expected<void> done = context.saveThroughToStore(); !done)
      return addError(sequenceToMarkerError(done.error(), finalSaveErrorCode, finalSaveErrorText));
    saved = true;
  });
  return saved;
}

// ---- one slice

void SequenceToMarkerOperation::generateMarkerIons(const Work& work) {
  convertSlice(work);
  noteSliceEnded();
}

void SequenceToMarkerOperation::convertSlice(const Work& work) {
  if (std::ranges::find(work.operationContexts, nullptr) != work.operationContexts.end() || work.proteinIDs.empty() ||
      !work.fragmentSpectrumModel)
    return;
  SliceTools tools;
  tools.joined = sequenceToMarkerEntityIs(work.proteinIDs.front(), "ProteinIDJoined");
  Expected<PeakFittingWorkObjects> fitting = PeakFittingWorkObjects::allocate();
  if (!fitting) return addError(fitting.error());
  tools.centroidingWorkObjects.peakFittingWorkObjects = std::move(*fitting);
  tools.centroidingConditions.intensityThreshold = centroidingIntensityThreshold;
  tools.residues = processResidueLibrary(services());
  tools.fragmentIon = std::make_unique<FragmentIon>(UserDefaults::standard(), applicationResidueLibrary(services()));
  tools.fragmentIon->setFragmentIonKeys({"b", "y"});
  tools.confirmation = std::make_unique<MarkerFragmentConfirmation>(
      typeOfConversion(), relativeIntensityThreshold(),
      [model = work.fragmentSpectrumModel](double mz) { return model->peakWidthAtX(mz); });
  if (Expected<std::unique_ptr<RunSpectrumFiles>> files = RunSpectrumFiles::of(services())) tools.files = std::move(*files);
  tools.progress = work.progressManager.get();
  tools.totalProteins = tools.progress != nullptr ? tools.progress->maximumIndicatorValue() : 0;

  // The slice's context under each of the operation's contexts, made when a batch first goes there.
  std::array<std::unique_ptr<ManagedObjectContext>, 2> contexts;
  const std::span<const ManagedObjectID> ids(work.proteinIDs);
  for (std::size_t first = 0; first < ids.size(); first += proteinsPerBatch) {
    const std::span<const ManagedObjectID> batch = ids.subspan(first, std::min(proteinsPerBatch, ids.size() - first));
    const std::size_t taking = takingContext_;
    if (!contexts[taking]) contexts[taking] = newOperationContext(*work.operationContexts[taking]);
    ManagedObjectContext& context = *contexts[taking];
    mustSucceed(context.performAndWait([&] {
      tools.batchMembers = {};
      convertProteinBatch(context, batch, tools);
      if (Expected<void> saved = context.save(); !saved) {
        addError(sequenceToMarkerError(saved.error(), batchSaveErrorCode, batchSaveErrorText));
        // What the batch made is reported lost and goes.
        return context.reset();
      }
      noteBatchSaved(tools.batchMembers);
      forgetSavedBatch(context);
    }));
  }
}

// What the batch made now lies in the operation's context: its objects turn into faults, but the
// runs stay loaded, since loading a run again reads its whole row (its map included) and the
// fragment spectra of every batch read their model from it. So does the marker group: the
// operation's context holds it changed from batch to batch, so that loading it again would wait
// for that context's queue, busy with the batches of the other slices. Once the context holds many
// faults it is reset whole. The faults of earlier batches are passed over: the context keeps them
// until that reset, and refreshing every one of them after every batch cost as much as a fifth of a
// single slice's work.
void SequenceToMarkerOperation::forgetSavedBatch(ManagedObjectContext& context) {
  const ObjectList objects = context.registeredObjects();
  if (objects.size() > maximumObjectsKeptAsFaults) return context.reset();
  for (ManagedObject* object : objects)
    if (!object->isFault() && dynamic_cast<Chromatogram*>(object) == nullptr &&
        dynamic_cast<MolecularMarkerGroup*>(object) == nullptr)
      ignoreResult(context.refreshObject(object), "a refresh only frees memory: the object is read as it is otherwise");
}

void SequenceToMarkerOperation::convertProteinBatch(ManagedObjectContext& context,
                                                    std::span<const ManagedObjectID> batch, SliceTools& tools) {
  tools.markerGroup = existingObject<MolecularMarkerGroup>(context, markerGroupID());
  if (tools.markerGroup == nullptr) return;
  FetchRequest request{.entityName = tools.joined ? "ProteinIDJoined" : "ProteinID"};
  Expected<Predicate> predicate =
      Predicate::withFormat("SELF IN %@", {std::vector<ManagedObjectID>(batch.begin(), batch.end())});
  if (!predicate) return addError(sequenceToMarkerError(predicate.error(), proteinFetchErrorCode, proteinFetchErrorText));
  request.predicate = std::move(*predicate);
  // Everything the peptide step reads of a peptide comes in a few requests for the whole batch.
  if (tools.joined)
    request.relationshipKeyPathsForPrefetching = {"peptideIDsJoined.fragmentSpectrum.precursorSelections"};
  else
    request.relationshipKeyPathsForPrefetching = {"peptideID.fragmentSpectrum.precursorSelections", "peptideID.proteinID"};
  Expected<ObjectList> proteins = context.executeFetchRequest(request);
  if (!proteins) return addError(sequenceToMarkerError(proteins.error(), proteinFetchErrorCode, proteinFetchErrorText));

  std::int64_t counted = 0;
  for (ManagedObject* object : *proteins) {
    auto* protein = dynamic_cast<ProteinID*>(object);
    if (protein == nullptr) continue;
    Expected<MarkerSet*> set = context.insertNewObject<MarkerSet>("MarkerSet");
    if (!set) {
      addError(set.error());
      continue;
    }
    (*set)->setName(protein->proteinDescription());
    (*set)->setInfo(protein->proteinAccession());
    (*set)->setMolecularMarkerGroup(tools.markerGroup);
    std::vector<PeptideID*> peptides;
    if (tools.joined) {
      if (auto* joined = dynamic_cast<ProteinIDJoined*>(protein))
        for (PeptideIDJoined* peptide : joined->peptideIDsJoined()) peptides.push_back(peptide);
    } else {
      peptides = protein->peptideID();
    }
    bool madeMarker = false;
    for (PeptideID* peptide : peptides) madeMarker = convertPeptide(context, *peptide, *protein, **set, tools) || madeMarker;
    if (!madeMarker)
      if (Expected<void> deleted = context.deleteObject(*set); !deleted) addError(deleted.error());
    if (!(*set)->isDeleted()) ++tools.batchMembers.sets;

    if (tools.progress == nullptr) continue;
    if (++counted % progressTextPeriod == 0)
      tools.progress->setInfoText(
          fmt::format("{} proteins of {} processed", tools.progress->indicatorValue() + 1, tools.totalProteins));
    tools.progress->incrementProgressbarBy(1.0);
  }
}

bool SequenceToMarkerOperation::convertPeptide(ManagedObjectContext& context, PeptideID& peptide, ProteinID& protein,
                                               MarkerSet& set, SliceTools& tools) {
  const std::vector<FragmentSpectrum*> spectra = peptide.fragmentSpectrum();
  if (spectra.empty()) return false;
  const ParsedSequence parsed = tools.residues->residuesFromSequence(peptide.sequence().value_or(std::string()));
  if (parsed.error) {
    addError(sequenceToMarkerError(*parsed.error, unknownResidueErrorCode, unknownResidueErrorText));
    return false;
  }
  // The peptide's monoisotopic mass from the residues read once, for its mass and its ions alike.
  const double peptideMass = monoisotopicPeptideMass(parsed.residues);

  TheoreticalFragmentIons ions;
  tools.fragmentIon->setSequenceOfResidues(parsed.residues);
  FragmentIonSeries series = tools.fragmentIon->fragmentIonSeriesForChargeState(1);
  ions.bIons = std::move(series["b"]);
  ions.yIons = std::move(series["y"]);
  std::ranges::sort(ions.bIons);
  std::ranges::sort(ions.yIons);

  FragmentSpectrum* spectrum = mostIntenseFragmentSpectrum(spectra);
  if (spectrum == nullptr) return false;
  readPointsThroughFiles(*spectrum, tools.files.get());
  Expected<std::optional<std::vector<XYPoint>>> centroids =
      centroidedDataPointsFromXToX(*spectrum, spectrum->startX().value_or(0.0), spectrum->endX().value_or(0.0),
                                   tools.centroidingConditions, tools.centroidingWorkObjects);
  if (!centroids) {
    logError(operationsLogCategory,
             sequenceToMarkerError(centroids.error(), centroidingErrorCode, centroidingErrorText).message());
    return false;
  }
  if (!*centroids || (*centroids)->empty()) return false;
  std::vector<XYPoint> points = std::move(**centroids);

  const std::vector<PrecursorSelection*> selections = spectrum->precursorSelections();
  if (selections.size() != 1) return false;
  const double precursorMZ = selections.front()->mz().value_or(0.0);
  const std::optional<std::int64_t> charge = precursorChargeOf(peptideMass, precursorMZ);
  if (!charge) return false;
  blankPrecursorSurroundings(points, precursorMZ);

  const std::vector<double> values = tools.confirmation->confirmedFragmentValues(ions, points, *charge, precursorMZ);
  if (values.size() < minimumConfirmedFragments) return false;
  insertMarker(context, peptide, protein, set, *spectrum, precursorMZ, values, tools);
  return true;
}

void SequenceToMarkerOperation::insertMarker(ManagedObjectContext& context, PeptideID& peptide, ProteinID& protein,
                                             MarkerSet& set, FragmentSpectrum& spectrum, double precursorMZ,
                                             const std::vector<double>& fragmentValues, SliceTools& tools) {
  Expected<MolecularMarker*> inserted = context.insertNewObject<MolecularMarker>("MolecularMarker");
  if (!inserted) return addError(inserted.error());
  MolecularMarker& marker = **inserted;
  ++tools.batchMembers.markers;
  const std::optional<std::string> sequence = peptide.sequence();
  marker.setMzValue(precursorMZ);
  marker.setCharge(peptide.charge());
  marker.setRetentionTime(spectrum.time().value_or(0.0));
  marker.setName(sequence);
  marker.setSequence(sequence);
  // The protein the peptide was found with: its joined protein, or any one of a search result's.
  const ProteinID* described = &protein;
  if (auto* joined = dynamic_cast<PeptideIDJoined*>(&peptide); joined != nullptr && tools.joined) {
    if (joined->proteinIDJoined() != nullptr) described = joined->proteinIDJoined();
  } else if (const std::vector<ProteinID*> proteins = peptide.proteinID(); !proteins.empty()) {
    described = proteins.front();
  }
  marker.setInfo(described->proteinDescription());
  marker.setFragmentSpectrum(&spectrum);
  marker.setMolecularMarkerGroup(tools.markerGroup);
  if (Expected<void> added = set.mutableMolecularMarkers().insert(&marker); !added) addError(added.error());

  Expected<MarkerFragmentGroup*> group = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
  if (!group) return addError(group.error());
  marker.setMarkerFragmentGroup(*group);
  MarkerFragmentSet fragments;
  fragments.reserve(fragmentValues.size());
  for (const double mz : fragmentValues)
    fragments.push_back(std::make_shared<MarkerFragment>(mz, &context, Uuid::random(), (*group)->objectID()));
  (*group)->addMarkerFragments(fragments);
  tools.batchMembers.fragments += (*group)->numberOfFragments();
}

std::vector<double> SequenceToMarkerOperation::
    generateMarkerFragmentValuesForFragmentIonsFromSpectralDataPointsConsideringPrecursorChargeAndPrecursorMZ(
        const TheoreticalFragmentIons& ions, std::span<const XYPoint> points, std::int64_t precursorCharge,
        double precursorMZ) const {
  const std::shared_ptr<const SpectrumModel> model = fragmentSpectrumModel();
  if (!model) return {};
  const MarkerFragmentConfirmation confirmation(typeOfConversion(), relativeIntensityThreshold(),
                                                [&model](double mz) { return model->peakWidthAtX(mz); });
  return confirmation.confirmedFragmentValues(ions, points, precursorCharge, precursorMZ);
}

}  // namespace tessivane
