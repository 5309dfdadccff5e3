// ChromatogramMzMLExport - the streamed indexed mzML export of a run.
#include "exchange/ChromatogramMzMLExport.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/Sha1Digest.h"
#include "platform/io/SerialFileWriter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/InOrderHandOff.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/xml/XMLWriter.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/SpectrumMzMLElement.h"
#include "exchange/ChromatogramMzMLDocument.h"
#include "exchange/ExportFileOpening.h"
#include "exchange/SpectrumBatchFetch.h"

namespace tessivane {
namespace {

constexpr std::string_view exportBeganReason = "Export of chromatogram.";
constexpr std::string_view exportFinishedReason = "Export of chromatogram finished.";
constexpr std::int64_t mzMLProgressStep = 30;
constexpr std::size_t maximumMzMLWorkers = 8;
constexpr std::size_t mzMLBatchesAheadPerWorker = 2;
constexpr std::size_t mzMLMS1ShareOfBatch = 5;  // a batch holds at most batchSize / 5 MS1 spectra
// A worker empties its context after this many batches; in between it keeps the run loaded.
constexpr std::size_t mzMLBatchesPerContextReset = 20;

// One spectrum of the list to write, in list order.
struct MzMLPlannedSpectrum {
  ManagedObjectID objectID;
  double startX2 = 0;
  bool isFragment = false;
  bool skipped = false;                   // an identified fragment spectrum left out
  std::int64_t spectrumNumber = 0;        // the N of "scan=N"; 0 for a skipped one
  std::int64_t precursorSpectrumRef = 0;  // the N of the precursors' spectrumRef; 0: none
};

struct MzMLExportPlan {
  std::vector<MzMLPlannedSpectrum> spectra;
  std::int64_t elementCount = 0;
  MzMLRunDescription run;
};

// The text of one batch of spectrum elements, with each element's offset within it.
struct MzMLBatchText {
  std::string bytes;
  std::vector<MzMLIndexEntry> index;
  std::int64_t ms1Count = 0;
  std::int64_t fragmentCount = 0;
};

// The storage of batch texts once written, for the next batches: the workers build their texts in
// it rather than in fresh strings, so that the export holds the texts in flight and no more, and
// its threads do not each grow a heap of freed text.
struct MzMLTextStorage {
  std::mutex mutex;
  std::vector<std::string> spare;
  std::size_t kept = 0;  // spare strings kept at most; more are freed

  std::string take() {
    std::lock_guard lock(mutex);
    if (spare.empty()) return {};
    std::string storage = std::move(spare.back());
    spare.pop_back();
    return storage;
  }

  // Storage much larger than the text it held (grown for an unusually long batch) is freed rather
  // than lent on, so that outsized strings do not circulate.
  void give(std::string&& storage) {
    if (storage.capacity() > 4 * storage.size()) return;
    std::lock_guard lock(mutex);
    if (spare.size() < kept) spare.push_back(std::move(storage));
  }
};

// The state of one export, shared by the preparation, the workers and the finishing step. The
// workers build batches side by side; the file, its byte count, index and counts are touched only
// by the batches' consumer (one at a time, in order), and before and after the workers run.
struct MzMLExportState {
  explicit MzMLExportState(ProcessServices services) : services(std::move(services)) {}

  ProcessServices services;
  std::filesystem::path file;
  ProgressUpdater progressUpdater;
  MzMLExportCompletion completion;
  MzMLExportOptions options;
  ManagedObjectContext* parentContext = nullptr;
  // Set when the parent context holds nothing unsaved: the workers then read the store directly,
  // so that their reads do not all wait in turn for the main thread.
  std::shared_ptr<PersistentStoreCoordinator> workerStore;
  MzMLExportPlan plan;
  std::vector<std::size_t> batchStarts;  // of each batch in plan.spectra, then the list's end
  MzMLFixedTexts fixedTexts;
  std::shared_ptr<Sha1Digest> digest = std::make_shared<Sha1Digest>();
  std::shared_ptr<MzMLTextStorage> textStorage = std::make_shared<MzMLTextStorage>();
  std::unique_ptr<SerialFileWriter> writer;
  std::int64_t byteCounter = 0;
  std::vector<MzMLIndexEntry> index;
  std::int64_t ms1Count = 0;
  std::int64_t fragmentCount = 0;
  std::unique_ptr<InOrderHandOff<MzMLBatchText>> batches;
  std::mutex workerMutex;  // the first worker error, and the progress updater's calls
  std::optional<Error> workerError;
  std::atomic<bool> anyFragmentBuilt{false};
  bool terminationDisabled = false;
  std::atomic<bool> completed{false};

  void failWorker(Error error) {
    {
      std::lock_guard lock(workerMutex);
      if (!workerError) workerError = std::move(error);
    }
    batches->stop();
  }

  void reportProgress(const ProgressUpdaterValues& values) {
    if (!progressUpdater) return;
    std::lock_guard lock(workerMutex);
    progressUpdater(values);
  }

  void complete(bool success, std::optional<Error> error, std::int64_t spectra, std::int64_t fragments) {
    if (completed.exchange(true)) return;
    if (terminationDisabled) {
      services.delegate().enableSuddenAndAutomaticTermination(exportBeganReason, exportFinishedReason);
    }
    if (completion) completion(success, std::move(error), spectra, fragments);
  }
};

Error mzMLExportError(std::int64_t code, std::string message, const std::optional<Error>& reason = std::nullopt) {
  if (reason) return customErrorWithDomainCodeErrorMessage(*reason, std::string(tessivaneErrorDomain), code, std::move(message));
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

Error mzMLWriteFailure(const std::filesystem::path& file, const Error& reason) {
  return mzMLExportError(
      MzMLExportErrors::fileNotWrittenCode,
      fmt::format("The mzML file could not be written because writing the output file \"{}\" failed.",
                  file.filename().string()),
      reason);
}

double fetchedNumber(const FetchedDictionary& row, std::string_view key) {
  const FetchedValue* value = row.value(key);
  const PropertyValue* property = value == nullptr ? nullptr : std::get_if<PropertyValue>(value);
  if (property == nullptr) return 0.0;
  if (const double* number = std::get_if<double>(property)) return *number;
  return 0.0;
}

Expected<std::vector<FetchedDictionary>> fetchSpectrumRows(ManagedObjectContext& context, std::string_view entity,
                                                           std::string_view format, const ManagedObjectID& run,
                                                           bool includesSubentities) {
  Expected<Predicate> predicate = Predicate::withFormat(format, {run});
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request{.entityName = std::string(entity), .includesSubentities = includesSubentities};
  request.predicate = std::move(*predicate);
  request.sortDescriptors = {SortDescriptor{"startX2"}};
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = {PropertyToFetch::evaluatedObjectID("objectID"), PropertyToFetch::property("startX2"),
                               PropertyToFetch::property("ySum")};
  return context.executeFetchRequestForDictionaries(request);
}

// The spectra of the run in list order with their numbers, and the total ion current; read from the
// store first, so that the spectrum list's count is the number of elements that will be written.
Expected<MzMLExportPlan> planMzMLExport(Chromatogram& chromatogram, bool onlyUnassigned) {
  ManagedObjectContext& context = *chromatogram.managedObjectContext();
  const ManagedObjectID run = chromatogram.objectID();
  Expected<std::vector<FetchedDictionary>> ms1Rows =
      fetchSpectrumRows(context, Spectrum::entityName, "chromatogramNative == %@", run, false);
  if (!ms1Rows) return unexpected(ms1Rows.error());
  Expected<std::vector<FetchedDictionary>> fragmentRows =
      fetchSpectrumRows(context, FragmentSpectrum::entityName, "precursorChromatogram == %@", run, true);
  if (!fragmentRows) return unexpected(fragmentRows.error());
  std::vector<ManagedObjectID> identified;
  if (onlyUnassigned) {
    Expected<Predicate> predicate =
        Predicate::withFormat("precursorChromatogram == %@ AND peptideIDs.@count > 0", {run});
    if (!predicate) return unexpected(predicate.error());
    FetchRequest request{.entityName = std::string(FragmentSpectrum::entityName)};
    request.predicate = std::move(*predicate);
    Expected<std::vector<ManagedObjectID>> ids = context.executeFetchRequestForObjectIDs(request);
    if (!ids) return unexpected(ids.error());
    identified = std::move(*ids);
    std::sort(identified.begin(), identified.end());
  }

  MzMLExportPlan plan;
  plan.run.chromatogramName = chromatogram.chromatogramName();
  for (const auto* rows : {&*ms1Rows, &*fragmentRows}) {
    const bool isFragment = rows == &*fragmentRows;
    for (const FetchedDictionary& row : *rows) {
      const ManagedObjectID* id = row.objectID("objectID");
      if (id == nullptr) continue;
      MzMLPlannedSpectrum planned{*id, fetchedNumber(row, "startX2"), isFragment};
      planned.skipped = isFragment && std::binary_search(identified.begin(), identified.end(), *id);
      plan.spectra.push_back(planned);
      if (!isFragment) {
        plan.run.ticTimes.push_back(planned.startX2);
        plan.run.ticIntensities.push_back(fetchedNumber(row, "ySum"));
      }
    }
  }
  // Stable: an MS1 spectrum stays before a fragment spectrum of the same start time.
  std::stable_sort(plan.spectra.begin(), plan.spectra.end(),
                   [](const MzMLPlannedSpectrum& a, const MzMLPlannedSpectrum& b) { return a.startX2 < b.startX2; });
  std::int64_t lastMS1Number = 0;
  for (MzMLPlannedSpectrum& planned : plan.spectra) {
    if (planned.skipped) continue;
    planned.spectrumNumber = ++plan.elementCount;
    if (planned.isFragment) planned.precursorSpectrumRef = lastMS1Number;
    else lastMS1Number = planned.spectrumNumber;
  }
  return plan;
}

std::string fileURIOfFolder(const std::filesystem::path& folder) {
  std::string uri = "file://";
  for (unsigned char c : folder.lexically_normal().string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) uri.push_back(static_cast<char>(c));
    else uri += fmt::format("%{:02X}", c);
  }
  if (uri.back() != '/') uri.push_back('/');
  return uri;
}

std::string storeFolderURI(const ProcessServices& services) {
  const std::filesystem::path store = services.delegate().URLForStore();
  if (store.empty() || !store.has_parent_path()) return "file:///";
  return fileURIOfFolder(store.parent_path());
}

// The file of the export beside its destination (error 27 when it cannot be made); a folder at the
// destination cannot be replaced (error 26).
Expected<AtomicFileWriter> createMzMLFile(const std::filesystem::path& file) {
  std::expected<AtomicFileWriter, ExportFileFailure> opened = openExportFile(file);
  if (opened) return std::move(*opened);
  if (opened.error().kind == ExportFileFailure::Kind::folderInTheWay)
    return unexpected(mzMLExportError(
        MzMLExportErrors::fileNotRemovedCode,
        fmt::format("The mzML file could not be written because the file \"{}\" exists already and could not be removed.",
                    file.filename().string())));
  return unexpected(mzMLExportError(
      MzMLExportErrors::fileNotWrittenCode,
      fmt::format("The mzML file could not be written because the output file \"{}\" could not be created.",
                  file.filename().string()),
      opened.error().error));
}

// Hands text to the writer, counting its bytes.
void writeMzMLText(MzMLExportState& state, std::string text) {
  state.byteCounter += static_cast<std::int64_t>(text.size());
  ignoreResult(state.writer->write(std::move(text)),
               "a failed write is kept by the writer and answered when finishing");
}

// A worker's progress bookkeeping: an update after every 30 spectra it handled.
struct MzMLProgressCounts {
  std::int64_t handled = 0;
  std::int64_t ms1 = 0;
  std::int64_t fragments = 0;

  void report(MzMLExportState& state) {
    ProgressUpdaterValues values;
    values.incrementBy = static_cast<double>(handled);
    values.incrementCounter1By = ms1;
    if (state.anyFragmentBuilt.load()) {
      values.incrementCounter2By = fragments;
      values.info = "%li spectra, %li fragment spectra exported";
    } else {
      values.info = "%li spectra exported";
    }
    state.reportProgress(values);
    *this = MzMLProgressCounts{};
  }
};

// The batch's spectra that are written, loaded in a few statements (SpectrumBatchFetch.h).
Expected<std::unordered_map<ManagedObjectID, Spectrum*>> fetchBatchSpectra(ManagedObjectContext& context,
                                                                           std::span<const MzMLPlannedSpectrum> batch) {
  std::vector<ManagedObjectID> ids;
  for (const MzMLPlannedSpectrum& planned : batch)
    if (!planned.skipped) ids.push_back(planned.objectID);
  return fetchSpectraWithValues(context, ids);
}

// Turns a built spectrum and its selections back into faults, so that its values go at once; the
// run stays loaded: faulting it again for every batch would decode its models and maps each time.
void releaseBuiltSpectrum(ManagedObjectContext& context, Spectrum& spectrum) {
  if (const auto* fragment = dynamic_cast<const FragmentSpectrum*>(&spectrum))
    for (PrecursorSelection* selection : fragment->precursorSelections()) mustSucceed(context.refreshObject(selection));
  mustSucceed(context.refreshObject(&spectrum));
}

// The element of one planned spectrum.
XMLElement mzMLSpectrumElement(MzMLExportState& state, const Spectrum& spectrum, const MzMLPlannedSpectrum& planned,
                               MzMLBatchText& text, MzMLProgressCounts& progress) {
  const XMLAttributeList attributes{{"index", fmt::format("{}", planned.spectrumNumber - 1)},
                                    {"id", fmt::format("scan={}", planned.spectrumNumber)}};
  if (const auto* fragment = dynamic_cast<const FragmentSpectrum*>(&spectrum)) {
    XMLAttributeList precursorAttributes;
    if (planned.precursorSpectrumRef > 0)
      precursorAttributes.push_back({"spectrumRef", fmt::format("scan={}", planned.precursorSpectrumRef)});
    ++text.fragmentCount;
    ++progress.fragments;
    state.anyFragmentBuilt.store(true);
    return fragment->mzMLElementWithAttributesPrecursorAttributes(attributes, precursorAttributes);
  }
  ++text.ms1Count;
  ++progress.ms1;
  return spectrumMzMLElementWithAttributes(spectrum, attributes);
}

// Builds the elements of one batch (on the context's queue) into text, each element's offset
// counted from the start of the batch's text; the text goes into the storage of a written batch.
Expected<MzMLBatchText> buildMzMLBatch(MzMLExportState& state, ManagedObjectContext& context,
                                       std::span<const MzMLPlannedSpectrum> batch, MzMLProgressCounts& progress) {
  Expected<std::unordered_map<ManagedObjectID, Spectrum*>> objects = fetchBatchSpectra(context, batch);
  if (!objects) return unexpected(objects.error());

  static const std::string prefix = "\n" + std::string(ChromatogramMzMLDocument::spectrumListDepth, '\t');
  XMLWriter writer(ChromatogramMzMLDocument::format(ChromatogramMzMLDocument::spectrumListDepth));
  writer.reuseStorage(state.textStorage->take());
  MzMLBatchText text;
  for (const MzMLPlannedSpectrum& planned : batch) {
    ++progress.handled;
    if (!planned.skipped) {
      auto found = objects->find(planned.objectID);
      if (found == objects->end())
        return unexpected(mzMLExportError(
            MzMLExportErrors::fileNotWrittenCode,
            "The mzML file could not be written because spectra of the chromatogram were deleted during the export."));
      const XMLElement element = mzMLSpectrumElement(state, *found->second, planned, text, progress);
      releaseBuiltSpectrum(context, *found->second);
      text.index.push_back(
          MzMLIndexEntry{planned.spectrumNumber, static_cast<std::int64_t>(writer.text().size() + prefix.size())});
      writer.writeRaw(prefix);
      writer.writeElement(element);
    }
    if (progress.handled == mzMLProgressStep) progress.report(state);
  }
  text.bytes = writer.takeText();
  return text;
}

// The consumer of the batches, in list order: their text goes to the file and their offsets to
// the index.
void writeMzMLBatch(MzMLExportState& state, MzMLBatchText&& batch) {
  for (MzMLIndexEntry entry : batch.index) {
    entry.offset += state.byteCounter;
    state.index.push_back(entry);
  }
  state.ms1Count += batch.ms1Count;
  state.fragmentCount += batch.fragmentCount;
  writeMzMLText(state, std::move(batch.bytes));
}

std::span<const MzMLPlannedSpectrum> plannedBatch(const MzMLExportState& state, std::size_t batchIndex) {
  const std::size_t start = state.batchStarts[batchIndex];
  return std::span<const MzMLPlannedSpectrum>(state.plan.spectra).subspan(start, state.batchStarts[batchIndex + 1] - start);
}

// Where each batch starts in the list, and the end of the list last: batchSize spectra a batch, of
// which a fifth at most MS1 spectra. An MS1 scan holds many times the points of a fragment spectrum,
// so that stretches of MS1 scans alone (before and after the gradient) would make batches of many
// megabytes, held by every worker at once.
std::vector<std::size_t> mzMLBatchStarts(const std::vector<MzMLPlannedSpectrum>& spectra, std::size_t batchSize) {
  const std::size_t ms1PerBatch = std::max<std::size_t>(1, batchSize / mzMLMS1ShareOfBatch);
  std::vector<std::size_t> starts{0};
  std::size_t inBatch = 0;
  std::size_t ms1InBatch = 0;
  for (std::size_t index = 0; index < spectra.size(); ++index) {
    const bool ms1 = !spectra[index].isFragment && !spectra[index].skipped;
    if (inBatch == batchSize || (ms1 && ms1InBatch == ms1PerBatch)) {
      starts.push_back(index);
      inBatch = 0;
      ms1InBatch = 0;
    }
    ++inBatch;
    if (ms1) ++ms1InBatch;
  }
  if (!spectra.empty()) starts.push_back(spectra.size());
  return starts;
}

// One of the workers: takes batches in list order until none is left, each built in the worker's
// own context, which is emptied every few batches.
void runMzMLWorker(MzMLExportState& state) {
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  if (state.workerStore != nullptr) context.setPersistentStoreCoordinator(state.workerStore);
  else context.setParentContext(state.parentContext);
  MzMLProgressCounts progress;
  std::size_t built = 0;
  while (std::optional<std::size_t> batchIndex = state.batches->take()) {
    if (state.writer->hasFailed()) {
      state.batches->stop();  // the failure is read from the writer when finishing
      break;
    }
    Expected<MzMLBatchText> text = unexpected(Error::internal("the batch was not built"));
    Expected<void> ran = context.performAndWait([&] {
      text = buildMzMLBatch(state, context, plannedBatch(state, *batchIndex), progress);
      if (++built % mzMLBatchesPerContextReset == 0) context.reset();
    });
    if (!ran) text = unexpected(ran.error());
    if (!text) {
      state.failWorker(text.error());
      break;
    }
    state.batches->deliver(*batchIndex, std::move(*text));
  }
  if (progress.handled > 0) progress.report(state);
}

std::size_t mzMLWorkerCount(const MzMLExportOptions& options, std::size_t batchCount) {
  std::size_t workers = options.workerCount;
  if (workers == 0) workers = std::min<std::size_t>(maximumMzMLWorkers, std::max(1u, std::thread::hardware_concurrency()));
  return std::max<std::size_t>(1, std::min(workers, batchCount));
}

// Writes the middle, the index list, its offset, the checksum and the tail, and closes the file.
Expected<void> finishMzMLFile(MzMLExportState& state) {
  if (state.workerError) return unexpected(*state.workerError);
  if (Expected<void> drained = state.writer->drain(); !drained) return unexpected(mzMLWriteFailure(state.file, drained.error()));
  if (!state.batches->isComplete()) return unexpected(Error::internal("The spectrum elements were not all written."));

  const std::string middle = "\n" + std::string(ChromatogramMzMLDocument::spectrumListDepth - 1, '\t') + state.fixedTexts.middle;
  const std::size_t chromatogramAt = middle.find("<chromatogram ");
  const std::int64_t chromatogramOffset =
      state.byteCounter + (chromatogramAt == std::string::npos ? 0 : static_cast<std::int64_t>(chromatogramAt));
  writeMzMLText(state, middle);

  const std::int64_t indexListOffset = state.byteCounter + 1;
  writeMzMLText(state, "\t" + ChromatogramMzMLDocument::indexListElement(state.index, chromatogramOffset)
                                  .xmlString(ChromatogramMzMLDocument::format(1)));
  writeMzMLText(state, fmt::format("\n\t<indexListOffset>{}</indexListOffset>\n\t<fileChecksum>", indexListOffset));
  if (Expected<void> drained = state.writer->drain(); !drained) return unexpected(mzMLWriteFailure(state.file, drained.error()));
  writeMzMLText(state, state.digest->hexDigest() + "</fileChecksum>\n" + state.fixedTexts.tail);
  if (Expected<void> closed = state.writer->close(); !closed) return unexpected(mzMLWriteFailure(state.file, closed.error()));
  return {};
}

void abandonMzMLExport(MzMLExportState& state);

void finishMzMLExport(const std::shared_ptr<MzMLExportState>& state) {
  Expected<void> finished = finishMzMLFile(*state);
  if (!finished) {
    state->workerError = finished.error();
    abandonMzMLExport(*state);
    return;
  }
  state->complete(true, std::nullopt, state->ms1Count, state->fragmentCount);
}

// Ends an export that did not finish: the partial file goes, what the destination held stays, and
// the completion reports the failure.
void abandonMzMLExport(MzMLExportState& state) {
  if (state.completed.load()) return;
  state.writer->discard();
  state.complete(false, state.workerError.value_or(Error::cancelled("The mzML export was ended before it finished.")),
                 0, 0);
}

// The workers on the default queue, and the finishing step on the main queue after them all.
void queueMzMLWork(const std::shared_ptr<MzMLExportState>& state, OperationQueue& queue) {
  state->batchStarts = mzMLBatchStarts(state->plan.spectra, std::max<std::size_t>(1, state->options.batchSize));
  const std::size_t batchCount = state->batchStarts.size() - 1;
  const std::size_t workerCount = mzMLWorkerCount(state->options, batchCount);
  state->textStorage->kept = workerCount;
  state->batches = std::make_unique<InOrderHandOff<MzMLBatchText>>(
      batchCount, workerCount * mzMLBatchesAheadPerWorker,
      [raw = state.get()](std::size_t, MzMLBatchText&& batch) { writeMzMLBatch(*raw, std::move(batch)); },
      [](const MzMLBatchText& batch) { return batch.bytes.capacity(); }, state->options.aheadByteCapacity);
  std::vector<std::shared_ptr<BlockOperation>> workers;
  auto finishing = std::make_shared<BlockOperation>([state] { finishMzMLExport(state); });
  // Runs also when the finishing step does not (it was cancelled): the completion still comes, once.
  finishing->setCompletionBlock([state] { abandonMzMLExport(*state); });
  Expected<void> queued;
  for (std::size_t index = 0; index < workerCount && queued; ++index) {
    workers.push_back(std::make_shared<BlockOperation>([state] { runMzMLWorker(*state); }));
    queued = finishing->addDependency(workers.back());
  }
  if (queued) queued = MainQueue::shared().addOperation(finishing);
  if (!queued) {
    state->workerError = queued.error();
    abandonMzMLExport(*state);
    return;
  }
  for (const std::shared_ptr<BlockOperation>& worker : workers) {
    if (Expected<void> added = queue.addOperation(worker); !added) {
      state->failWorker(added.error());
      finishing->cancel();
      return;
    }
  }
}

}  // namespace

void saveAsMZMLToFileOnlyUnassignedFragmentSpectraWithProgressUpdaterAndCompletionBlock(
    const ProcessServices& services, Chromatogram& chromatogram, const std::filesystem::path& file, std::optional<bool> onlyUnassignedFragmentSpectra,
    ProgressUpdater progressUpdater, MzMLExportCompletion completion, MzMLExportOptions options) {
  if (file.empty()) return;
  auto state = std::make_shared<MzMLExportState>(services);
  state->file = file;
  state->progressUpdater = std::move(progressUpdater);
  state->completion = std::move(completion);
  state->options = options;
  state->parentContext = chromatogram.managedObjectContext();
  if (state->parentContext != nullptr && !state->parentContext->hasChanges())
    state->workerStore = state->parentContext->sharedPersistentStoreCoordinator();

  if (state->parentContext == nullptr) {
    state->complete(false, Error::internal("The mzML export needs a run of the program's store."), 0, 0);
    return;
  }
  Expected<MzMLExportPlan> plan = planMzMLExport(chromatogram, onlyUnassignedFragmentSpectra.value_or(false));
  if (!plan) {
    state->complete(false, plan.error(), 0, 0);
    return;
  }
  state->plan = std::move(*plan);
  state->plan.run.sourceFileLocation = storeFolderURI(services);
  state->fixedTexts = ChromatogramMzMLDocument::fixedTexts(state->plan.run, state->plan.elementCount);
  state->index.reserve(static_cast<std::size_t>(state->plan.elementCount));

  Expected<AtomicFileWriter> created = createMzMLFile(file);
  if (!created) {
    state->complete(false, created.error(), 0, 0);
    return;
  }
  state->writer = std::make_unique<SerialFileWriter>(
      std::move(*created), file, options.writerByteCapacity,
      [digest = state->digest](std::string_view written) { digest->update(written); },
      [storage = state->textStorage](std::string&& written) { storage->give(std::move(written)); });
  writeMzMLText(*state, std::move(state->fixedTexts.head));
  if (state->progressUpdater)
    state->progressUpdater(ProgressUpdaterValues{.maximumIndicatorValue = static_cast<double>(state->plan.spectra.size())});

  services.delegate().disableSuddenAndAutomaticTermination(exportBeganReason);
  state->terminationDisabled = true;
  queueMzMLWork(state, services.defaultQueue());
}

}  // namespace tessivane
