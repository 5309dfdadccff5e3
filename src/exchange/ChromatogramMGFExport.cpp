// ChromatogramMGFExport - the MGF peak list of a run's fragment spectra, in parallel slices.
#include "exchange/ChromatogramMGFExport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "exchange/ExportFileOpening.h"
#include "exchange/LogCategory.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ReportSink.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/SerialFileWriter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/spectra/CentroidingWorkObjects.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "exchange/MGFIonBlock.h"

namespace tessivane {
namespace {

// Turns the fragment spectra of one run into a peak list file by way of one state object that the
// start, the slices and the completion share. The start opens the file and lists the spectra as
// object IDs, then queues slices that fetch their part in chunks, centroid where needed and hand
// text to the common writer. Each slice adds its counts to the state when it ends. A finishing
// operation on the main queue depends on all slices; it closes the writer and reports. The list
// must be complete before a slice is queued, since slices read it without a lock.
constexpr std::string_view mgfExportBeganReason = "Export of fragment spectra.";
constexpr std::string_view mgfExportFinishedReason = "Export of fragment spectra finished";
constexpr std::int32_t mgfDesiredNumberOfPoints = 5000;

// What a slice, or the whole export, counted.
struct MGFExportCounts {
  std::int64_t written = 0;
  // Written and left out need not add up to the list: a spectrum whose centroiding failed shows
  // only among the errors, and one without peaks shows nowhere.
  std::int64_t leftOut = 0;
  std::vector<Error> errors;
};

// The state of one export, shared by the start, the slices and the completion.
struct MGFExportState {
  explicit MGFExportState(ProcessServices services) : services(std::move(services)) {}

  ProcessServices services;
  std::filesystem::path file;
  ProgressUpdater progressUpdater;
  MGFExportCompletion completion;
  MGFExportOptions options;
  // Not owned: the run's context has to outlive the export, since each slice makes its own context
  // a child of it.
  ManagedObjectContext* parentContext = nullptr;
  std::optional<ManagedObjectID> chromatogramID;  // set at the start
  std::vector<ManagedObjectID> spectra;  // in list order
  std::unique_ptr<SerialFileWriter> writer;
  // Guards counts alone. The other members are set before the slices are queued, apart from the
  // writer's inner state and the completed flag.
  std::mutex countsMutex;
  MGFExportCounts counts;
  // Set by the first call of completeMGFExport; a later call finds it set and returns at once.
  std::atomic<bool> completed{false};

  void add(MGFExportCounts slice) {
    std::lock_guard lock(countsMutex);
    counts.written += slice.written;
    counts.leftOut += slice.leftOut;
    for (Error& error : slice.errors) counts.errors.push_back(std::move(error));
  }

  void progress(const ProgressUpdaterValues& values) const {
    if (progressUpdater) progressUpdater(values);
  }
};

Error mgfExportError(std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

Error mgfExportError(const Error& reason, std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(reason, std::string(tessivaneErrorDomain), code, std::move(message));
}

// Walks down from row to value to number and answers 0.0 where a step finds nothing or another
// type, so a spectrum without a start time sorts as if it began at 0.
double mgfFetchedNumber(const FetchedDictionary& row, std::string_view key) {
  const FetchedValue* value = row.value(key);
  const PropertyValue* property = value == nullptr ? nullptr : std::get_if<PropertyValue>(value);
  const double* number = property == nullptr ? nullptr : std::get_if<double>(property);
  return number == nullptr ? 0.0 : *number;
}

// The run's fragment spectra in ascending start time, object ID on ties.
Expected<std::vector<ManagedObjectID>> mgfSpectrumList(ManagedObjectContext& context, const ManagedObjectID& run) {
  Expected<Predicate> predicate = Predicate::withFormat("precursorChromatogram == %@", {run});
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request{.entityName = std::string(FragmentSpectrum::entityName)};
  request.predicate = std::move(*predicate);
  // Only IDs and start times are asked for. The IDs are what the slices need to fetch the spectra
  // again in contexts of their own.
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = {PropertyToFetch::evaluatedObjectID("objectID"), PropertyToFetch::property("startX2")};
  Expected<std::vector<FetchedDictionary>> rows = context.executeFetchRequestForDictionaries(request);
  if (!rows) return unexpected(rows.error());
  std::vector<std::pair<double, ManagedObjectID>> listed;
  listed.reserve(rows->size());
  for (const FetchedDictionary& row : *rows)
    if (const ManagedObjectID* id = row.objectID("objectID")) listed.emplace_back(mgfFetchedNumber(row, "startX2"), *id);
  // The pairs compare by start time first and by object ID second, which gives the tie rule
  // without a comparator. The TITLE numbers rest on this order.
  std::sort(listed.begin(), listed.end());
  std::vector<ManagedObjectID> ids;
  ids.reserve(listed.size());
  for (auto& [start, id] : listed) ids.push_back(std::move(id));
  return ids;
}

// The file of the export beside its destination (error 23 when it cannot be made); a folder at the
// destination cannot be written over (error 24).
Expected<AtomicFileWriter> openMGFFile(const std::filesystem::path& file) {
  // Only a folder in the way gives the not-written code; every other failure to open gives the
  // not-created one. Both wrap the underlying error.
  std::expected<AtomicFileWriter, ExportFileFailure> opened = openExportFile(file);
  if (opened) return std::move(*opened);
  if (opened.error().kind == ExportFileFailure::Kind::folderInTheWay)
    return unexpected(mgfExportError(opened.error().error, MGFExportErrors::fileNotWrittenCode,
                                     "The fragment spectrum list could not be written to a file."));
  return unexpected(mgfExportError(
      opened.error().error, MGFExportErrors::fileNotCreatedCode,
      "No file location could be created for the export of a Mascot search compatible fragment spectrum list."));
}

// The scratch of one slice, allocated once and reused for all its spectra.
struct MGFSliceWork {
  CentroidingConditions conditions;
  CentroidingWorkObjects workObjects;
  MGFExportCounts counts;
};

// Appends the ion block of the spectrum at list position, or counts why there is none.
void appendMGFSpectrum(FragmentSpectrum& spectrum, std::size_t position, MGFSliceWork& work, std::string& text) {
  const std::vector<PrecursorSelection*> selections = spectrum.precursorSelections();
  // The ion block has room for one precursor m/z and intensity, so none or several selections
  // count as left out before any centroiding is spent on the spectrum.
  if (selections.size() != 1) {
    ++work.counts.leftOut;
    return;
  }
  // The span below only views points: either the spectrum's own or those made here. This vector is
  // declared outside the branch so that freshly made centroids live until the block has been
  // appended.
  std::vector<XYPoint> centroids;
  std::span<const XYPoint> peaks;
  // A spectrum with the flag unset is treated as profile data and centroided over its whole x
  // range.
  if (spectrum.centroided().value_or(false)) {
    peaks = spectrum.dataArray();
  } else {
    Expected<std::optional<std::vector<XYPoint>>> made = centroidedDataPointsFromXToX(
        spectrum, spectrum.startX().value_or(0.0), spectrum.endX().value_or(0.0), work.conditions, work.workObjects);
    if (!made) {
      Error error = mgfExportError(made.error(), MGFExportErrors::centroidingFailedCode,
                                   "Error when centroiding a fragment spectrum.");
      logError(exchangeLogCategory, error.description());
      work.counts.errors.push_back(std::move(error));
      return;
    }
    // Centroiding can succeed without a result; the vector then stays empty and the spectrum ends
    // at the check for empty peaks, with no error counted.
    if (*made) centroids = std::move(**made);
    peaks = centroids;
  }
  if (peaks.empty()) return;
  const PrecursorSelection& precursor = *selections.front();
  // The number comes from the place in the whole list, not from the blocks written: position 0
  // gives 1, and the spectrum at position 500 gives 501 even if earlier ones were left out.
  MGFIonBlock{.titleNumber = static_cast<std::int64_t>(position) + 1,
              .precursorMz = precursor.mz(),
              .precursorIntensity = precursor.intensity(),
              .timeInMinutes = spectrum.time(),
              .peaks = peaks}
      .appendTo(text);
  ++work.counts.written;
}

// The text of the spectra at list positions [from, to), read with one fetch; on the context's queue.
std::string mgfChunkText(const MGFExportState& state, ManagedObjectContext& context, std::size_t from, std::size_t to,
                         MGFSliceWork& work) {
  const std::vector<ManagedObjectID> ids(state.spectra.begin() + static_cast<std::ptrdiff_t>(from),
                                         state.spectra.begin() + static_cast<std::ptrdiff_t>(to));
  // The fetch asks for no sort order, so the objects are looked up by ID and the loop below
  // follows the list instead.
  std::unordered_map<ManagedObjectID, FragmentSpectrum*> objects;
  Expected<Predicate> predicate =
      Predicate::withFormat("precursorChromatogram == %@ AND SELF IN %@", {*state.chromatogramID, ids});
  // Starts as an error only because a value is needed here; both branches below replace it.
  Expected<ObjectList> found = unexpected(Error::internal("no predicate"));
  if (predicate) {
    FetchRequest request{.entityName = std::string(FragmentSpectrum::entityName)};
    request.predicate = std::move(*predicate);
    found = context.executeFetchRequest(request);
  } else {
    found = unexpected(predicate.error());
  }
  // A failed fetch is one error for the whole chunk. Its spectra are then not counted as left out,
  // because the lookup below counts a missing one only when the fetch succeeded.
  if (!found) {
    work.counts.errors.push_back(found.error());
  } else {
    for (ManagedObject* object : *found)
      if (auto* spectrum = dynamic_cast<FragmentSpectrum*>(object)) objects.emplace(spectrum->objectID(), spectrum);
  }
  std::string text;
  for (std::size_t position = from; position < to; ++position) {
    auto spectrum = objects.find(state.spectra[position]);
    if (spectrum != objects.end()) appendMGFSpectrum(*spectrum->second, position, work, text);
    else if (found) ++work.counts.leftOut;  // deleted meanwhile
    // Advances for every position, written or not, so that the steps of a chunk add up to its
    // size. Slices run in parallel, so the updater can be called from several threads at once.
    state.progress(ProgressUpdaterValues{.incrementBy = 1.0});
  }
  return text;
}

void runMGFSlice(MGFExportState& state, std::size_t from, std::size_t to) {
  MGFSliceWork work;
  // Without this scratch nothing can be centroided, so the slice ends here with one error and none
  // of its spectra are exported; the other slices go on.
  Expected<PeakFittingWorkObjects> fitting = PeakFittingWorkObjects::allocate();
  if (!fitting) {
    work.counts.errors.push_back(fitting.error());
    state.add(std::move(work.counts));
    return;
  }
  work.workObjects.peakFittingWorkObjects = std::move(*fitting);
  work.conditions.intensityThreshold = SpectrumCentroiding::fitIntensityThresholdFromDefaults(true);
  work.conditions.desiredNumberOfPoints = mgfDesiredNumberOfPoints;

  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  context.setParentContext(state.parentContext);
  // At least 1, since a chunk size of 0 would never move the loop forward.
  const std::size_t chunkSize = std::max<std::size_t>(1, state.options.chunkSize);
  // Steps through the slice by chunk: from 0 to 1200 with chunks of 500 gives 0 to 500, 500 to
  // 1000 and 1000 to 1200. The writer is shared, so a failed write in one slice stops the others
  // before their next chunk too.
  for (std::size_t chunk = from; chunk < to && !state.writer->hasFailed(); chunk += chunkSize) {
    std::string text;
    Expected<void> ran = context.performAndWait([&] {
      text = mgfChunkText(state, context, chunk, std::min(to, chunk + chunkSize), work);
      // Lets go of the chunk's objects, which bounds the memory of a slice by one chunk. Only the
      // text leaves the block, so no spectrum pointer is used after the reset.
      context.reset();
    });
    if (!ran) {
      work.counts.errors.push_back(ran.error());
      break;
    }
    // Written outside the context's block, so a wait for room at the writer does not hold up the
    // context's queue.
    if (!text.empty())
      ignoreResult(state.writer->write(std::move(text)),
                   "a failed write is kept by the writer and answered when it closes");
  }
  // The counts are gathered without a lock and merged once, at the end of the slice.
  state.add(std::move(work.counts));
}

// The one report of a finished export.
Report mgfExportReport(const MGFExportResult& result) {
  if (!result.success)
    return Report{ReportStyle::critical, "Failure in exporting the Mascot mgf file.",
                  result.error ? "Reason: " + result.error->description() : std::string(), result.error};
  std::string informative = fmt::format("{} fragment spectra exported", result.ionBlocksWritten);
  if (result.spectraLeftOut > 0)
    informative += fmt::format("\n{} fragment spectra without one precursor left out", result.spectraLeftOut);
  if (!result.errors.empty()) informative += fmt::format("\n{} errors", result.errors.size());
  // Errors turn the report into a warning; spectra left out are named in the text but do not
  // change its style.
  return Report{result.errors.empty() ? ReportStyle::informational : ReportStyle::warning,
                "Export of fragment spectrum list finished.", std::move(informative), result.error};
}

// Puts the file in place once every slice has run (whole), or drops it, leaving what the
// destination held; ends the progress, reports and completes.
void completeMGFExport(MGFExportState& state, bool whole) {
  // On the normal path this runs twice, first from the finishing step and then from its completion
  // block. The first call decides the outcome, so the later one with whole false cannot discard a
  // finished file.
  if (state.completed.exchange(true)) return;
  MGFExportResult result;
  result.spectrumCount = static_cast<std::int64_t>(state.spectra.size());
  {
    std::lock_guard lock(state.countsMutex);
    result.ionBlocksWritten = state.counts.written;
    result.spectraLeftOut = state.counts.leftOut;
    result.errors = state.counts.errors;
  }
  // Has to come before the close, which would otherwise put a partial file in place.
  if (!whole) state.writer->discard();
  Expected<void> closed = state.writer->close();
  result.success = closed.has_value();
  if (!closed) {
    // A failure of the file takes precedence over errors of the slices, which stay in the list of
    // errors. The block count goes back to 0 because no block reached the destination.
    result.error = mgfExportError(closed.error(), MGFExportErrors::exportFailedCode,
                                  "An error occurred during fragment spectra export.");
    result.ionBlocksWritten = 0;
  } else if (result.errors.size() == 1) {
    // A single error is wrapped as it is and several are combined into one. Success stays true in
    // both cases, since the file itself was written.
    result.error = mgfExportError(result.errors.front(), MGFExportErrors::exportFailedCode,
                                  "An error occurred during fragment spectra export.");
  } else if (result.errors.size() > 1) {
    result.error = customErrorFromErrorsCodeErrorMessage(result.errors, MGFExportErrors::exportFailedCode,
                                                         "Errors occurred during fragment spectra export.");
  }
  state.progress(ProgressUpdaterValues{});
  state.services.reportSink().report(mgfExportReport(result));
  // Balances the disabling at the start. The guard at the top makes sure it happens once per
  // export.
  state.services.delegate().enableSuddenAndAutomaticTermination(mgfExportBeganReason, mgfExportFinishedReason);
  if (state.completion) state.completion(result);
}

}  // namespace

std::size_t mgfSliceSize(std::size_t count, std::int64_t threads, std::size_t smallestSliceSize) {
  // A thread count below 1 is taken as 1. For 1001 spectra on 8 threads, 125.125 is rounded up to
  // 126, so 8 slices suffice; for 100 spectra on 8 threads, 13 is raised to the smallest size of
  // 20 and only 5 slices are made.
  const float perThread = static_cast<float>(count) / static_cast<float>(std::max<std::int64_t>(1, threads));
  return std::max(smallestSliceSize, static_cast<std::size_t>(std::ceil(perThread)));
}

// An error returned from here means that the completion will not be called. Once the finishing
// step has been made, the function returns success and whatever goes wrong later arrives through
// the completion.
Expected<void> exportFragmentListForMascotSearchToURLWithProgressUpdater(const ProcessServices& services,
                                                                        Chromatogram& chromatogram,
                                                                        const std::filesystem::path& file,
                                                                        ProgressUpdater progressUpdater,
                                                                        MGFExportCompletion completion,
                                                                        MGFExportOptions options) {
  if (file.empty())
    return unexpected(mgfExportError(
        MGFExportErrors::noFileLocationCode,
        "No file location submitted for the export of a Mascot search compatible fragment spectrum list."));
  if (chromatogram.managedObjectContext() == nullptr)
    return unexpected(Error::internal("The fragment spectrum export needs a run of the program's store."));
  Expected<AtomicFileWriter> created = openMGFFile(file);
  if (!created) return unexpected(created.error());

  // Each block holds a share of the state, so it lives until the last slice and the completion are
  // done, long after this function has returned.
  auto state = std::make_shared<MGFExportState>(services);
  state->file = file;
  state->progressUpdater = std::move(progressUpdater);
  state->completion = std::move(completion);
  state->options = options;
  state->parentContext = chromatogram.managedObjectContext();
  // The ID is taken here on the caller's thread, so the slices can name the run without touching
  // its object.
  state->chromatogramID = chromatogram.objectID();
  state->writer = std::make_unique<SerialFileWriter>(std::move(*created), file, options.writerByteCapacity);
  Expected<std::vector<ManagedObjectID>> spectra = mgfSpectrumList(*state->parentContext, *state->chromatogramID);
  if (!spectra) {
    state->writer->discard();  // nothing was written: the destination stays as it was
    return unexpected(spectra.error());
  }
  state->spectra = std::move(*spectra);
  // The maximum is the length of the list, matching the step of 1 per spectrum in the slices.
  state->progress(ProgressUpdaterValues{.maximumIndicatorValue = static_cast<double>(state->spectra.size())});

  // Placed behind the last early return, so that each disabling is met by the enabling in
  // completeMGFExport.
  services.delegate().disableSuddenAndAutomaticTermination(mgfExportBeganReason);
  auto finishing = std::make_shared<BlockOperation>([state] { completeMGFExport(*state, true); });
  // Runs also when the finishing step does not (it was cancelled): the completion still comes, once.
  finishing->setCompletionBlock([state] { MainQueue::shared().post([state] { completeMGFExport(*state, false); }); });
  const std::size_t count = state->spectra.size();
  const std::size_t sliceSize = mgfSliceSize(count, services.threadCount(), options.smallestSliceSize);
  std::vector<std::shared_ptr<BlockOperation>> slices;
  Expected<void> queued;
  // With 50 spectra and a slice size of 20 the slices are 0 to 20, 20 to 40 and 40 to 50. An empty
  // list makes no slice, and the finishing step then has nothing to wait for.
  for (std::size_t from = 0; from < count && queued; from += sliceSize) {
    const std::size_t to = std::min(count, from + sliceSize);
    slices.push_back(std::make_shared<BlockOperation>([state, from, to] { runMGFSlice(*state, from, to); }));
    queued = finishing->addDependency(slices.back());
  }
  // Queued only after all dependencies are added; otherwise it could run, and close the file,
  // before the slices had written.
  if (queued) queued = MainQueue::shared().addOperation(finishing);
  for (const std::shared_ptr<BlockOperation>& slice : slices)
    if (queued) queued = services.defaultQueue().addOperation(slice);
  if (!queued) {
    // The queuing error joins the slice errors and so reaches the caller in the result of the
    // completion, not as the return value.
    state->add(MGFExportCounts{.errors = {queued.error()}});
    finishing->cancel();
    MainQueue::shared().post([state] { completeMGFExport(*state, false); });
  }
  return {};
}

}  // namespace tessivane
