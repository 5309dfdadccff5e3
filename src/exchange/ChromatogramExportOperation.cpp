// ChromatogramExportOperation - the body of a whole-run ruvXML file, written by parallel slices.
#include "exchange/ChromatogramExportOperation.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ImportObjectContext.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "exchange/RuvXMLElementWriter.h"
#include "exchange/RuvXMLExportStream.h"
#include "exchange/RuvXMLOutput.h"
#include "exchange/SpectrumBatchFetch.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

// Fetches object IDs rather than objects, so that a run of many spectra is not loaded at once. The
// run's ID takes the place of %@ in the format.
Expected<std::vector<ManagedObjectID>> fetchRunSpectrumIDs(ManagedObjectContext& context, std::string_view entity,
                                                           std::string_view format, const ManagedObjectID& run) {
  Expected<Predicate> predicate = Predicate::withFormat(format, {run});
  if (!predicate) return unexpected(predicate.error());
  // Without subentities each fetch returns objects of exactly its own entity, so the two lists of
  // a run share no spectrum and nothing is exported twice.
  FetchRequest request{.entityName = std::string(entity), .includesSubentities = false};
  request.predicate = std::move(*predicate);
  return context.executeFetchRequestForObjectIDs(request);
}

// A context that reads the store itself: the export reads saved spectra only, and a context under
// the main context would fire every fault through the main thread, one object at a time. Without a
// store of its own (no container) the program's main context stands above it.
std::unique_ptr<ManagedObjectContext> makeExportReadingContext(const ProcessServices& services) {
  std::shared_ptr<PersistentStoreCoordinator> coordinator = services.delegate().persistentStoreCoordinator();
  // The result can be null on this path, so main and exportSlice test the context before they use
  // it.
  if (coordinator == nullptr) return makeObjectContext(services.mainContext());
  auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  context->setPersistentStoreCoordinator(std::move(coordinator));
  return context;
}

// Division rounded up, so that parts shares cover the whole count: 10 in 4 parts gives (10 + 3) /
// 4 = 3, and the last share holds the remaining 1. A count of 0 gives 0; parts must be at least 1.
std::size_t exportShareSize(std::size_t count, std::size_t parts) { return (count + parts - 1) / parts; }

// The spectra of batch that still exist, in the store's order (by primary key), in which a batch's
// elements follow one another in the file.
Expected<std::vector<Spectrum*>> fetchBatchInStoreOrder(ManagedObjectContext& context,
                                                        std::span<const ManagedObjectID> batch) {
  // IDs whose spectra are gone have no entry in the map, so the result can be shorter than the
  // batch. The caller compares the two sizes to report them.
  Expected<std::unordered_map<ManagedObjectID, Spectrum*>> objects = fetchSpectraWithValues(context, batch);
  if (!objects) return unexpected(objects.error());
  std::vector<Spectrum*> spectra;
  spectra.reserve(objects->size());
  for (const auto& [id, spectrum] : *objects) spectra.push_back(spectrum);
  // The map has no useful order of its own; sorting by key makes the order within a batch
  // repeatable.
  std::sort(spectra.begin(), spectra.end(), [](const Spectrum* a, const Spectrum* b) {
    return a->objectID().primaryKey() < b->objectID().primaryKey();
  });
  return spectra;
}

// "1200 spectra and 300 fragment spectra exported", "300 fragment spectra exported".
std::string exportProgressInfoText(std::int64_t spectra, std::int64_t fragmentSpectra) {
  // The fragment count is named alone when there are no spectra, even if it is 0 too. 1200 and 0
  // give "1200 spectra exported".
  std::string text = spectra < 1 ? fmt::format("{} fragment spectra", fragmentSpectra) : fmt::format("{} spectra", spectra);
  if (spectra >= 1 && fragmentSpectra > 0) text += fmt::format(" and {} fragment spectra", fragmentSpectra);
  return text + " exported";
}

}  // namespace

// Despite its name, mainObjectContext_ is a reading context made for this export, not the
// program's main context. It is built from the member services_, which therefore has to be
// initialised before it.
ChromatogramExportOperation::ChromatogramExportOperation(const ProcessServices& services,
                                                         ManagedObjectID chromatogramID,
                                                         std::shared_ptr<RuvXMLExportStream> streamToDisk)
    : services_(services),
      chromatogramID_(std::move(chromatogramID)),
      streamToDisk_(std::move(streamToDisk)),
      progressManager_(makeProgressWindowManagerOnMainThread(services)),
      mainObjectContext_(makeExportReadingContext(services_)) {
  slices_.setQueue(&services_.defaultQueue());
}

ChromatogramExportOperation::~ChromatogramExportOperation() = default;

// Deals both kinds out in shares, fragment spectra first in each pass, so that neighbouring
// stretches of the list hold a similar mix and the slices get similar work. With 4 spectra, 6
// fragment spectra and 2 threads the shares are 2 and 3: f0 f1 f2 s0 s1 f3 f4 f5 s2 s3.
std::vector<ManagedObjectID> ChromatogramExportOperation::exportOrder(std::span<const ManagedObjectID> spectra,
                                                                      std::span<const ManagedObjectID> fragmentSpectra,
                                                                      std::int64_t threads) {
  if (spectra.empty()) return {fragmentSpectra.begin(), fragmentSpectra.end()};
  // At least one part, as the share size is a division by this number.
  const auto parts = static_cast<std::size_t>(std::max<std::int64_t>(threads, 1));
  const std::size_t fPer = exportShareSize(fragmentSpectra.size(), parts);
  const std::size_t sPer = exportShareSize(spectra.size(), parts);
  std::vector<ManagedObjectID> ids;
  ids.reserve(spectra.size() + fragmentSpectra.size());
  std::size_t fragmentsTaken = 0;
  for (std::size_t pass = 0;; ++pass) {
    const std::size_t fragmentEnd = std::min((pass + 1) * fPer, fragmentSpectra.size());
    for (; fragmentsTaken < fragmentEnd; ++fragmentsTaken) ids.push_back(fragmentSpectra[fragmentsTaken]);
    const std::size_t spectrumEnd = std::min((pass + 1) * sPer, spectra.size());
    for (std::size_t i = pass * sPer; i < spectrumEnd; ++i) ids.push_back(spectra[i]);
    // Ends the otherwise endless loop. There is at least one spectrum here, so the share is 1 or
    // more and each pass moves forward.
    if (spectrumEnd == spectra.size()) break;
  }
  // Rounding can use up the spectra in fewer passes than there are parts. With 2 spectra, 8
  // fragment spectra and 4 threads, two passes take 2 fragment spectra each, and the other 4 are
  // added here.
  for (; fragmentsTaken < fragmentSpectra.size(); ++fragmentsTaken) ids.push_back(fragmentSpectra[fragmentsTaken]);
  return ids;
}

// Reached from the progress window, from main when a slice cannot be queued, and from a slice
// whose write failed. The slices have to be cancelled as well, since main waits for them.
void ChromatogramExportOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager_.get(), slices_);
  Operation::cancel();
}

std::string ChromatogramExportOperation::chromatogramName() const {
  // Returns a copy made under the lock, as slices on other threads read the name too.
  std::lock_guard lock(progressMutex_);
  return chromatogramName_;
}

std::int64_t ChromatogramExportOperation::numberOfThreads() const {
  // A set number of 0 or less counts as 1. Without a set number the services decide.
  if (threads_) return std::max<std::int64_t>(*threads_, 1);
  return services_.threadCount();
}

Error ChromatogramExportOperation::exportError(std::int64_t code, std::string message,
                                               const std::optional<Error>& reason) const {
  // A reason is wrapped into the new error so that its cause is not lost; otherwise the error
  // stands alone.
  if (reason) return customErrorWithDomainCodeErrorMessage(*reason, std::string(tessivaneErrorDomain), code, std::move(message));
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

std::vector<ManagedObjectID> ChromatogramExportOperation::collectExportIDs(ManagedObjectContext& context) {
  // This name stays in the messages when the run cannot be read. The fetches go ahead all the
  // same, because they need only the run's ID.
  std::string name = "Chromatogram";
  if (Expected<ManagedObject*> found = context.existingObjectWithID(chromatogramID_); found)
    if (auto* chromatogram = dynamic_cast<Chromatogram*>(*found)) {
      name = chromatogram->name();
      // Read once here and handed to each slice by holdRunModels. It must be set before the slices
      // start, because they read it without a lock.
      runModels_ = RunModels{chromatogram->spectrumModel(), chromatogram->fragmentSpectrumModel()};
      mustSucceed(context.refreshObject(chromatogram));  // its map is not needed again
    }
  {
    std::lock_guard lock(progressMutex_);
    chromatogramName_ = name;
  }
  Expected<std::vector<ManagedObjectID>> spectra =
      fetchRunSpectrumIDs(context, Spectrum::entityName, "chromatogramNative == %@", chromatogramID_);
  // Skipped when the first fetch failed, with that error passed on. The single test below then
  // covers both fetches, and both lists are known to be present at the end.
  Expected<std::vector<ManagedObjectID>> fragments =
      spectra ? fetchRunSpectrumIDs(context, FragmentSpectrum::entityName, "precursorChromatogram == %@", chromatogramID_)
              : unexpected(spectra.error());
  if (!fragments) {
    addError(exportError(spectraNotRetrievedErrorCode,
                         fmt::format("The spectra of the chromatogram {} could not be retrieved.", name), fragments.error()));
    return {};
  }
  return exportOrder(*spectra, *fragments, numberOfThreads());
}

// Collects the IDs, splits them into slices on the queue and waits for them all. The slices write
// to the stream themselves, so nothing is gathered here afterwards.
void ChromatogramExportOperation::main() {
  if (mainObjectContext_ == nullptr) {
    addError(exportError(spectraNotRetrievedErrorCode, "The spectra of the chromatogram could not be retrieved.",
                         Error::internal("The export needs the program's store.")));
    return;
  }
  std::vector<ManagedObjectID> ids;
  if (Expected<void> ran = mainObjectContext_->performAndWait([&] { ids = collectExportIDs(*mainObjectContext_); }); !ran)
    addError(ran.error());
  // A failed fetch has already added its error. A run without spectra also ends here, without an
  // error and without showing a window.
  if (ids.empty()) return;

  // The handler holds a weak pointer, because this operation owns the progress manager: a shared
  // one would keep both alive in a cycle. After the operation is gone the handler does nothing.
  progressManager_->setCancellationHandler([operation = weak_from_this()] {
    if (std::shared_ptr<Operation> running = operation.lock()) running->cancel();
  });
  progressManager_->setMessageText(fmt::format("Exporting chromatogram \"{}\"", chromatogramName()));
  // One step for each ID. The slices advance the bar by the number of spectra they have written.
  progressManager_->setMaximumIndicatorValue(static_cast<double>(ids.size()));
  progressManager_->showWindow();

  std::vector<std::shared_ptr<Operation>> started;
  for (const WorkSlice& slice : workSlices(ids.size(), minimumIDsPerSlice, static_cast<std::size_t>(numberOfThreads()))) {
    const std::span<const ManagedObjectID> sliceIDs = std::span<const ManagedObjectID>(ids).subspan(slice.first, slice.count);
    // The slice captures this operation and a view into ids, not a copy, so both must stay alive
    // until the wait below is over.
    auto operation = std::make_shared<BlockOperation>([this, sliceIDs] { exportSlice(sliceIDs); });
    if (Expected<void> added = slices_.add(operation); !added) {
      addError(added.error());
      // Stops the slices already queued. The loop ends, but the wait below still takes place for
      // those that were started.
      cancel();
      break;
    }
    started.push_back(std::move(operation));
  }
  // Cannot be left out even after a cancel, since running slices still use ids and this operation.
  ignoreResult(slices_.waitFor(started), "no deadline: every slice ends after its current batch");
  progressManager_->closeWindow();
}

void ChromatogramExportOperation::exportSlice(std::span<const ManagedObjectID> ids) {
  // A context for each slice lets the slices read at the same time instead of queueing on one
  // context.
  std::unique_ptr<ManagedObjectContext> context = makeExportReadingContext(services_);
  if (context == nullptr) return;
  ManagedObjectContext& sliceContext = *context;
  // Room for a piece and the element that ends it, made once: a buffer that grew by doubling would
  // hold up to twice a piece in every slice at once.
  std::string bytes;
  bytes.reserve(batchBytesPerWrite + batchBytesPerWrite / 8);
  for (std::size_t cursor = 0; cursor < ids.size() && !isCancelled();) {
    const std::span<const ManagedObjectID> batch = ids.subspan(cursor, std::min(idsPerBatch, ids.size() - cursor));
    // Moved on before the work is done, so a batch that fails is reported and passed over, not
    // tried again. The last batch may be shorter than the others.
    cursor += batch.size();
    bytes.clear();
    Expected<void> ran = sliceContext.performAndWait([&] {
      appendBatchText(batch, sliceContext, bytes);
      // Drops the objects of the batch once their text is made, so memory does not grow with the
      // run. The run object goes too, which is why its models are handed over again for every
      // batch.
      sliceContext.reset();
    });
    if (!ran) addError(ran.error());
    // Writes what is left after the pieces that appendBatchText has already written. Nothing
    // happens when the buffer is empty.
    writeBatch(bytes);
  }
}

void ChromatogramExportOperation::holdRunModels(ManagedObjectContext& sliceContext) const {
  if (!runModels_) return;  // the run could not be read: each slice reads its models itself
  if (auto* run = dynamic_cast<Chromatogram*>(sliceContext.objectWithID(chromatogramID_)))
    run->holdSavedModels(runModels_->spectra, runModels_->fragmentSpectra);
}

// Turns one batch into elements in text, writing a piece out whenever enough has gathered. It must
// run inside performAndWait of the slice's context, as it uses that context's objects directly.
void ChromatogramExportOperation::appendBatchText(std::span<const ManagedObjectID> batch,
                                                  ManagedObjectContext& sliceContext, std::string& text) {
  const std::string name = chromatogramName();
  holdRunModels(sliceContext);
  Expected<std::vector<Spectrum*>> fetched = fetchBatchInStoreOrder(sliceContext, batch);
  if (!fetched) {
    addError(exportError(spectraNotRetrievedErrorCode,
                         fmt::format("{} spectra of the chromatogram {} could not be retrieved.", batch.size(), name),
                         fetched.error()));
    return;
  }
  // Deleted spectra are reported as an error, but the ones that were found are still written.
  if (fetched->size() < batch.size())
    addError(exportError(spectraNotRetrievedErrorCode,
                         fmt::format("{} of {} spectra of the chromatogram {} could not be retrieved; they were deleted "
                                     "during the export.",
                                     batch.size() - fetched->size(), batch.size(), name),
                         std::nullopt));

  // The elements follow one another in text, each serialised on its own (they all lie at the top
  // level); the writer hands its text on in small pieces, so that the batch's text grows only in
  // the slice's buffer rather than in a new string for every batch.
  RuvXMLOutput output([&text](std::string_view piece) -> Expected<void> {
    text += piece;
    return {};
  });
  BatchCounts counts;
  for (Spectrum* spectrum : *fetched) {
    // The points are decoded first, so that a file that cannot be read is known before the
    // element is written; the element takes them from the spectrum's cache.
    const std::uint64_t readErrors = sliceContext.readErrorCount();
    ignoreResult(spectrum->dataArray(), "decoded for its read error; the element takes the points from the cache");
    if (std::optional<Error> unreadable = sliceContext.readErrorSince(readErrors)) {
      addError(exportError(spectraNotRetrievedErrorCode,
                           fmt::format("The spectrum \"{}\" of the chromatogram {} could not be written.",
                                       spectrum->descriptiveName(), name),
                           unreadable));
      // The spectrum gets no element and is not counted, so the totals match what the file holds.
      // The rest of the batch goes on.
      continue;
    }
    writeAsXML(*spectrum, output);
    // Its element holds the points now: a batch keeps one spectrum's decoded points, not 300.
    spectrum->caches().dataArray = std::vector<XYPoint>();
    if (text.size() >= batchBytesPerWrite) {  // whole elements only: the writer hands on at their ends
      writeBatch(text);
      // Needed after each write: exportSlice writes whatever remains in the buffer, and these
      // elements would otherwise appear twice.
      text.clear();
    }
    if (dynamic_cast<FragmentSpectrum*>(spectrum) != nullptr) ++counts.fragmentSpectra;
    else ++counts.spectra;
    if ((counts.spectra + counts.fragmentSpectra) % spectraPerProgressReport == 0) {
      reportExportProgress(counts);
      // The report has added these counts to the totals, so keeping them would count them again.
      // With a report every 100 spectra, a batch of 250 would report twice and leave 50 for
      // addToTotals.
      counts = {};
      // Elements finished before the cancel stay in text, and exportSlice still hands them to
      // writeBatch.
      if (isCancelled()) break;
    }
  }
  addToTotals(counts);
  mustSucceed(output.finish());  // the sink above does not fail
}

void ChromatogramExportOperation::reportExportProgress(BatchCounts counts) {
  // One lock covers the totals and the window, so that two slices cannot show their info texts in
  // the wrong order and make the numbers run backwards.
  std::lock_guard lock(progressMutex_);
  progressManager_->incrementProgressbarBy(static_cast<double>(counts.spectra + counts.fragmentSpectra));
  const std::int64_t fragments = numberOfExportedFragmentSpectra_ += counts.fragmentSpectra;
  const std::int64_t spectra = numberOfExportedSpectra_ += counts.spectra;
  progressManager_->setInfoText(exportProgressInfoText(spectra, fragments));
}

// Adds the rest of a batch that did not fill a whole report. The bar moves, but the info text
// waits for the next report.
void ChromatogramExportOperation::addToTotals(BatchCounts counts) {
  if (counts.spectra + counts.fragmentSpectra == 0) return;
  std::lock_guard lock(progressMutex_);
  progressManager_->incrementProgressbarBy(static_cast<double>(counts.spectra + counts.fragmentSpectra));
  numberOfExportedFragmentSpectra_ += counts.fragmentSpectra;
  numberOfExportedSpectra_ += counts.spectra;
}

// Called by several slices at once. Each call passes whole elements, so pieces of different slices
// can follow one another in any order in the file.
void ChromatogramExportOperation::writeBatch(const std::string& bytes) {
  if (bytes.empty()) return;
  Expected<void> written = streamToDisk_->write(bytes);
  // exchange returns the previous value, so the first failed write goes on to report and cancel,
  // while failures in other slices return quietly. A successful write does not touch the flag.
  if (written || writeFailed_.exchange(true)) return;
  addError(exportError(fileNotWrittenErrorCode,
                       "Error when exporting a chromatogram as Tessivane XML. The xml file could not be written.",
                       written.error()));
  // Further output would be lost as well, so all slices are stopped; each notices at its next
  // check of isCancelled.
  cancel();
}

}  // namespace tessivane
