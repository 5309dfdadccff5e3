// ChargeStateDeterminationOperation - the charge states of an ion group's ions from their isotope
// patterns in a chromatogram.
#include "operations/ions/ChargeStateDeterminationOperation.h"

#include <algorithm>
#include <unordered_map>

#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/FitWorkObjects.h"
#include "numerics/spectrum/SpectrumAccess.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

// Resolves one entry of the time index to a spectrum in the run's own context, so the result may
// be used only on that context's queue and until its next reset. The position is not checked here:
// it must lie below the size of the index. Callers must expect null.
Spectrum* chargeStateSpectrumAtPosition(Chromatogram& run, const SpectrumTimeIndex& index, std::size_t position) {
  ManagedObjectContext* context = run.managedObjectContext();
  return context != nullptr ? existingObject<Spectrum>(*context, index.spectrumIDs[position]) : nullptr;
}

// A slice only reads: straight from the store when it may, else through the operation's context.
std::unique_ptr<ManagedObjectContext> sliceContext(const ChargeStateDeterminationOperation::Work& work) {
  // Without a store, unsaved changes may exist that a read from the store would miss, so the
  // slice's context is made from the one in work, which is the context runSlices was given.
  if (work.store == nullptr) return newOperationContext(*work.mainObjectContext);
  auto context = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
  context->setPersistentStoreCoordinator(work.store);
  context->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  return context;
}

}  // namespace

ChargeStateDeterminationOperation::ChargeStateDeterminationOperation(ProcessServices services,
                                                                     ChargeStateDeterminationRequest request)
    : chromatogramID_(std::move(request.chromatogramID)),
      ionGroupID_(std::move(request.ionGroupID)),
      progressManager_(std::move(request.progressManager)),
      services_(std::move(services)) {
  // Taken from the member, because the parameter has already been moved from when the body runs.
  subOperations_.setQueue(&services_.defaultQueue());
}

// The slices poll this operation's own cancelled flag between batches and after each ion with a
// result, so the call to the base class is what ends a slice that is already running.
void ChargeStateDeterminationOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager_.get(), subOperations_);
  Operation::cancel();
}

void ChargeStateDeterminationOperation::abort(ProgressManager* sender) {
  if (sender != nullptr) sender->closeWindow();
  cancel();
}

// Runs in three steps: the ions are copied out as plain values, slices determine the charges on
// other threads, and the results are written back through the context created here. Only this last
// step changes stored data.
void ChargeStateDeterminationOperation::main() {
  if (!chromatogramID_ || !ionGroupID_ || isCancelled()) return;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  // Shared and const, so that all slices read one list without copying or locking it.
  auto ions = std::make_shared<const std::vector<IonSpot>>(ionSpots(*context));
  if (ions->empty()) return;

  ProgressManager* progress = progressManager_.get();
  if (progress != nullptr) {
    progress->setMaximumIndicatorValue(static_cast<double>(ions->size()));
    progress->setCancellationHandler([weak = weak_from_this(), progress] {
      // The handler holds the operation weakly: it does not prolong its life, and does nothing
      // once the operation is gone.
      if (std::shared_ptr<Operation> operation = weak.lock())
        static_cast<ChargeStateDeterminationOperation&>(*operation).abort(progress);
    });
    progress->showWindow();
  }
  const std::vector<ChargeStates> found = runSlices(*context, std::move(ions));
  // A cancelled run stores nothing, although its slices may have returned part of their results. A
  // run that only passed the deadline is not cancelled itself and stores what it has.
  if (!isCancelled()) numberOfDeterminedChargeStates_ = storeChargeStates(*context, found);
  mustSucceed(context->performAndWait([&] { context->reset(); }));
  removeFinishedSubOperations();
  if (progress != nullptr) {
    progress->setCancellationHandler(nullptr);
    progress->closeWindow();
  }
}

// Copies ID, retention time and m/z of each ion while on the context's queue, since the slices run
// on other threads and must not touch the group. A group that no longer exists gives an empty
// list, which ends main early.
std::vector<ChargeStateDeterminationOperation::IonSpot> ChargeStateDeterminationOperation::ionSpots(
    ManagedObjectContext& context) const {
  std::vector<IonSpot> spots;
  mustSucceed(context.performAndWait([&] {
    auto* group = existingObject<IonGroup>(context, ionGroupID_);
    if (group == nullptr) return;
    ChromatographicIonSet ions = group->ionSet();
    // Ascending m/z fixes which ions share a slice; ions of equal m/z keep the order of the set.
    std::ranges::stable_sort(ions, [](const auto& a, const auto& b) { return a->mzValue() < b->mzValue(); });
    spots.reserve(ions.size());
    for (const std::shared_ptr<ChromatographicIon>& ion : ions)
      spots.push_back({ion->id(), ion->retentionTime(), ion->mz()});
  }));
  return spots;
}

std::vector<ChargeStateDeterminationOperation::ChargeStates> ChargeStateDeterminationOperation::runSlices(
    ManagedObjectContext& context, std::shared_ptr<const std::vector<IonSpot>> ions) {
  const auto threads = static_cast<std::size_t>(services_.threadCount());
  const std::vector<WorkSlice> cuts = workSlices(ions->size(), minimumIonsPerSlice, threads);
  // Sized before the first slice starts and not resized afterwards, since each slice holds a
  // pointer to its element.
  std::vector<ChargeStates> found(cuts.size());  // each slice writes only its own
  std::vector<std::shared_ptr<Operation>> started;
  const std::shared_ptr<PersistentStoreCoordinator> store = storeForSlices(context);
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    Work work{&context, *chromatogramID_, ions, IndexRange{cuts[i].first, cuts[i].count}, store};
    // The block refers to this operation and to an element of a local vector, so the function must
    // not return before every started slice has ended; the wait below ensures that.
    auto slice = std::make_shared<BlockOperation>(
        [this, work = std::move(work), result = &found[i]] { *result = chargeStateDeterminationInChromatogram(work); });
    // A slice that could not be queued leaves its element empty: its ions keep their charge states
    // while the other slices go on.
    if (Expected<void> added = subOperations_.add(slice); !added) {
      addError(added.error());
      continue;
    }
    started.push_back(std::move(slice));
  }
  // Slices past the deadline are cancelled and awaited: what they found so far still counts.
  if (!subOperations_.waitFor(started).empty())
    addError(Error::timedOut("The charge state determination did not finish within an hour; the ions not reached "
                             "keep their charge states."));
  return found;
}

// Gives the store only when neither the main context nor the operation's context has unsaved
// changes. Otherwise null, which makes sliceContext read through the operation's context. Decided
// once, so all slices of a run read the same way.
std::shared_ptr<PersistentStoreCoordinator> ChargeStateDeterminationOperation::storeForSlices(
    ManagedObjectContext& context) const {
  ManagedObjectContext& mainContext = services_.mainContext();
  bool unsaved = true;
  ignoreResult(mainContext.performAndWait([&] { unsaved = mainContext.hasChanges(); }),
               "refused only when no thread runs the main queue: the context then counts as unsaved");
  if (!unsaved) mustSucceed(context.performAndWait([&] { unsaved = context.hasChanges(); }));
  return unsaved ? nullptr : context.sharedPersistentStoreCoordinator();
}

// Returns the number of ions given a charge other than 0, or 0 when either save fails. The set is
// read anew here: ions that have left it since ionSpots are ignored, and ions without a result
// keep their charge.
std::uint64_t ChargeStateDeterminationOperation::storeChargeStates(ManagedObjectContext& context,
                                                                   const std::vector<ChargeStates>& found) {
  std::unordered_map<Uuid, std::int64_t> chargeByIon;
  for (const ChargeStates& slice : found)
    for (const auto& [id, charge] : slice) chargeByIon.insert_or_assign(id, charge);
  if (chargeByIon.empty()) return 0;
  std::uint64_t determined = 0;
  mustSucceed(context.performAndWait([&] {
    auto* group = existingObject<IonGroup>(context, ionGroupID_);
    if (group == nullptr) return;
    // The ions are values inside the group's archived set: they change only by storing the set anew.
    ChromatographicIonSet ions = group->ionSet();
    std::uint64_t set = 0;
    for (const std::shared_ptr<ChromatographicIon>& ion : ions) {
      auto charge = chargeByIon.find(ion->id());
      if (charge == chargeByIon.end()) continue;
      // A result of 0 means that no charge was found; it replaces an earlier charge but is not
      // counted.
      ion->setChargeState(charge->second);
      if (charge->second != 0) ++set;
    }
    group->setIonSet(std::move(ions));
    // On failure determined stays 0, so the main context is not saved below.
    if (Expected<void> saved = context.save(); !saved) return addError(saved.error());
    determined = set;
  }));
  if (determined == 0) return 0;
  ManagedObjectContext& mainContext = services_.mainContext();
  bool reachedStore = true;
  if (Expected<void> ran = mainContext.performAndWait([&] {
        if (Expected<void> saved = mainContext.save(); !saved) {
          addError(saved.error());
          reachedStore = false;
        }
      });
      !ran) {
    // Reached when the block could not be run at all; a failed save inside it has already been
    // reported there.
    addError(ran.error());
    reachedStore = false;
  }
  return reachedStore ? determined : 0;
}

// The body of one slice, run on a thread of the queue. It has its own context, fit work objects
// and peptide model, because these are changed during the work and must not be shared between
// slices.
ChargeStateDeterminationOperation::ChargeStates ChargeStateDeterminationOperation::chargeStateDeterminationInChromatogram(
    const Work& work) {
  ChargeStates found;
  if (work.mainObjectContext == nullptr || !work.ions) return found;
  // Both ends are clamped to the list: a range of 20 ions from 90 in a list of 100 gives 90 to
  // 100, thus 10 ions.
  const std::size_t first = std::min(work.ionsIndexRange.location, work.ions->size());
  const std::size_t last = std::min(work.ionsIndexRange.end(), work.ions->size());
  const std::span<const IonSpot> ions = std::span<const IonSpot>(*work.ions).subspan(first, last - first);
  if (ions.empty()) return found;
  Expected<FitWorkObjects> workObjects =
      FitWorkObjects::allocateForFittingFunction(FittingFunction::isotopeShapeFitFunction);
  if (!workObjects) {
    addError(workObjects.error());
    return found;
  }
  const std::unique_ptr<ManagedObjectContext> context = sliceContext(work);
  std::shared_ptr<const SpectrumModel> spectrumModel;
  mustSucceed(context->performAndWait([&] {
    if (auto* run = existingObject<Chromatogram>(*context, work.chromatogramID)) spectrumModel = run->spectrumModel();
  }));
  if (spectrumModel == nullptr) return found;
  PeptideModel peptideModel(spectrumModel, SpectrumSingle::nullSpectrum());
  bool stop = false;
  // The last batch may be shorter: 10 ions in batches of 4 are taken as 4, 4 and 2.
  for (std::size_t index = 0; index < ions.size() && !stop && !isCancelled(); index += ionsPerBatch) {
    const std::span<const IonSpot> batch = ions.subspan(index, std::min(ionsPerBatch, ions.size() - index));
    mustSucceed(context->performAndWait([&] {
      // The run is looked up in each batch, as the reset below invalidates the objects of the
      // batch before.
      if (auto* run = existingObject<Chromatogram>(*context, work.chromatogramID))
        stop = !determineBatch(*run, batch, peptideModel, *workObjects, found);
      // Lets go of the spectra loaded for the batch, so a slice's memory does not grow with its
      // number of ions.
      context->reset();
    }));
  }
  return found;
}

// Returns false only when cancelled, with the results so far kept in found. An ion without a
// spectrum, time range or data, or with an error, gets no entry and so keeps its stored charge.
bool ChargeStateDeterminationOperation::determineBatch(Chromatogram& run, std::span<const IonSpot> batch,
                                                       PeptideModel& peptideModel, FitWorkObjects& workObjects,
                                                       ChargeStates& found) {
  const SpectrumModel& spectrumModel = *peptideModel.spectrumModel();
  for (const IonSpot& ion : batch) {
    Spectrum* spectrum = spectrumAtTimePoint(run, ion.retentionTime);
    if (spectrum == nullptr) continue;
    const std::optional<Interval> times = summingTimeRange(run, *spectrum);
    if (!times) continue;
    Expected<std::vector<XYPoint>> data = spectrumDataFromTimeFromTimeToTimeBetweenXAndX(
        run, times->location, times->end(), ion.mz - mzWindowHalfWidth, ion.mz + mzWindowHalfWidth);
    if (!data) {
      addError(data.error());
      continue;
    }
    if (data->empty()) continue;
    const std::shared_ptr<const SpectrumAccess> access = spectrum->sharedSpectrumAccess();
    const std::size_t peak = peakIndex(*access, *data, ion.mz, spectrumModel.peakWidthAtX(ion.mz));
    peptideModel.setSpectrum(access);
    double firstIsotope = 0.0;
    Expected<std::optional<std::int64_t>> charge =
        peptideModel.chargeStateOfPeakWithMaximumAtIndexOfSpectrumData(peak, *data, firstIsotope, workObjects);
    peptideModel.setSpectrum(SpectrumSingle::nullSpectrum());  // the spectrum ends with the batch
    if (!charge) {
      addError(charge.error());
      continue;
    }
    // No determined charge is recorded as 0, unlike an error, which records nothing.
    found.emplace_back(ion.id, charge->value_or(0));
    if (charge->has_value() && progressManager_ != nullptr) progressManager_->incrementProgressbarBy(1.0);
    if (isCancelled()) return false;
  }
  return true;
}

// The time range runs from the start of the spectrum before the given one to the end of the second
// one after it, as far as the index reaches. In an index of 10, a remainder of 4 IDs gives
// position 6, and so the range from spectrum 5 to spectrum 8.
std::optional<Interval> ChargeStateDeterminationOperation::summingTimeRange(Chromatogram& run,
                                                                            const Spectrum& spectrum) {
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  const std::span<const ManagedObjectID> fromSpectrum = spectrumIDsFrom(*index, spectrum);
  if (fromSpectrum.empty()) return std::nullopt;
  const std::size_t position = index->size() - fromSpectrum.size();
  Spectrum* before = position > 0 ? chargeStateSpectrumAtPosition(run, *index, position - 1) : nullptr;
  // Clamped to the last spectrum: at position 9 of 10 this is the given spectrum itself.
  Spectrum* after = chargeStateSpectrumAtPosition(run, *index, std::min(position + 2, index->size() - 1));
  const double start = (before != nullptr ? before : &spectrum)->startX2().value_or(0.0);
  // Without an end time the range has length 0 and lies at start.
  const double end = (after != nullptr ? after : &spectrum)->endX2().value_or(start);
  return Interval{start, end - start};
}

// Index of the highest point near mz, where the summed peak may lie slightly off the ion's m/z.
// Requires data that is not empty, which determineBatch checks before the call.
std::size_t ChargeStateDeterminationOperation::peakIndex(const SpectrumAccess& spectrum, std::span<const XYPoint> data,
                                                         double mz, double peakWidth) {
  const double reach = peakSearchPeakWidths * peakWidth;
  // The interval is given as start and length: mz 500 with a reach of 0.02 covers 499.98 to
  // 500.02. The hint is the middle of the data, because the data window is centred on the same
  // m/z.
  const IndexRange range =
      spectrum.indexRangeForXRangeOfDataIndexHint(Interval{mz - reach, 2 * reach}, data, data.size() / 2);
  const std::size_t end = std::min(range.end(), data.size());
  // With fewer than two points in reach there is no maximum to search for, so the point closest to
  // mz is taken.
  if (range.length < 2 || range.location >= end) return spectrum.indexOfClosestPointToXOfData(mz, data);
  std::size_t top = range.location;
  for (std::size_t i = range.location + 1; i < end; ++i)
    if (data[i].y > data[top].y) top = i;
  return top;
}

}  // namespace tessivane
