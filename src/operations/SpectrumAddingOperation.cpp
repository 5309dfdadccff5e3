// SpectrumAddingOperation - sums the spectra of a time range in parallel batches.
#include "operations/SpectrumAddingOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include <mutex>

#include "foundations/ProcessWorkers.h"
#include "numerics/FloatLimits.h"
#include "numerics/spectrum/GridXTable.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/BatchSumsInOrder.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/BlockResultOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/FetchedDictionary.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/extraction/SummedSpectrum.h"
#include "stored/extraction/SummingLimits.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "operations/OperationContext.h"

namespace tessivane {
namespace {

// Batches look for a cancel after each group of this many spectra.
constexpr std::size_t spectraPerAddingGroup = 10;

// A batch's outcome: its sums went to the batches' sums in order, or the error that stopped it.
using BatchOutcome = Expected<void>;

// The accumulators of an operation's batches: as many are made as batches run at once, each reused
// by the batches after it.
class AccumulatorPool {
public:
  explicit AccumulatorPool(std::size_t length) : length_(length) {}

  std::unique_ptr<GridIndexAccumulator> take() {
    std::lock_guard lock(mutex_);
    // The count of accumulators follows the batches between take and giveBack at one moment, since
    // a new one is made only when none is idle.
    if (idle_.empty()) return std::make_unique<GridIndexAccumulator>(length_);
    std::unique_ptr<GridIndexAccumulator> accumulator = std::move(idle_.back());
    idle_.pop_back();
    return accumulator;
  }
  // Requires: accumulator empty (as GridIndexAccumulator::take leaves it).
  void giveBack(std::unique_ptr<GridIndexAccumulator> accumulator) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(accumulator));
  }

private:
  const std::size_t length_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<GridIndexAccumulator>> idle_;
};

// The points of a spectrum that holds them (no model to read its file on) added at their grid
// indexes below length.
void addPointsOfSpectrum(const SpectrumSingle& spectrum, std::size_t length, GridIndexAccumulator& accumulator) {
  // The spectrum writes into a dense array of its own first, and just the nonzero cells are passed
  // on, so that indexes it never touched don't count as having received intensity.
  std::vector<double> added(length, 0.0);
  addDataToSpectra(spectrum, added);
  for (std::size_t i = 0; i < added.size(); ++i)
    if (added[i] != 0.0) accumulator.add(i, added[i]);
}

std::string_view addedEntityName(bool fragments) {
  return fragments ? FragmentSpectrum::entityName : Spectrum::entityName;
}

// The spectra of ids in context, loaded.
Expected<ObjectList> addedSpectraWithIDs(ManagedObjectContext& context, const std::vector<ManagedObjectID>& ids,
                                         bool fragments) {
  Expected<Predicate> predicate = Predicate::withFormat("SELF IN %@", {ids});
  if (!predicate) return std::unexpected(predicate.error());
  FetchRequest request;
  request.entityName = std::string(addedEntityName(fragments));
  request.predicate = std::move(*predicate);
  // The objects come back filled by this one fetch instead of each being loaded when its points
  // are first asked for.
  request.returnsObjectsAsFaults = false;
  return context.executeFetchRequest(request);
}

// What the batches read of the spectra of ids in context (their files and m/z ranges), in the order
// the objects are fetched, without making the objects: each would unarchive its spectrum model.
Expected<std::vector<StoredSpectrumFile>> addedSpectrumFilesWithIDs(ManagedObjectContext& context,
                                                                    const std::vector<ManagedObjectID>& ids,
                                                                    bool fragments) {
  Expected<Predicate> predicate = Predicate::withFormat("SELF IN %@", {ids});
  if (!predicate) return std::unexpected(predicate.error());
  FetchRequest request;
  request.entityName = std::string(addedEntityName(fragments));
  request.predicate = std::move(*predicate);
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = StoredSpectrumFile::propertiesToFetch();
  Expected<std::vector<FetchedDictionary>> rows = context.executeFetchRequestForDictionaries(request);
  if (!rows) return std::unexpected(rows.error());
  std::vector<StoredSpectrumFile> files;
  files.reserve(rows->size());
  for (const FetchedDictionary& row : *rows) files.push_back(StoredSpectrumFile::ofRow(row));
  return files;
}

template <typename SpectrumType>
std::vector<ManagedObjectID> addingIDsOf(const std::vector<SpectrumType*>& spectra) {
  std::vector<ManagedObjectID> ids;
  ids.reserve(spectra.size());
  for (const SpectrumType* spectrum : spectra) ids.push_back(spectrum->objectID());
  return ids;
}

}  // namespace

SpectrumAddingOperation::SpectrumAddingOperation(ProcessServices services, SpectrumAddingRequest request)
    : SpectrumAdding(std::move(request)),
      services_(std::move(services)), subOperations_(SubOperationTiming{pollPeriod, batchDeadline, {}}) {
  // The group refuses every add until it has a queue, so the queue is set here, before main can
  // add a batch.
  subOperations_.setQueue(&services_.defaultQueue());
}

std::string SpectrumAddingOperation::spectrumName(Interval timeRange) {
  // A range starting at 12 with length 0.25 gives 50 x 12.25 = 612.5, which rounds to
  // "spectrum-613".
  return fmt::format("spectrum-{}",
                     static_cast<long long>(std::llround(50.0 * (timeRange.location + timeRange.length))));
}

void SpectrumAddingOperation::cancel() {
  // There is no progress window to close here, hence the null. The group also remembers the
  // cancel, so a batch that sumOfBatches adds afterwards is cancelled before it is queued.
  closeProgressWindowAndCancelSubOperations(nullptr, subOperations_);
  SpectrumAdding::cancel();
}

// Runs in three stages: collect finds the IDs, the model and the array length, sumOfBatches adds
// the spectra up on the grid, and the loop turns grid indexes back into m/z values. A cancel is
// looked for after each stage, so a cancelled operation queues no display.
void SpectrumAddingOperation::main() {
  if (isCancelled()) return;
  if (!request().displayBlock) return;
  Interval range = timeRange();
  // A NaN length would pass the sign test below unnoticed and reach the time lookups, so both
  // numbers are checked first.
  if (!std::isfinite(range.location) || !std::isfinite(range.length)) {
    addError(Error::invalidArgument("Spectra can not be added over a time range that is not a number."));
    return;
  }
  // A range given backwards is turned round: location 12 with length -2 becomes location 10 with
  // length 2, covering the same times.
  if (range.length < 0) range = Interval{range.location + range.length, -range.length};
  // Every batch makes its own context under this one through a plain pointer, so it has to live
  // until sumOfBatches has finished waiting for them.
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  std::optional<Collected> collected;
  // Two kinds of failure are kept apart: an error of performAndWait itself is added here, while
  // collect reports its own and answers nullopt.
  if (Expected<void> ran = context->performAndWait([&] { collected = collect(*context, range); }); !ran)
    return addError(ran.error());
  if (!collected || collected->ids.empty() || isCancelled()) return;
  std::optional<std::vector<double>> sums = sumOfBatches(*context, *collected);
  if (!sums || isCancelled()) return;
  std::vector<double> mzValues;
  std::vector<double> intensities;
  // The grid's x of each index from the axis' shared table: a power per point otherwise.
  const SpectrumModel& model = *collected->model;
  const std::shared_ptr<const GridXTable> table =
      sums->empty() ? nullptr
                    : GridXTable::tableCovering(model.xForIndexFunction(), model.axisCoefficients(), 0, sums->size() - 1);
  for (std::size_t i = 0; i < sums->size(); ++i) {
    // Written as a negated comparison so that a NaN sum is left out along with zero and negative
    // ones.
    if (!((*sums)[i] > 0.0)) continue;
    mzValues.push_back(table != nullptr ? table->x(i) : model.xForIndex(static_cast<std::int64_t>(i)));
    intensities.push_back((*sums)[i]);
  }
  if (mzValues.empty() || isCancelled()) return;
  // The name is made from the range as it was requested, not from the turned one: location 12 with
  // length -2 is named after 50 x 10, "spectrum-500".
  displayOnMainQueue(std::move(mzValues), std::move(intensities), timeRange());
}

std::optional<SpectrumAddingOperation::Collected> SpectrumAddingOperation::collect(ManagedObjectContext& context,
                                                                                   Interval range) {
  // This check must come before spectrumIDs, which looks the same selection up again and uses it
  // without testing for null.
  if (isFragmentSpectrum() && precursorID() && existingObject<PrecursorSelection>(context, precursorID()) == nullptr) {
    logInfo(operationsLogCategory,
            "Spectrum reconstruction canceled because the precursor for a fragment spectrum could not be found.");
    cancel();
    return std::nullopt;
  }
  auto* run = existingObject<Chromatogram>(context, chromatogramID());
  if (run == nullptr) {
    logInfo(operationsLogCategory, "Spectrum reconstruction canceled because the chromatogram could not be found.");
    cancel();
    return std::nullopt;
  }
  // The request's index is handed to the run before the spectra are looked up, and an index the
  // run already has is kept. Fragment sums leave it alone.
  if (request().spectrumIndex && !isFragmentSpectrum() && !run->caches().spectrumIndex)
    run->caches().spectrumIndex = request().spectrumIndex;
  Collected collected;
  collected.ids = spectrumIDs(context, *run, range);
  collected.model = isFragmentSpectrum() ? run->fragmentSpectrumModel() : run->spectrumModel();
  if (collected.ids.empty() || !collected.model) return std::nullopt;
  // These rows serve only to find the largest m/z. Each batch fetches the rows of its own spectra
  // again in its own context.
  Expected<std::vector<StoredSpectrumFile>> files = addedSpectrumFilesWithIDs(context, collected.ids, isFragmentSpectrum());
  if (!files) {
    addError(files.error().withContext("The spectra to add could not be read"));
    return std::nullopt;
  }
  // The starting value doubles as the mark for "no end known". A file without endX leaves the
  // maximum as it is, so ends of 500, none and 800 give 800, and if no file has one there is
  // nothing to size the array by and nothing is summed.
  double largestEndX = -largestFloat;
  for (const StoredSpectrumFile& file : *files) largestEndX = std::max(largestEndX, file.endX.value_or(largestEndX));
  if (largestEndX == -largestFloat) return std::nullopt;
  const std::uint64_t lastIndex = collected.model->indexForX(largestEndX);
  // Compared before the index is narrowed and raised by one, so the array length is at most
  // maximumSummingCells: an index equal to the limit would need one cell more and is refused.
  if (lastIndex >= maximumSummingCells) {
    reportSummingFailure(Error::limitExceeded(
        fmt::format("A summed spectrum up to m/z {} would span {} grid points, more than the {} allowed.", largestEndX,
                    lastIndex + 1, maximumSummingCells)));
    return std::nullopt;
  }
  collected.arrayLength = static_cast<std::size_t>(lastIndex) + 1;
  return collected;
}

std::vector<ManagedObjectID> SpectrumAddingOperation::spectrumIDs(ManagedObjectContext& context, Chromatogram& run,
                                                                  Interval range) {
  const double t0 = range.location;
  const double t1 = range.end();
  if (isFragmentSpectrum() && precursorID()) {
    // Not null here, because collect has already found this selection in the same context.
    auto* selection = existingObject<PrecursorSelection>(context, precursorID());
    return selection->fragmentSpectrumIDsBetweenTimeAndTime(t0, t1).value_or(std::vector<ManagedObjectID>{});
  }
  // The run's fragment spectra, for a run's own fragment sum without a selection.
  if (isFragmentSpectrum()) return addingIDsOf(fragmentSpectrumWindowFromTimeToTime(run, t0, t1));
  return spectrumIDsFromTimeToTime(run, t0, t1);
}

std::optional<std::vector<double>> SpectrumAddingOperation::sumOfBatches(ManagedObjectContext& context,
                                                                         const Collected& collected) {
  // The IDs are cut by count, not by time: 60 spectra make three batches of 20.
  const std::vector<WorkSlice> slices = batches(collected.ids.size());
  // The sums and the pool are shared pointers because each batch's block keeps a copy, and the
  // operations holding those blocks may outlast this call.
  auto inOrder = std::make_shared<BatchSumsInOrder>(collected.arrayLength, slices.size());
  auto accumulators = std::make_shared<AccumulatorPool>(collected.arrayLength);
  // At least one, since the dependency below is on batch number - workers: with zero a batch would
  // look for itself in a list it has not joined yet.
  const std::size_t workers = std::max<std::size_t>(processWorkerCount(services_), 1);
  std::vector<std::shared_ptr<BlockResultOperation<BatchOutcome>>> batchOperations;
  std::vector<std::shared_ptr<Operation>> queued;
  for (std::size_t number = 0; number < slices.size(); ++number) {
    const WorkSlice& batch = slices[number];
    Work work{&context,
              std::vector<ManagedObjectID>(collected.ids.begin() + batch.first, collected.ids.begin() + batch.end()),
              collected.arrayLength, collected.model};
    // The block uses this operation and its context through plain pointers, so every path after a
    // batch is queued has to go through waitFor below. Leaving the loop with a return instead of
    // break would skip that wait.
    auto operation = std::make_shared<BlockResultOperation<BatchOutcome>>(
        [this, work = std::move(work), number, inOrder, accumulators]() -> std::optional<BatchOutcome> {
          std::unique_ptr<GridIndexAccumulator> accumulator = accumulators->take();
          Expected<GridIndexSums> sums = addSpectra(work, *accumulator);
          // Given back before the error is looked at, so a failed batch doesn't cost the pool an
          // accumulator. That is allowed because addSpectra empties it on failure too.
          accumulators->giveBack(std::move(accumulator));
          if (!sums) return BatchOutcome(std::unexpected(sums.error()));
          // The batch's number, not the moment it ends, fixes its place in the addition.
          // Floating-point sums depend on their order, so this keeps the result repeatable.
          inOrder->complete(number, std::move(*sums));
          return BatchOutcome{};
        });
    // At most as many batches run at once as the process has workers: each holds an accumulator.
    Expected<void> added = number >= workers ? operation->addDependency(batchOperations[number - workers])
                                             : Expected<void>{};
    if (added) added = subOperations_.add(operation);
    // A batch that can't be queued would leave a gap in the sum, so the operation cancels itself.
    // The batches queued before it are still waited for.
    if (!added) {
      addError(added.error());
      cancel();
      break;
    }
    batchOperations.push_back(operation);
    queued.push_back(operation);
  }
  const std::vector<std::shared_ptr<Operation>> late = subOperations_.waitFor(queued);
  removeFinishedSubOperations();
  // Asked before the late batches and the results are judged, so that a cancel isn't also reported
  // as a timeout or a read error.
  if (isCancelled()) return std::nullopt;
  if (!late.empty()) {
    // A sum without some of the spectra is not the spectrum asked for.
    Error error =
        Error::timedOut(fmt::format("{} of {} batches of spectra were not added in time; the sum is not shown.",
                                    late.size(), batchOperations.size()));
    logError(operationsLogCategory, error.description());
    addError(std::move(error));
    return std::nullopt;
  }
  // The first failed batch in batch order supplies the error, and one failure is enough to
  // withhold the whole sum.
  for (const auto& batch : batchOperations) {
    std::optional<BatchOutcome> result = batch->result();
    if (!result) return std::nullopt;
    if (!*result) {
      Error error = result->error().withContext("The spectra to add could not be read");
      logError(operationsLogCategory, error.description());
      addError(std::move(error));
      return std::nullopt;
    }
  }
  if (!inOrder->isComplete()) return std::nullopt;
  return inOrder->takeTotals();
}

// Works in two steps: the store is read inside the context's performAndWait, then, if there is a
// model, the files are read outside it. Errors are held in failure and read until the accumulator
// has been emptied, and only then returned.
Expected<GridIndexSums> SpectrumAddingOperation::addSpectra(const Work& work, GridIndexAccumulator& accumulator) {
  if (work.spectraIDs.empty() || work.parentObjectContext == nullptr) return GridIndexSums{};
  // The smaller of the two lengths bounds every index added below, so neither the work's array nor
  // the accumulator is overrun.
  const std::size_t length = std::min(work.yArrayNumberOfPoints, accumulator.length());
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(*work.parentObjectContext);
  std::optional<Error> failure;
  std::vector<StoredSpectrumFile> files;  // with a model: the spectra's, read after the context's work
  Expected<void> ran = context->performAndWait([&] {
    // The count is taken before any fetch so that readErrorSince can pick out the errors that
    // arise during this batch's work.
    const std::uint64_t readErrors = context->readErrorCount();
    if (work.model) {
      Expected<std::vector<StoredSpectrumFile>> fetched =
          addedSpectrumFilesWithIDs(*context, work.spectraIDs, isFragmentSpectrum());
      if (!fetched) {
        failure = fetched.error();
        return;
      }
      files = std::move(*fetched);
    } else {
      Expected<ObjectList> spectra = addedSpectraWithIDs(*context, work.spectraIDs, isFragmentSpectrum());
      if (!spectra) {
        failure = spectra.error();
        return;
      }
      for (std::size_t i = 0; i < spectra->size(); ++i) {
        if (auto* spectrum = dynamic_cast<SpectrumSingle*>((*spectra)[i])) {
          addPointsOfSpectrum(*spectrum, length, accumulator);
          // Done after each spectrum, so the batch doesn't pile up the points of all its spectra
          // in memory.
          ignoreResult(context->refreshObject(spectrum), "a refresh only releases its points");
        }
        // First asked after the tenth spectrum, at i = 9. Breaking off leaves a partial sum, which
        // is never shown because sumOfBatches and main both test for the cancel.
        if ((i + 1) % spectraPerAddingGroup == 0 && isCancelled()) break;
      }
    }
    failure = context->readErrorSince(readErrors);
    context->reset();
  });
  Expected<void> read;
  // With no files, or after a failure, this step is skipped and read keeps its initial value,
  // which is success.
  if (ran && !failure && !files.empty()) {
    Expected<std::unique_ptr<RunSpectrumFiles>> spectrumFiles = RunSpectrumFiles::of(services_);
    if (!spectrumFiles) {
      failure = spectrumFiles.error();
    } else {
      // One worker: the batch adds its spectra in turn, as the batches' sums are added in turn. Each
      // file is read once and not kept: a sum sweeps through a stretch of the run.
      read = RunSpectraReader(services_, work.model, **spectrumFiles)
                 .readWithGridIndexes(
                     files,
                     [&](std::size_t, std::size_t, std::span<const XYPoint> points,
                         std::span<const std::uint64_t> gridIndexes) {
                       // Points whose grid index lies at or beyond the array's end are dropped,
                       // not moved to the last cell.
                       for (std::size_t i = 0; i < points.size(); ++i)
                         if (gridIndexes[i] < length) accumulator.add(gridIndexes[i], points[i].y);
                     },
                     {.workers = 1, .keepsFiles = false});
    }
  }
  GridIndexSums sums = accumulator.take();  // leaves the accumulator empty on every path
  if (!ran) return std::unexpected(ran.error());
  if (failure) return std::unexpected(*failure);
  // A cancelled read is not reported as an error: the partial sums go back as a normal result, and
  // the cancelled operation discards them.
  if (!read && !read.error().is(Error::Code::cancelled)) return std::unexpected(read.error());
  return sums;
}

void SpectrumAddingOperation::displayOnMainQueue(std::vector<double> mzValues, std::vector<double> intensities,
                                                 Interval range) {
  // A weak pointer, so that the waiting display block doesn't keep the operation alive. If the
  // operation is already gone when the block runs, the spectrum is still shown.
  std::weak_ptr<Operation> self = weak_from_this();
  auto display =
      std::make_shared<BlockOperation>([self, block = request().displayBlock, name = spectrumName(range),
                                        mzValues = std::move(mzValues), intensities = std::move(intensities)] {
        const std::shared_ptr<Operation> operation = self.lock();
        // Asked once more on the main queue, because a cancel may arrive between queuing the
        // display and running it.
        if (operation && operation->isCancelled()) return;
        block(name, mzValues, intensities);
      });
  mustSucceed(MainQueue::shared().addOperation(display));
}

}  // namespace tessivane
