// CentroidingOperation - the run: setup, the MS1 and fragment phases, the final saves and the map.
#include "operations/CentroidingOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <system_error>

#include "foundations/AttributesCopyDelete.h"
#include "foundations/DataLibrary.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/FetchSupport.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataFileBatch.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/runs/ChromatogramFirstMap.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "operations/CentroidedSpectrumMaker.h"
#include "operations/OperationContext.h"

namespace tessivane {
namespace {

// Makes a centroided copy of a run. main() works on a private context below the main one: setUp()
// lists the source's spectra and inserts the copy, the copy is saved to the store, and the MS1 and
// then the fragment spectra are centroided in two phases of parallel slices. New spectra climb
// from slice context to operation context to main context to store, while copies of spectra
// centroided already go straight to the store in bulk; the point files are made durable before. A
// phase that fails or is cancelled ends in abort(), which removes the copy and its folder.
Error centroidingError(std::int64_t code, std::string message, const Error* reason = nullptr) {
  if (reason != nullptr)
    return customErrorWithDomainCodeErrorMessage(*reason, std::string(tessivaneErrorDomain), code, std::move(message));
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

void logSaveFailure(const Error& error) {
  logError(operationsLogCategory, fmt::format("Error during centroiding of spectra. Reason: {}", error.description()));
}

void logStoreFailure(const Error& error) {
  logError(operationsLogCategory,
           fmt::format("A centroided spectrum could not be stored. Reason: {}", error.description()));
}

// The IDs of the MS1 spectra (fragments: the fragment spectra) of run, as the store lists them.
Expected<std::vector<ManagedObjectID>> spectrumIDsOfRun(ManagedObjectContext& context, Chromatogram& run,
                                                        bool fragments) {
  FetchRequest request;
  request.entityName = std::string(fragments ? FragmentSpectrum::entityName : Spectrum::entityName);
  // Sub-entities count for fragment spectra only; the MS1 list takes plain Spectrum objects alone.
  request.includesSubentities = fragments;
  Expected<Predicate> predicate =
      Predicate::withFormat(fragments ? "precursorChromatogram == %@" : "chromatogramNative == %@", {&run});
  if (!predicate) return unexpected(predicate.error());
  request.predicate = std::move(*predicate);
  return context.executeFetchRequestForObjectIDs(request);
}

// Loads the spectra of a batch with one fetch (and their precursor selections with one more), so
// that a slice does not ask its parent for each spectrum on its own. A failed load only costs speed.
void loadSpectra(ManagedObjectContext& context, std::span<const ManagedObjectID> ids, bool fragments) {
  Expected<Predicate> predicate =
      Predicate::withFormat("SELF IN %@", {std::vector<ManagedObjectID>(ids.begin(), ids.end())});
  if (!predicate) return;
  FetchRequest request;
  request.entityName = std::string(Spectrum::entityName);
  request.predicate = std::move(*predicate);
  // Full objects are wanted, as faults would bring back the single reads that this fetch is to
  // avoid.
  request.returnsObjectsAsFaults = false;
  if (fragments) request.relationshipKeyPathsForPrefetching = {std::string(FragmentSpectrum::Keys::precursorSelections)};
  ignoreResult(context.executeFetchRequest(request), "a prefetch: the objects fault in one by one otherwise");
}

// The objects the context has inserted, which its next save hands on to its parent.
std::vector<ManagedObjectID> insertedObjectIDs(const ManagedObjectContext& context) {
  std::vector<ManagedObjectID> ids;
  ids.reserve(context.insertedObjects().size());
  for (const ManagedObject* object : context.insertedObjects()) ids.push_back(object->objectID());
  return ids;
}

// Saves the main context; the new objects of the copy in it (released) then turn into faults, so
// that the copy of a large run does not stay in memory there.
Expected<void> saveMainContext(ManagedObjectContext& context, std::span<const ManagedObjectID> released = {}) {
  Expected<void> saved;
  Expected<void> ran = context.performAndWait([&] {
    saved = context.save();
    if (!saved) return;
    for (const ManagedObjectID& id : released)
      if (ManagedObject* object = context.objectRegisteredForID(id))
        ignoreResult(context.refreshObject(object),
                     "a refresh only frees memory: the object is read as it is otherwise");
  });
  if (!ran) return ran;
  return saved;
}

}  // namespace

// What setUp() finds and makes, for the phases to read. newChromatogramID is empty until the copy
// is inserted; main() goes on only when setUp() succeeded, which is why it is dereferenced there
// unchecked.
struct CentroidingOperation::Setup {
  std::optional<ManagedObjectID> newChromatogramID;
  std::string relativeSpectrumFolderPath;
  std::vector<ManagedObjectID> spectrumIDs;
  std::vector<ManagedObjectID> fragmentSpectrumIDs;
  bool parallelFragmentation = false;
};

CentroidingOperation::CentroidingOperation(ProcessServices services)
    : services_(std::move(services)), subOperations_(SubOperationTiming{pollPeriod, phaseDeadline, {}}) {
  subOperations_.setQueue(&services_.defaultQueue());
}

CentroidingOperation::~CentroidingOperation() {
  // The batch was given a pointer to this object's output queue, so its pending writes have to end
  // before the members are destroyed.
  if (dataFiles_) dataFiles_->cancelAndDrain();
}

std::optional<ManagedObjectID> CentroidingOperation::centroidedChromatogramID() const {
  std::lock_guard lock(stateMutex_);
  return centroidedChromatogramID_;
}

// Answers a copy taken under the lock; each slice keeps its own, to which its maker holds a
// pointer.
std::map<std::string, ManagedObjectID> CentroidingOperation::mappedPrecursors() const {
  std::lock_guard lock(stateMutex_);
  return mappedPrecursors_;
}

std::vector<WorkSlice> CentroidingOperation::centroidingSlices(std::size_t n, std::size_t maximumNumberOfThreads) {
  return workSlices(n, smallestSpectraPerSlice, maximumNumberOfThreads);
}

// Appends "-c": "Run 7" becomes "Run 7-c", and a missing or empty name becomes "New
// Chromatogram-c".
std::string CentroidingOperation::centroidedChromatogramName(const std::optional<std::string>& name) {
  const std::string base = name && !name->empty() ? *name : std::string("New Chromatogram");
  return base + "-c";
}

// The info line is its own counter: the leading digits are read back and a batch is added. With
// batches of 20, "40 spectra centroided" becomes "60 spectra centroided", and a line without
// leading digits starts at 20.
std::string CentroidingOperation::nextCentroidedInfoText(const std::string& line, bool fragments) {
  std::int64_t count = 0;
  std::size_t digits = 0;
  // At most 18 digits are read, which keeps count below 10^18 and so within 64 bits.
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9' && digits < 18)
    count = count * 10 + (line[digits++] - '0');
  const std::int64_t next = (digits > 0 ? count : 0) + static_cast<std::int64_t>(spectraPerBatch);
  return fmt::format("{} {}spectra centroided", next, fragments ? "fragment " : "");
}

void CentroidingOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager_, subOperations_);
  Operation::cancel();
}

// ---- the run

void CentroidingOperation::main() {
  if (isCancelled() || !chromatogramID_) return;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  storeContext_ = newStoreOperationContext(*context);
  Setup setup;
  bool ready = false;
  mustSucceed(context->performAndWait([&] { ready = setUp(*context, setup); }));
  if (!ready) return abort();

  // The first save: from here on the copy is in the store, and an abort deletes it there.
  Expected<void> firstSave;
  mustSucceed(context->performAndWait([&] { firstSave = context->save(); }));
  // Saving the operation's context only hands the copy to the main context; a second save takes it
  // to the store, where the bulk inserts need it, as their rows refer to it by ID.
  if (firstSave) firstSave = saveMainContext(services_.mainContext());
  if (!firstSave) {
    // A cancelled run ends without an alert; otherwise cancel() comes first, so that the progress
    // window is told to close before the alert is shown.
    if (!isCancelled()) {
      cancel();
      presentAlert("Failure to centroid the chromatogram.",
                   fmt::format("An error occurred when trying to save the new centroided chromatogram: {}",
                               firstSave.error().description()),
                   ReportStyle::critical);
    }
    return abort();
  }
  {
    std::lock_guard lock(stateMutex_);
    // Set only after the save to the store succeeded: abort() takes this ID as the sign that there
    // is a stored copy to delete, and otherwise removes the folder alone.
    centroidedChromatogramID_ = *setup.newChromatogramID;
  }
  if (isCancelled()) return abort();

  if (!runPhase(*context, setup, setup.spectrumIDs, false)) return abort();
  // The serial links are made after the phase, since the slices add spectra side by side and not
  // in the order of the run.
  mustSucceed(context->performAndWait([&] {
    if (auto* copy = existingObject<Chromatogram>(*context, *setup.newChromatogramID))
      generateSerialSpectrumRelationshipWithImportManager(*copy, nullptr);
  }));
  if (isCancelled()) return abort();
  saveThroughMainContext(*context, true);
  if (isCancelled() || failedWrites()) return abort();

  if (progressManager_ != nullptr) {
    progressManager_->setMessageText("Centroiding Fragment Spectra");
    // The line is emptied so that the fragment count starts from 0: advanceInfoLine() would
    // otherwise go on counting from the MS1 total.
    progressManager_->setInfoText("");
  }
  if (!runPhase(*context, setup, setup.fragmentSpectrumIDs, true)) return abort();
  finishRun(*context, setup);
  if (isCancelled() || failedWrites()) return abort();

  generateMapForChromatogram(*setup.newChromatogramID);
  mustSucceed(context->performAndWait([&] {
    if (!context->hasChanges()) return;
    if (Expected<void> saved = context->save(); !saved) logSaveFailure(saved.error());
  }));
  if (progressManager_ != nullptr) {
    // The handler is taken off before the window closes, so that the window can no longer cancel a
    // finished run.
    progressManager_->setCancellationHandler(nullptr);
    progressManager_->closeWindow();
  }
  // The save before it reached only the main context; this one writes what the map and that save
  // left there.
  if (Expected<void> saved = saveMainContext(services_.mainContext()); !saved) logSaveFailure(saved.error());
}

// Runs in one block on the context's queue. The source and its spectra are read before anything is
// made, so an early failure leaves no folder and no copy; from the data folder on, main() has to
// call abort() to undo.
bool CentroidingOperation::setUp(ManagedObjectContext& context, Setup& setup) {
  auto* source = existingObject<Chromatogram>(context, chromatogramID_);
  if (source == nullptr) return false;
  DataLibrary* library = services_.dataLibrary();
  if (library == nullptr) {
    addError(Error::internal("The centroiding of a chromatogram needs the data library."));
    return false;
  }
  const std::string name = centroidedChromatogramName(source->chromatogramName());

  Expected<std::vector<ManagedObjectID>> spectra = spectrumIDsOfRun(context, *source, false);
  Expected<std::vector<ManagedObjectID>> fragmentSpectra = spectrumIDsOfRun(context, *source, true);
  if (!spectra || !fragmentSpectra) {
    addError(spectra ? fragmentSpectra.error() : spectra.error());
    return false;
  }
  setup.spectrumIDs = std::move(*spectra);
  setup.fragmentSpectrumIDs = std::move(*fragmentSpectra);
  if (progressManager_ != nullptr) {
    // One step per spectrum of both phases, matching the increment of 1.0 that centroidSlice()
    // makes for each spectrum, failed ones included.
    progressManager_->setMaximumIndicatorValue(
        static_cast<double>(setup.spectrumIDs.size() + setup.fragmentSpectrumIDs.size()));
    // A weak pointer, so that the window's handler does not keep the operation alive after the
    // run.
    progressManager_->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });
    progressManager_->showWindow();
  }
  setIsImporting(context, true);

  Expected<std::string> folder = library->createDataFolderForChromatogramWithBaseName(name);
  if (!folder) {
    addError(folder.error());
    return false;
  }
  // Noted before anything further can fail, so that abort() finds the folder even when no copy is
  // inserted.
  createdDataFolder_ = *folder;
  Expected<Chromatogram*> copy = context.insertNewObject<Chromatogram>(Chromatogram::entityName);
  if (!copy) {
    addError(copy.error());
    return false;
  }
  Chromatogram& run = **copy;
  run.setChromatogramName(name);
  run.setRawFileName(source->rawFileName());
  run.setSpectrumModelData(source->spectrumModelData());
  run.setFragmentSpectrumModelData(source->fragmentSpectrumModelData());
  run.setDataFolderRelativePath(*folder);
  run.setDeltaTimeMin(source->deltaTimeMin());
  run.setTime(source->time());
  run.setParallelFragmentation(source->parallelFragmentation());
  setup.newChromatogramID = run.objectID();
  setup.parallelFragmentation = source->parallelFragmentation().value_or(false);

  Expected<std::string> spectrumFolder = library->relativePathForSpectrumFolderOfChromatogram(run, true);
  Expected<std::filesystem::path> absoluteFolder =
      spectrumFolder ? library->URLForRelativePath(*spectrumFolder) : unexpected(spectrumFolder.error());
  if (!absoluteFolder) {
    addError(absoluteFolder.error());
    return false;
  }
  setup.relativeSpectrumFolderPath = *spectrumFolder;
  dataFiles_ = std::make_unique<DataFileBatch>(*absoluteFolder, &outputOperationQueue_);

  // With parallel fragmentation the fragment spectra refer to shared selections, so these are
  // copied once here and the slices find them by ID.
  if (setup.parallelFragmentation && !mapPrecursorsFromChromatogramToChromatogram(source, &run)) {
    if (progressManager_ != nullptr) progressManager_->closeWindow();
    return false;
  }
  return true;
}

// Copies each precursor selection of source, joins it to target and records the copy's ID under
// the key of the original. Null or equal chromatograms are refused, as copying a run onto itself
// would double its selections.
bool CentroidingOperation::mapPrecursorsFromChromatogramToChromatogram(Chromatogram* source, Chromatogram* target) {
  if (source == nullptr || target == nullptr || source == target) {
    addError(centroidingError(precursorTargetErrorCode,
                              "Error when trying to transfer the precursor selections. The source or target "
                              "chromatogram is incorrectly set."));
    return false;
  }
  std::map<std::string, ManagedObjectID> mapped;
  for (PrecursorSelection* selection : source->precursorSelections()) {
    Expected<ManagedObject*> copy = attributesCopy(*selection);
    if (!copy) {
      addError(centroidingError(precursorFetchErrorCode,
                                "Error when transfering the precursor selections to the centroided chromatogram.",
                                &copy.error()));
      return false;
    }
    static_cast<PrecursorSelection*>(*copy)->setChromatogram(target);
    mapped.emplace(precursorSelectionKey(*selection), (*copy)->objectID());
  }
  // The map is published whole at the end, so a failure halfway leaves the earlier one in place.
  std::lock_guard lock(stateMutex_);
  mappedPrecursors_ = std::move(mapped);
  return true;
}

// Splits ids into slices, queues one block per slice and waits for them. It answers true only when
// the phase ended in time, was not cancelled and wrote its files; spectra that failed on their own
// are logged and do not fail it.
bool CentroidingOperation::runPhase(ManagedObjectContext& context, const Setup& setup,
                                    const std::vector<ManagedObjectID>& ids, bool fragments) {
  const std::int64_t threads = services_.threadCount();
  const std::vector<WorkSlice> slices =
      centroidingSlices(ids.size(), static_cast<std::size_t>(std::max<std::int64_t>(threads, 1)));
  std::vector<std::shared_ptr<Operation>> queued;
  for (const WorkSlice& slice : slices) {
    // The thread number goes on rising through both phases. The names of the point files are built
    // from it, so a fragment slice cannot hand out the names of an MS1 slice.
    Work work{std::vector<ManagedObjectID>(ids.begin() + static_cast<std::ptrdiff_t>(slice.first),
                                           ids.begin() + static_cast<std::ptrdiff_t>(slice.end())),
              *setup.newChromatogramID, nextThreadNumber_++, setup.relativeSpectrumFolderPath, &context};
    // The block holds this and, through work, a pointer to context, so runPhase() may not return
    // while one is running.
    auto operation = std::make_shared<BlockOperation>([this, work = std::move(work), fragments] {
      if (fragments) centroidFragmentSpectra(work);
      else centroidSpectra(work);
    });
    if (Expected<void> added = subOperations_.add(operation); !added) {
      addError(added.error());
      cancel();
      break;
    }
    queued.push_back(std::move(operation));
  }
  const bool inTime = waitForSlices(context, queued);
  removeFinishedSubOperations();
  return inTime && !isCancelled() && !failedWrites();
}

// Waits for the slices, saving what they pushed into the operation's context on to the store
// whenever more than a thousand objects are pending. Slices still running at the deadline are
// cancelled and awaited, and the phase fails: a partial copy is no result.
bool CentroidingOperation::waitForSlices(ManagedObjectContext& context,
                                         const std::vector<std::shared_ptr<Operation>>& slices) {
  const SubOperationTiming& timing = subOperations_.timing();
  const auto now = [&] { return timing.clock ? timing.clock() : std::chrono::steady_clock::now(); };
  const auto started = now();
  // Waiting for one slice after another is enough, since the loop ends when the last is done,
  // whatever order they finish in; saves go on meanwhile.
  for (const std::shared_ptr<Operation>& slice : slices) {
    while (!slice->isFinished()) {
      // The deadline counts from the start of the phase, not from the start of a slice.
      if (timing.deadline && now() - started >= *timing.deadline) {
        for (const std::shared_ptr<Operation>& other : slices) other->cancel();
        // They are awaited even then, because their blocks use this operation's context and
        // members.
        for (const std::shared_ptr<Operation>& other : slices) mustSucceed(other->waitUntilFinished());
        addError(Error::timedOut("The centroiding of the spectra did not end within an hour and was given up."));
        return false;
      }
      ignoreResult(slice->waitUntilFinished(timing.pollPeriod),
                   "a poll: the loop looks again until the slice has ended");
      if (!slice->isFinished()) savePendingObjects(context);
    }
  }
  return true;
}

// The operation's context hands what the slices pushed on to the main context and lets it go at
// once, so that the slices wait for it only that long; the files and the main context's save to
// the store follow outside its queue.
void CentroidingOperation::savePendingObjects(ManagedObjectContext& context) {
  std::vector<ManagedObjectID> handedOn;
  bool pushed = false;
  mustSucceed(context.performAndWait([&] {
    // Has to be taken before the save, as a saved object no longer counts as inserted.
    handedOn = insertedObjectIDs(context);
    Expected<bool> saved = conditionalSave(context);
    if (!saved) return logSaveFailure(saved.error());
    pushed = *saved;
    if (!pushed) return;
    // Batches that slices pushed during that save are still to be saved: they stay.
    if (context.hasChanges()) context.refreshAllObjects();
    else context.reset();
  }));
  // A store save must not name a point file that could still be lost, so the files come first; if
  // one failed, the objects stay in the main context and runPhase() gives up the phase.
  if (!pushed || !makeFilesDurable()) return;
  if (Expected<void> main = saveMainContext(services_.mainContext(), handedOn); !main) logSaveFailure(main.error());
}

// Ends the current batch of writes and answers whether its files are durable. Slices and the
// waiting thread both call it, so the atomic exchange lets only the first failure be reported,
// while failedWrites() stays true for the rest of the run.
bool CentroidingOperation::makeFilesDurable() {
  if (!dataFiles_) return true;
  const std::vector<DataFileBatch::FailedFile> failed = dataFiles_->finishBatch();
  if (failed.empty()) return true;
  if (!writeFailed_.exchange(true))
    addError(failed.front().error.withContext(
        fmt::format("The data points file \"{}\" of a centroided spectrum could not be written", failed.front().name)));
  return false;
}

bool CentroidingOperation::failedWrites() const { return writeFailed_.load(); }

// Saves one level at a time: files, operation's context, main context. With onlyWhenMany the last
// step is left to conditionalSave(), which may put it off; finishRun() passes false so that the
// main context is saved in any case.
void CentroidingOperation::saveThroughMainContext(ManagedObjectContext& context, bool onlyWhenMany) {
  if (!makeFilesDurable()) return;
  Expected<void> saved;
  mustSucceed(context.performAndWait([&] { saved = context.save(); }));
  if (!saved) return logSaveFailure(saved.error());
  ManagedObjectContext& main = services_.mainContext();
  ignoreResult(main.performAndWait([&] {
    if (onlyWhenMany) {
      if (Expected<bool> many = conditionalSave(main); !many) logSaveFailure(many.error());
    } else if (Expected<void> all = main.save(); !all) {
      logSaveFailure(all.error());
    }
  }),
               "the main context refuses a block only when no thread runs the main queue");
}

void CentroidingOperation::finishRun(ManagedObjectContext& context, const Setup& setup) {
  mustSucceed(context.performAndWait([&] {
    auto* copy = existingObject<Chromatogram>(context, *setup.newChromatogramID);
    if (copy == nullptr) return;
    FetchRequest request;
    request.entityName = std::string(FragmentSpectrum::entityName);
    if (Expected<Predicate> predicate = Predicate::withFormat("precursorChromatogram == %@", {copy}); predicate)
      request.predicate = std::move(*predicate);
    Expected<std::size_t> count = context.countForFetchRequest(request);
    copy->setNumberOfFragmentSpectra(count ? static_cast<std::int64_t>(*count) : 0);
    if (copy->parallelFragmentation().value_or(false))
      generateSerialFragmentSpectrumRelationshipWithImportManager(*copy, nullptr);
  }));
  if (isCancelled()) return;
  mustSucceed(context.performAndWait([&] { setIsImporting(context, false); }));
  saveThroughMainContext(context, false);
}

// The map operation is created on the main queue but awaited outside the block; waiting inside
// would hold the main queue for as long as the map takes.
void CentroidingOperation::generateMapForChromatogram(const ManagedObjectID& id) {
  ManagedObjectContext& main = services_.mainContext();
  if (progressManager_ != nullptr) progressManager_->setMessageText("Finalizing centroided chromatogram.");
  std::shared_ptr<BlockOperation> map;
  ignoreResult(main.performAndWait([&] {
    auto* copy = existingObject<Chromatogram>(main, id);
    if (copy == nullptr) return;
    // The copies of centroided spectra went to the store past this context: its relationships to
    // the spectra are read anew.
    if (!copy->hasChanges())
      ignoreResult(main.refreshObject(copy), "an object that cannot be refreshed is read as it is");
    map = generateFirstMapWithImportManager(*copy, nullptr);
  }),
               "the main context refuses a block only when no thread runs the main queue");
  if (!map) return;
  if (progressManager_ != nullptr) progressManager_->setMessageText("Generating a chromatogram map");
  mustSucceed(map->waitUntilFinished());
}

// ---- the slices

void CentroidingOperation::centroidSpectra(const Work& work) { centroidSlice(work, false); }

void CentroidingOperation::centroidFragmentSpectra(const Work& work) { centroidSlice(work, true); }

// Centroids the slice's spectra in batches of 20, each one block on the slice's context that ends
// with a save into the operation's context and a reset. A cancel ends the batch after the spectrum
// in hand.
void CentroidingOperation::centroidSlice(const Work& work, bool fragments) {
  if (work.spectrumIDs.empty() || work.mainObjectContext == nullptr || !dataFiles_) return;
  CentroidingConditions conditions;
  conditions.intensityThreshold = SpectrumCentroiding::fitIntensityThresholdFromDefaults(fragments);
  // One set of work objects serves the whole slice and is passed to each spectrum in turn; slices
  // run in parallel and so have a set each.
  CentroidingWorkObjects workObjects;
  Expected<PeakFittingWorkObjects> fitting = PeakFittingWorkObjects::allocate();
  if (!fitting) return addError(fitting.error());
  workObjects.peakFittingWorkObjects = std::move(*fitting);

  const std::map<std::string, ManagedObjectID> mapped = mappedPrecursors();
  CentroidedSpectrumMaker maker(*dataFiles_, work.relativeSpectrumFolderPath, work.threadNumber, &mapped);
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(*work.mainObjectContext);
  std::size_t next = 0;
  std::size_t made = 0;
  while (next < work.spectrumIDs.size() && !isCancelled()) {
    mustSucceed(context->performAndWait([&] {
      // Looked up again in each batch, because the reset at the end of the batch before it drops
      // the context's objects.
      auto* copy = existingObject<Chromatogram>(*context, work.newChromatogramID);
      if (copy == nullptr) {
        next = work.spectrumIDs.size();
        return;
      }
      // The end of the batch that next lies in: with 45 spectra and batches of 20 the ends are 20,
      // 40 and 45; next 20 gives (20 / 20 + 1) * 20 = 40.
      const std::size_t batchEnd = std::min(work.spectrumIDs.size(), (next / spectraPerBatch + 1) * spectraPerBatch);
      loadSpectra(*context, std::span(work.spectrumIDs).subspan(next, batchEnd - next), fragments);
      do {
        if (centroidOneSpectrum(*copy, work.spectrumIDs[next], fragments, maker, conditions, workObjects)) ++made;
        ++next;
        if (progressManager_ != nullptr) progressManager_->incrementProgressbarBy(1.0);
      } while (next % spectraPerBatch != 0 && next < work.spectrumIDs.size() && !isCancelled());
      if (made == 0 && !fragments) return;
      if (Expected<void> saved = context->save(); !saved)
        logError(operationsLogCategory,
                 fmt::format("Error when saving during spectrum centroiding. Reason: {}", saved.error().description()));
      // Frees the batch's objects. The gathered copies live on in the maker as rows, which do not
      // belong to this context.
      context->reset();
      advanceInfoLine(fragments);
    }));
    // A cancelled slice leaves its gathered rows unwritten, as abort() is going to delete the
    // copy.
    if (isCancelled()) break;
    // Rows pile up over several batches so that one bulk insert takes many; the second test
    // flushes the rest at the end of the slice.
    if (maker.gatheredCopies() >= copiesPerInsert || next == work.spectrumIDs.size())
      insertGatheredCopies(maker);
  }
}

// Answers whether the spectrum has a counterpart, made or gathered. A failure is logged and costs
// the copy this one spectrum; the slice goes on.
bool CentroidingOperation::centroidOneSpectrum(Chromatogram& copy, const ManagedObjectID& id, bool fragments,
                                               CentroidedSpectrumMaker& maker, const CentroidingConditions& conditions,
                                               CentroidingWorkObjects& workObjects) {
  auto* source = existingObject<Spectrum>(*copy.managedObjectContext(), id);
  if (source == nullptr) return false;
  // Spectra centroided already skip the peak fitting and become rows, which take another way to
  // the store than the objects made below.
  if (source->centroided().value_or(false)) {
    Expected<void> gathered = maker.gatherCopyOfCentroidedSpectrum(copy, *source);
    if (!gathered) logStoreFailure(gathered.error());
    return gathered.has_value();
  }
  Expected<std::optional<std::vector<XYPoint>>> centroids = centroidedDataPointsFromXToX(
      *source, source->startX().value_or(0.0), source->endX().value_or(0.0), conditions, workObjects);
  if (!centroids) {
    const Error error = centroidingError(
        centroidingErrorCode,
        fragments ? "Error when centroiding a fragment spectrum." : "Error when centroiding a spectrum.",
        &centroids.error());
    logError(operationsLogCategory, error.description());
    return false;
  }
  // A spectrum in which no centroid was found gets no counterpart and no log line.
  if (!*centroids || (*centroids)->empty()) return false;
  Expected<Spectrum*> made = maker.spectrumWithCentroids(copy, *source, **centroids);
  if (!made) {
    logStoreFailure(made.error());
    return false;
  }
  auto* sourceFragment = dynamic_cast<FragmentSpectrum*>(source);
  auto* madeFragment = dynamic_cast<FragmentSpectrum*>(*made);
  if (fragments && sourceFragment != nullptr && madeFragment != nullptr)
    maker.attachPrecursorSelections(copy, *sourceFragment, *madeFragment);
  return true;
}

// The gathered copies of centroided spectra go to the store once their files are durable; a failed
// insert is logged like a failed save of the slice's batch.
void CentroidingOperation::insertGatheredCopies(CentroidedSpectrumMaker& maker) {
  // The slices share storeContext_, and its queue lets one bulk insert run at a time.
  if (maker.gatheredCopies() == 0 || !makeFilesDurable()) return;
  Expected<std::size_t> inserted = 0;
  if (!storeContext_)
    inserted = unexpected(Error::internal("The centroided copy has no context on the store."));
  else if (Expected<void> ran = storeContext_->performAndWait([&] { inserted = maker.insertGatheredCopies(*storeContext_); });
           !ran)
    inserted = unexpected(ran.error());
  if (!inserted)
    logError(operationsLogCategory,
             fmt::format("Error when saving during spectrum centroiding. Reason: {}", inserted.error().description()));
}

void CentroidingOperation::advanceInfoLine(bool fragments) {
  if (progressManager_ == nullptr) return;
  // The text is read, raised and written back, and two slices doing so at once would lose a batch.
  std::lock_guard lock(infoLineMutex_);
  progressManager_->setInfoText(nextCentroidedInfoText(progressManager_->state().infoText, fragments));
}

// Undoes the run: the file writes stop, and the copy goes from the store with all on it and with
// its data folder; a copy that never reached the store leaves only its folder, which goes too.
void CentroidingOperation::abort() {
  // The writes stop first, since a file written later could turn up in a folder that is being
  // deleted.
  if (dataFiles_) dataFiles_->cancelAndDrain();
  if (progressManager_ != nullptr) {
    progressManager_->setCancellationHandler(nullptr);
    progressManager_->closeWindow();
  }
  std::optional<ManagedObjectID> id;
  {
    std::lock_guard lock(stateMutex_);
    // Taken out as it is read, so centroidedChromatogramID() answers none for an aborted run.
    id = std::exchange(centroidedChromatogramID_, std::nullopt);
  }
  if (id) {
    ManagedObjectContext& context = services_.mainContext();
    ignoreResult(context.performAndWait([&] {
      // What the phases pushed into the main context goes to the store first, so that the batch
      // deletion below finds all of it.
      if (Expected<void> saved = context.save(); !saved) logSaveFailure(saved.error());
      auto* copy = existingObject<Chromatogram>(context, *id);
      if (copy == nullptr) return;
      // Called while the copy is still in the context, before deleteObject(); an error is recorded
      // and the deletion goes on.
      BatchDeletionResult deleted = copy->willBeDeleted(nullptr);
      if (!deleted.succeeded()) addError(*deleted.error);
      mustSucceed(context.deleteObject(copy));
      if (Expected<void> saved = context.save(); !saved) addError(saved.error());
    }),
                 "the main context refuses a block only when no thread runs the main queue");
    return;
  }
  // No folder means that setUp() failed before it made one.
  if (createdDataFolder_.empty()) return;
  DataLibrary* library = services_.dataLibrary();
  if (library == nullptr) return;
  if (Expected<std::filesystem::path> folder = library->URLForRelativePath(createdDataFolder_)) {
    // With an error code given, a failed removal is not thrown; a folder that cannot be removed
    // simply stays.
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
  }
}

}  // namespace tessivane
