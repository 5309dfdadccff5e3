// ChromatogramReconstructionOperation - rebuilds a chromatogram trace in interleaved passes.
#include "operations/ChromatogramReconstructionOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockResultOperation.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/FetchedDictionary.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "operations/OperationContext.h"

namespace tessivane {
namespace {

// Sub-operations look for a cancel after this many spectra.
constexpr std::size_t reconstructionCancelCheckInterval = 10;
// The spacing is scaled by this and the number of passes for the passes before the last.
constexpr double earlyPassSpacingFactor = 1.8;

using SlicePoints = Expected<std::vector<XYPoint>>;

// A spectrum without a start time is placed at 0, as rowsOfSpectra does for rows, so both ways of
// reading put it at the same point of the trace.
double startTimeOf(const Spectrum* spectrum) {
  return spectrum->startX2().value_or(0.0);
}

// The loaded spectra of ids in context (fragment spectra included).
Expected<ObjectList> reconstructionSpectraWithIDs(ManagedObjectContext& context,
                                                  const std::vector<ManagedObjectID>& ids) {
  // No sort order is requested, so the result must not be paired with ids by position. The caller
  // here takes each start time from the object itself.
  Expected<Predicate> predicate = Predicate::withFormat("SELF IN %@", {ids});
  if (!predicate) return std::unexpected(predicate.error());
  FetchRequest request;
  request.entityName = std::string(Spectrum::entityName);
  request.predicate = std::move(*predicate);
  request.returnsObjectsAsFaults = false;
  return context.executeFetchRequest(request);
}

// The rows of the plain MS1 spectra of ids in context: their IDs, start times and files.
Expected<std::vector<FetchedDictionary>> reconstructionRowsWithIDs(ManagedObjectContext& context,
                                                                   const std::vector<ManagedObjectID>& ids) {
  Expected<Predicate> predicate = Predicate::withFormat("SELF IN %@", {ids});
  if (!predicate) return std::unexpected(predicate.error());
  FetchRequest request;
  request.entityName = std::string(Spectrum::entityName);
  // Spectra of a sub-entity get no row. Their position stays empty in rowsOfSpectra, which sends
  // them to the object reading in partialGeneration.
  request.includesSubentities = false;
  request.predicate = std::move(*predicate);
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = StoredSpectrumFile::propertiesToFetch();
  // The rows come back in no promised order, so each carries its own ID, and rowsOfSpectra uses
  // that to find its position.
  request.propertiesToFetch.push_back(PropertyToFetch::evaluatedObjectID("objectID"));
  request.propertiesToFetch.push_back(PropertyToFetch::property("startX2"));
  return context.executeFetchRequestForDictionaries(request);
}

// The rows of the plain MS1 spectra of ids, at the positions of ids; none for a spectrum of a
// sub-entity, and for all when the rows cannot be read (the spectra are then read as objects).
std::vector<std::optional<ChromatogramReconstructionOperation::SpectrumRow>> rowsOfSpectra(
    ManagedObjectContext& context, const std::vector<ManagedObjectID>& ids) {
  // The result has exactly one entry per ID, even when the fetch fails. reconstructInPasses and
  // partialGeneration compare sizes and then index rows and IDs with the same number.
  std::vector<std::optional<ChromatogramReconstructionOperation::SpectrumRow>> rows(ids.size());
  Expected<std::vector<FetchedDictionary>> fetched = reconstructionRowsWithIDs(context, ids);
  if (!fetched) return rows;
  std::unordered_map<ManagedObjectID, std::size_t> positions;
  positions.reserve(ids.size());
  // emplace keeps the first position of a repeated ID. For the IDs A, B, A the row of A goes to
  // position 0, and position 2 stays empty.
  for (std::size_t i = 0; i < ids.size(); ++i) positions.emplace(ids[i], i);
  for (const FetchedDictionary& row : *fetched) {
    const ManagedObjectID* id = row.objectID("objectID");
    const auto position = id != nullptr ? positions.find(*id) : positions.end();
    if (position == positions.end()) continue;
    rows[position->second] = ChromatogramReconstructionOperation::SpectrumRow{
        StoredSpectrumFile::ofRow(row), numberOfFetchedRow(row, "startX2").value_or(0.0)};
  }
  return rows;
}

// The sums of the stored points of a spectrum's file between the bounds, read through files only
// as far as the bounds need (a file kept in the process's cache is not read again), on the
// spectrum's model and x uncertainty; nullopt when only the spectrum's own reading can answer: no
// file, or a file that cannot be read that way.
std::optional<std::vector<double>> windowSumsOfFile(const StoredSpectrumFile& file, const SpectrumModel& model,
                                                    const std::function<double(double)>& uncertaintyAt,
                                                    const RunSpectrumFiles& files, std::span<const XBounds> bounds,
                                                    Data& scratch) {
  if (file.relativePath.empty() || !file.threshold) return std::nullopt;
  // The callbacks below return plain points and cannot pass an error on. They set this flag and
  // return nothing instead, and the sums made from such empty input are thrown away at the end.
  bool failed = false;
  const auto pointsOrNone = [&failed](Expected<std::vector<XYPoint>> points) {
    if (points) return std::move(*points);
    failed = true;
    return std::vector<XYPoint>{};
  };
  // Offers three ways to read the same file: whole, around one window, or around several windows
  // at once. The callbacks hold references to locals and parameters of this function, so the
  // source must not be kept beyond the call.
  const StoredPointsSource source{
      .startX = file.startX,
      .endX = file.endX,
      .uncertaintyAt = uncertaintyAt,
      .all = [&] { return pointsOrNone(files.decode(file.relativePath, *file.threshold, model, nullptr, scratch)); },
      .around =
          [&](double lo, double hi) {
            return pointsOrNone(
                files.decodeAround(file.relativePath, *file.threshold, model, lo, hi, nullptr, scratch));
          },
      .aroundEach =
          [&](std::span<const std::pair<double, double>> windows) {
            Expected<std::vector<std::vector<XYPoint>>> points =
                files.decodeAroundEach(file.relativePath, *file.threshold, model, windows, scratch);
            if (points) return std::move(*points);
            failed = true;
            return std::vector<std::vector<XYPoint>>{};
          }};
  // The callbacks run inside this call, so the flag can only be tested after it.
  std::vector<double> sums = ySumsOfStoredPointsBetween(source, bounds);
  if (failed) return std::nullopt;
  return sums;
}

// The sums of the spectrum's stored points between the bounds (windowSumsOfFile); the spectrum's
// own reading, which notes what fails, when it has decoded points or no model, or its file cannot
// be read that way.
std::vector<double> windowSums(const Spectrum& spectrum, const RunSpectrumFiles* files, std::span<const XBounds> bounds,
                               Data& scratch) {
  // The shared pointer keeps the model alive while the file is decoded against it.
  const std::shared_ptr<const SpectrumModel> model = spectrum.describingSpectrumModel();
  if (files != nullptr && model != nullptr && spectrum.caches().dataArray.empty())
    if (std::optional<std::vector<double>> sums = windowSumsOfFile(
            StoredSpectrumFile::of(spectrum), *model, [&spectrum](double x) { return spectrum.xUncertaintyAtX(x); },
            *files, bounds, scratch))
      return std::move(*sums);
  return ySumsOfStoredPointsBetween(spectrum, bounds);
}

}  // namespace

ChromatogramReconstructionOperation::ChromatogramReconstructionOperation(ProcessServices services,
                                                                         ChromatogramReconstructionRequest request)
    : ChromatogramReconstruction(std::move(request)),
      services_(std::move(services)), subOperations_(SubOperationTiming{pollPeriod, passDeadline, {}}) {
  // The queue is taken from the member, because the parameter has already been moved from.
  subOperations_.setQueue(&services_.defaultQueue());
}

// Splits the spectra into slices, one per worker, and derives the number of passes from the first
// slice by division rounded up. If spectraPerPass were 100, a first slice of 250 would give 249 /
// 100 + 1 = 3 passes, and one of 200 would give 2. Without slices the count keeps its default.
ChromatogramReconstructionOperation::Plan ChromatogramReconstructionOperation::reconstructionPlan(
    std::size_t spectra, std::size_t maximumNumberOfThreads) {
  Plan plan;
  plan.slices = workSlices(spectra, smallestSpectraPerSlice, maximumNumberOfThreads);
  if (!plan.slices.empty()) plan.passes = (plan.slices.front().count - 1) / spectraPerPass + 1;
  return plan;
}

// Before the last pass only part of the spectra is in the trace, so neighbouring points lie
// further apart and the spacing is widened to match. With 3 passes and a spacing of 0.5, passes 0
// and 1 give 3 * 1.8 * 0.5 = 2.7 and pass 2 gives 0.5. Comparing pass + 1 avoids the unsigned wrap
// of passes - 1 at zero passes.
double ChromatogramReconstructionOperation::displayedDeltaXMin(std::size_t pass, std::size_t passes,
                                                               std::optional<double> spectralDeltaXMin) {
  const double spacing = spectralDeltaXMin.value_or(defaultSpectralDeltaXMin);
  if (pass + 1 >= passes) return spacing;
  return static_cast<double>(passes) * earlyPassSpacingFactor * spacing;
}

// Stops the workers first and then marks the operation itself. There is no progress window here,
// hence the null.
void ChromatogramReconstructionOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(nullptr, subOperations_);
  ChromatogramReconstruction::cancel();
}

// Records the error and cancels, but does not leave the caller: each check has to return right
// after it. main then stops at its test for a cancel.
void ChromatogramReconstructionOperation::failCheck(std::int64_t code, std::string message) {
  addError(customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message)));
  cancel();
}

void ChromatogramReconstructionOperation::main() {
  if (isCancelled()) return;
  // Results leave only through the display block, so without one there is nothing to do. The test
  // for ranges also matters later, as a single-range value is the first entry of the sums.
  if (!request().displayBlock || xRanges().empty()) return;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  Spectra spectra;
  if (Expected<void> ran = context->performAndWait([&] { spectra = checkedSpectra(*context); }); !ran)
    return addError(ran.error());
  // A time range without spectra ends the run without an error and without a call of the display
  // block.
  if (!spectra.found || spectra.ids.empty() || isCancelled()) return;
  reconstructInPasses(*context, spectra);
}

// Runs inside the context's performAndWait, since it reads stored objects. It hands back only IDs,
// rows and a shared model, none of them a managed object, so workers can use them outside this
// context.
ChromatogramReconstructionOperation::Spectra ChromatogramReconstructionOperation::checkedSpectra(
    ManagedObjectContext& context) {
  auto* run = existingObject<Chromatogram>(context, chromatogramID());
  if (run == nullptr) {
    failCheck(objectNotFoundCode,
              "A chromatogram reconstruction was canceled because the chromatogram could not be found.");
    return {};
  }
  // An index the run already holds is kept. The one from the request only fills a gap, and does so
  // before the spectra are looked up.
  if (request().spectrumIndex && !run->caches().spectrumIndex) run->caches().spectrumIndex = request().spectrumIndex;
  if (isFragmentChromatogram()) {
    // A run that does not say whether it has parallel fragmentation is treated as one without it.
    if (!run->parallelFragmentation().value_or(false)) {
      failCheck(noParallelFragmentationCode,
                "A fragment chromatogram can not be constructed from a chromatogram that does not contain fragment "
                "spectra with a wide precursor selection.");
      return {};
    }
    // Without a given precursor the run must have exactly one selection, which is then adopted;
    // none or several end the run with an error. A given precursor is looked up later, in
    // spectrumIDs.
    if (!precursorID()) {
      const std::vector<PrecursorSelection*> selections = run->precursorSelections();
      if (selections.empty()) {
        failCheck(unknownPrecursorSelectionCode,
                  "A fragment chromatogram can not be constructed from a chromatogram with an unknown precursor "
                  "selection.");
        return {};
      }
      if (selections.size() > 1) {
        failCheck(ambiguousPrecursorSelectionCode,
                  "A fragment chromatogram can not be constructed from a chromatogram with multiple fragmentation "
                  "windows without specifying the selection window to consider. Link the fragment group with a "
                  "precursor display of the chromatogram instead.");
        return {};
      }
      // Has to happen before spectrumIDs is called, because that reads the precursor ID to find
      // the selection.
      setFoundPrecursorID(selections.front()->objectID());
    }
  }
  // Without a requested range the whole run is taken, with its end moved by openTimeRangeMargin. A
  // span from 2 with length 60 ends at 62 plus that margin.
  Interval range =
      timeRangeValue().value_or(Interval{run->timeSpan().location, run->timeSpan().length + openTimeRangeMargin});
  // Tested before the sign, because a length that is not a number would pass the comparison below
  // unnoticed. This path does not cancel; the empty result is what ends main.
  if (!std::isfinite(range.location) || !std::isfinite(range.length)) {
    addError(Error::invalidArgument("A chromatogram can not be reconstructed over a time range that is not a number."));
    return {};
  }
  // A range given backwards is turned round: location 10 with length -4 becomes location 6 with
  // length 4, covering the same times.
  if (range.length < 0) range = Interval{range.location + range.length, -range.length};
  Spectra spectra;
  // The lookup can itself fail and cancel, in which case found is still set below. main therefore
  // tests the IDs and the cancel as well as found.
  spectra.ids = spectrumIDs(*run, range);
  spectra.found = true;
  // An MS1 spectrum is described by its run's model whenever that has an axis model.
  if (std::shared_ptr<const SpectrumModel> model = run->spectrumModel();
      !isFragmentChromatogram() && model != nullptr && !model->xAxisModelCoefficients().empty())
    spectra.runModel = std::move(model);
  // Rows are useful only with a model that holds for all the spectra. Without one they stay empty
  // and the workers read every spectrum as an object.
  if (spectra.runModel != nullptr && !spectra.ids.empty()) spectra.rows = rowsOfSpectra(context, spectra.ids);
  return spectra;
}

// Fragment spectra are chosen by time and precursor selection, others by time alone. The selection
// is fetched from the run's own context so that both objects belong together. A missing selection
// cancels the run and gives no IDs.
std::vector<ManagedObjectID> ChromatogramReconstructionOperation::spectrumIDs(Chromatogram& run, Interval range) {
  const double start = range.location;
  const double end = range.end();
  if (isFragmentChromatogram()) {
    auto* selection = existingObject<PrecursorSelection>(*run.managedObjectContext(), precursorID());
    if (selection == nullptr) {
      failCheck(objectNotFoundCode,
                "A chromatogram reconstruction was canceled because the precursor selection could not be found.");
      return {};
    }
    return fragmentSpectrumIDsFromTimeToTimeForPrecursor(run, start, end, selection);
  }
  return spectrumIDsFromTimeToTime(run, start, end);
}

// Each pass sends the same slices to the workers, and each worker takes a different share of its
// slice. The points add up over the passes, so every display call gets the whole trace so far, not
// just the new points.
void ChromatogramReconstructionOperation::reconstructInPasses(ManagedObjectContext& context, const Spectra& spectra) {
  const std::vector<ManagedObjectID>& ids = spectra.ids;
  const Plan plan = reconstructionPlan(ids.size(), static_cast<std::size_t>(services_.threadCount()));
  const std::string name = chromatogramName(xRanges());
  const bool multipleLocations = xRanges().size() > 1;
  std::vector<XYPoint> points;
  // A spectrum adds at most one point over all passes, so the vector need not grow.
  points.reserve(ids.size());
  for (std::size_t pass = 0; pass < plan.passes; ++pass) {
    std::vector<std::shared_ptr<BlockResultOperation<SlicePoints>>> slices;
    std::vector<std::shared_ptr<Operation>> queued;
    for (const WorkSlice& slice : plan.slices) {
      // IDs and rows are cut at the same slice bounds, so one index within the slice addresses
      // both.
      Work work{.parentObjectContext = &context,
                .spectraIDs = std::vector<ManagedObjectID>(ids.begin() + slice.first, ids.begin() + slice.end()),
                .pass = pass,
                .passes = plan.passes,
                .xRanges = xRanges(),
                .runModel = spectra.runModel,
                .rows = {}};
      // Rows are passed on only if there is one entry per ID; otherwise the worker gets none and
      // reads objects.
      if (spectra.rows.size() == ids.size())
        work.rows.assign(spectra.rows.begin() + slice.first, spectra.rows.begin() + slice.end());
      auto operation = std::make_shared<BlockResultOperation<SlicePoints>>(
          [this, work = std::move(work), multipleLocations]() -> std::optional<SlicePoints> {
            return partialGeneration(work, multipleLocations);
          });
      if (Expected<void> added = subOperations_.add(operation); !added) {
        addError(added.error());
        // Slices queued before the refused one are still waited for below. The test for a cancel
        // after the wait then ends the run.
        cancel();
        break;
      }
      slices.push_back(operation);
      queued.push_back(operation);
    }
    // Merging starts only after this wait, and only this thread touches the collected points, so
    // they need no lock.
    const std::vector<std::shared_ptr<Operation>> late = subOperations_.waitFor(queued);
    removeFinishedSubOperations();
    // A cancelled worker returns the points it had so far as a normal result. Leaving here keeps
    // such partial slices out of the trace and also avoids reporting them as late.
    if (isCancelled()) return;
    if (!late.empty())
      addError(Error::timedOut(
          fmt::format("{} of {} parts of the chromatogram were not reconstructed in time and are left out of it.",
                      late.size(), slices.size())));
    for (const auto& slice : slices) {
      // A late slice may still be running, so its result is not read. The list is made anew for
      // each pass, so its points are not picked up later either.
      if (std::find(late.begin(), late.end(), slice) != late.end()) continue;
      // There are two levels: no value means the operation produced no result and is passed over,
      // while a value holding an error means the reading failed and ends the run.
      std::optional<SlicePoints> result = slice->result();
      if (!result) continue;
      if (!*result) {
        // A trace without the spectra that could not be read is not the chromatogram asked for.
        addError(result->error().withContext("The spectra of the chromatogram could not be read"));
        cancel();
        return;
      }
      points.insert(points.end(), (*result)->begin(), (*result)->end());
    }
    // Nothing is shown until there is a point; a later pass may still bring some. The display
    // block thus never gets empty arrays.
    if (points.empty()) continue;
    // New points fall between those of earlier passes, so the whole set is sorted again by time.
    // The stable sort keeps points with equal times in their collected order.
    std::stable_sort(points.begin(), points.end(), [](const XYPoint& a, const XYPoint& b) { return a.x < b.x; });
    std::vector<double> times(points.size());
    std::vector<double> intensities(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      times[i] = points[i].x;
      intensities[i] = points[i].y;
    }
    const double deltaXMin = displayedDeltaXMin(pass, plan.passes, spectralDeltaXMin());
    // Tested again, since a cancel can arrive while the points are merged and sorted.
    if (!isCancelled()) request().displayBlock(name, times, intensities, deltaXMin);
  }
}

// Uses the sum of the first range only, even when the work holds more.
Expected<std::vector<XYPoint>> ChromatogramReconstructionOperation::partialChromatogramGeneration(const Work& work) {
  return partialGeneration(work, false);
}

// Combines the sums of all ranges into one value per spectrum through spectrumRangeValueOfSums.
Expected<std::vector<XYPoint>> ChromatogramReconstructionOperation::partialMultipleLocationChromatogramGeneration(
    const Work& work) {
  return partialGeneration(work, true);
}

// Reads in two steps: spectra with a row straight from their files, without any context, then the
// rest as objects in one fetch. The points are therefore not in time order; reconstructInPasses
// sorts them.
Expected<std::vector<XYPoint>> ChromatogramReconstructionOperation::partialGeneration(const Work& work,
                                                                                      bool multipleLocations) {
  // Also protects the access to the first sum below, which needs at least one range.
  if (work.parentObjectContext == nullptr || work.xRanges.empty()) return std::vector<XYPoint>{};
  std::vector<XBounds> bounds;
  for (const auto& range : work.xRanges) bounds.push_back({range.mzInterval.location, range.mzInterval.end()});
  const auto valueOf = [&](const std::vector<double>& sums) {
    return multipleLocations ? spectrumRangeValueOfSums(work.xRanges, sums).value : sums.front();
  };
  const std::shared_ptr<const RunSpectrumFiles> files = RunSpectrumFiles::sharedOf(work.parentObjectContext);
  // The equal sizes make it valid to index the rows with a position in the IDs.
  const bool byRows = work.runModel != nullptr && files != nullptr && work.rows.size() == work.spectraIDs.size();
  // Holds its own reference to the model. The model may be null here, which is harmless because
  // the function is called only on the row path, where it is not.
  const std::function<double(double)> runModelUncertainty = [model = work.runModel](double x) {
    return xUncertaintyOfModelAtX(*model, x);
  };
  Data scratch;
  std::vector<XYPoint> points;
  std::vector<ManagedObjectID> objectIDs;  // the spectra read as objects
  std::size_t done = 0;
  // Counts over both loops below, and asks for a cancel only at every tenth spectrum read. After 7
  // spectra read by row, the third one read as an object triggers the first test.
  const auto cancelledAfterOne = [&] { return ++done % reconstructionCancelCheckInterval == 0 && isCancelled(); };
  // Zero passes would give a step of 0 and a loop that never ends.
  const std::size_t step = std::max<std::size_t>(work.passes, 1);
  // Takes every step-th spectrum from the pass number on. With 7 spectra and 3 passes, pass 0
  // reads 0, 3 and 6, pass 1 reads 1 and 4, and pass 2 reads 2 and 5, so the passes never overlap
  // and together cover the slice.
  for (std::size_t i = work.pass; i < work.spectraIDs.size(); i += step) {
    if (byRows && work.rows[i]) {
      const SpectrumRow& row = *work.rows[i];
      if (std::optional<std::vector<double>> sums =
              windowSumsOfFile(row.file, *work.runModel, runModelUncertainty, *files, bounds, scratch)) {
        points.push_back({row.startTime, valueOf(*sums)});
        if (cancelledAfterOne()) return points;
        continue;
      }
    }
    // Reached without a usable row or when the file could not be summed directly, so a failure
    // there costs a second reading, not the point.
    objectIDs.push_back(work.spectraIDs[i]);
  }
  // When the rows answered for everything, no context is created at all.
  if (objectIDs.empty()) return points;

  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(*work.parentObjectContext);
  // Starts with the points read by row. An error set later replaces them, so the slice yields
  // either all its points or the error.
  Expected<std::vector<XYPoint>> read = std::move(points);
  Expected<void> ran = context->performAndWait([&] {
    // The window sums are plain numbers and cannot carry an error. Failures are noted in the
    // context instead, and this count, taken before the fetch, lets the check at the end find
    // those that arose here.
    const std::uint64_t readErrors = context->readErrorCount();
    Expected<ObjectList> spectra = reconstructionSpectraWithIDs(*context, objectIDs);
    if (!spectra) {
      read = std::unexpected(spectra.error());
      return;
    }
    read->reserve(read->size() + spectra->size());
    for (ManagedObject* object : *spectra) {
      auto* spectrum = dynamic_cast<Spectrum*>(object);
      if (spectrum == nullptr) continue;
      // Only the part of each file that holds the windows is decoded; the sums are those of the
      // spectrum's decoded points.
      read->push_back({startTimeOf(spectrum), valueOf(windowSums(*spectrum, files.get(), bounds, scratch))});
      // Without this the decoded points of all spectra in the share would pile up until the reset.
      ignoreResult(context->refreshObject(spectrum), "a refresh only releases its points");
      if (cancelledAfterOne()) break;
    }
    // One unreadable spectrum fails the whole slice, as its sum could not be told from a real
    // intensity.
    if (std::optional<Error> failure = context->readErrorSince(readErrors)) read = std::unexpected(*failure);
    context->reset();
  });
  // This error means the block could not be run; errors from the reading itself are in the value
  // returned below.
  if (!ran) return std::unexpected(ran.error());
  return read;
}

}  // namespace tessivane
