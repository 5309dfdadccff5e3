// IonQuantificationOperation - the quantities of an ion group's ions in chromatograms.
#include "operations/ions/IonQuantificationOperation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <unordered_set>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessWorkers.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/LogCategory.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/datafiles/CheckedKeptFiles.h"
#include "stored/datafiles/StoredPointsCache.h"
#include "stored/quantification/BoundedPeakWidth.h"
#include "stored/quantification/ChromatogramQuantification.h"
#include "stored/quantification/ChromatogramRetentionTimes.h"
#include "stored/quantification/QuantificationType.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

// The counter it is applied to runs per slice: a slice of 25 ions renews the info text after its
// 10th and its 20th ion.
constexpr std::int64_t ionQuantificationInfoPeriod = 10;
// The stretch of a run the slices read at once, in peak widths: an ion reads up to
// transferPeakWidths either side of its time (the quantity's extraction less), and the slices,
// which walk the run side by side, drift apart by about half as much again.
constexpr double sharedWindowPeakWidths = 3.0 * IonQuantificationOperation::transferPeakWidths;
// Nine samples divide the run into eight equal steps with both ends included; a run from 0 to 60
// is sampled at 0, 7.5, 15 and so on up to 60.
constexpr int peakWidthSamples = 9;

// Copies the ion's values, so that the slices can work on them without touching the managed group.
IonQuantificationOperation::IonPosition ionPositionOf(const ChromatographicIon& ion) {
  return {ion.id(), ion.mzValue(), ion.mzMeasured(), ion.elutionTime(), ion.elutionTimeMeasured()};
}

// Whether the MS1 spectrum model knows the extent of its peaks.
bool spectrumModelKnowsPeakExtension(const Chromatogram& chromatogram) {
  std::shared_ptr<const SpectrumModel> model = chromatogram.spectrumModel();
  return model != nullptr && model->peakExtensionWithMaximumAtX(0.0).has_value();
}

// The MS1 spectra within the stretch the slices read at once, at the run's widest peaks: the data
// points files worth keeping in memory while they walk the run.
std::size_t sharedWindowFiles(Chromatogram& run) {
  // A missing or negative number of spectra counts as 0.
  const auto spectra = static_cast<double>(std::max<std::int64_t>(run.numberOfSpectra().value_or(0), 0));
  const Interval span = run.timeSpan();
  // Written as a negation so that a NaN length is caught along with zero and negative ones.
  // Without a usable span the whole run counts as the window, and the division below is avoided.
  if (!(span.length > 0)) return static_cast<std::size_t>(spectra);
  double width = 0;
  for (int sample = 0; sample < peakWidthSamples; ++sample) {
    const double time = span.location + span.length * sample / (peakWidthSamples - 1);
    width = std::max(width, boundedChromatographicPeakWidth(run, time));
  }
  // The window's share of the run is capped at 1 and the result rounded up: 1001 spectra, a run of
  // 60 and a window of 12 give 1001 * 0.2 = 200.2, hence 201 files.
  return static_cast<std::size_t>(std::ceil(spectra * std::min(1.0, sharedWindowPeakWidths * width / span.length)));
}

// The volumes of what the slices found, in the order of the ions they quantify (the slices took
// the ions by time).
IonVolumeSet volumesInRemainingOrder(std::span<const IonQuantificationOperation::SliceResult> results,
                                     std::span<const IonQuantificationOperation::IonPosition> ions,
                                     const ManagedObjectID& ionVolumeGroupID, const ManagedObjectID& ionGroupID) {
  // One entry per remaining ion, pointing into the slices' results, which therefore have to
  // outlive this function's loops. An entry stays null where no slice delivered a quantity.
  std::vector<const IonQuantificationOperation::IonQuantity*> byPlace(ions.size(), nullptr);
  for (const IonQuantificationOperation::SliceResult& result : results)
    for (const IonQuantificationOperation::IonQuantity& quantity : result.quantities)
      if (quantity.place < byPlace.size()) byPlace[quantity.place] = &quantity;
  IonVolumeSet volumes;
  volumes.reserve(ions.size());
  for (std::size_t place = 0; place < byPlace.size(); ++place) {
    const IonQuantificationOperation::IonQuantity* quantity = byPlace[place];
    // An ion without a quantity gets no volume at all rather than one of zero, so it does not pass
    // for quantified.
    if (quantity == nullptr) continue;
    auto volume = std::make_shared<IonVolume>(quantity->value, ionVolumeGroupID, nullptr);
    volume->setTypeOfQuantification(quantity->type);
    volume->setObjectInfo(IonReference{ionGroupID, ions[place].id});
    // These are the coordinates at which the quantity was taken in this chromatogram, after
    // refinement and transfer, so they can differ from the ion's own.
    volume->setQuantificationInfo(
        {{"mz", ArchiveValue(quantity->mz)}, {"retentionTime", ArchiveValue(quantity->retentionTime)}});
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

// Counts 0 when the ion group has no volume group for the chromatogram yet; main subtracts the
// result from the number of ions to size the progress bar.
std::size_t ionVolumeCount(const IonGroup& group, const Chromatogram* chromatogram) {
  IonVolumeGroup* volumes = group.ionVolumeGroupForChromatogram(chromatogram);
  return volumes != nullptr ? volumes->ionVolumeSet().size() : 0;
}

// Both saves, that of the operation's context and that of the main context, report their failure
// through this one wrapper.
Error ionQuantificationSaveError(const Error& saveError) {
  return customErrorWithDomainCodeErrorMessage(saveError, std::string(tessivaneErrorDomain),
                                               IonQuantificationOperation::saveErrorCode,
                                               "Error when quantifying ions. The store could not be saved.");
}

}  // namespace

// One chromatogram's visit: what main prepared for its slices.
struct IonQuantificationOperation::ChromatogramRound {
  // The context and the ids are filled in only when ions remain to be quantified. The slices
  // dereference the ids unchecked, so a round with an empty remaining list must not reach
  // runSlices.
  ManagedObjectContext* context = nullptr;
  std::optional<ManagedObjectID> chromatogramID;
  std::optional<ManagedObjectID> ionGroupID;
  std::optional<ManagedObjectID> ionVolumeGroupID;
  // The ion group's own chromatogram, to which the ions' times refer; unset when the group has
  // none, and then no transfer of times takes place.
  std::optional<ManagedObjectID> homeChromatogramID;
  // The index in this list is the place that travels with each quantity and leads it back to its
  // ion, so the list must not be reordered between runSlices and storeResults.
  std::vector<IonPosition> remaining;
  std::size_t sharedWindowFiles = 0;
};

// Slices already running stop on their own, because their loops ask this operation's isCancelled
// before each batch and after each ion.
void IonQuantificationOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager().get(), slices_);
  Operation::cancel();
}

IonQuantificationOperation::IonQuantificationOperation(ProcessServices services, IonQuantificationRequest request)
    : IonQuantification(std::move(request)), services_(std::move(services)) {
  // The queue is taken from the member, as the constructor's parameter has been moved from by now.
  slices_.setQueue(&services_.defaultQueue());
}

// Chromatograms are handled one after the other: prepare, run the slices, store. Work is parallel
// only within a chromatogram, and its results are stored before the next one starts, so a cancel
// loses the current chromatogram's results but not those already saved.
void IonQuantificationOperation::main() {
  if (isCancelled()) return;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());

  std::vector<ManagedObjectID> chromatogramIDs;
  std::int64_t workTotal = 0;
  mustSucceed(context->performAndWait([&] {
    chromatogramIDs = chromatogramsToVisit(*context);
    auto* group = existingObject<IonGroup>(*context, ionGroupID());
    // Clearing the list is what ends the run when the ion group is gone: the check after this
    // block returns on an empty list.
    if (group == nullptr) return chromatogramIDs.clear();
    const std::size_t ions = group->ionSet().size();
    for (const ManagedObjectID& id : chromatogramIDs) {
      const std::size_t done = ionVolumeCount(*group, existingObject<Chromatogram>(*context, id));
      // The comparison guards the unsigned subtraction: 40 ions with 45 volumes add 0 instead of
      // wrapping around to a huge number.
      workTotal += static_cast<std::int64_t>(ions > done ? ions - done : 0);
    }
  }));
  // With nothing left to quantify the run ends before the progress window is shown.
  if (chromatogramIDs.empty() || workTotal < 1) return;

  ProgressManager* progress = progressManager().get();
  if (progress != nullptr) {
    progress->setMaximumIndicatorValue(static_cast<double>(workTotal));
    // The handler holds the operation weakly, so the progress manager, which the operation itself
    // refers to, does not keep it alive; once the operation is gone the handler does nothing.
    progress->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });
    progress->showWindow();
  }
  std::int64_t quantified = 0;
  for (const ManagedObjectID& chromatogramID : chromatogramIDs) {
    ChromatogramRound round;
    // False comes from a cancel or from a volume group that could not be inserted, and gives up
    // the remaining chromatograms too.
    if (!prepareChromatogram(*context, chromatogramID, round)) break;
    // Nothing remains when all the ions have volumes, but also when the group or the chromatogram
    // no longer resolves; either way the next chromatogram gets its turn.
    if (round.remaining.empty()) continue;
    std::vector<SliceResult> results = runSlices(round);
    // The files the slices kept are of no more use here: the save reads none, and held through
    // it they would add to its peak.
    const StoredPointsCache::WorkingSet savingReadsNoFiles(0);
    returnFreedMemoryToSystem();  // the slices' last batches and contexts, before the volumes are made
    // Results of cancelled slices are incomplete, so they are dropped here before anything is
    // stored.
    if (isCancelled()) break;
    quantified += static_cast<std::int64_t>(storeResults(*context, round, std::move(results)));
  }
  if (progress != nullptr) {
    // The handler goes first, so that the closing window can no longer cancel a run that is
    // already over.
    progress->setCancellationHandler(nullptr);
    progress->closeWindow();
  }
  numberOfQuantifiedIons_ = quantified;
}

// The group's chromatograms come first, then the single one; an id that does not resolve adds
// nothing. Runs on the queue of the context.
std::vector<ManagedObjectID> IonQuantificationOperation::chromatogramsToVisit(ManagedObjectContext& context) const {
  std::vector<ManagedObjectID> ids;
  if (auto* group = existingObject<ChromatogramGroup>(context, chromatogramGroupID()))
    for (Chromatogram* chromatogram : group->chromatograms()) ids.push_back(chromatogram->objectID());
  if (auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID()))
    ids.push_back(chromatogram->objectID());
  return ids;
}

bool IonQuantificationOperation::prepareChromatogram(ManagedObjectContext& context,
                                                     const ManagedObjectID& chromatogramID,
                                                     ChromatogramRound& round) {
  // Only a failed insertion clears this flag. A missing group or chromatogram leaves it set and
  // the round empty, which main skips.
  bool goOn = true;
  mustSucceed(context.performAndWait([&] {
    auto* group = existingObject<IonGroup>(context, ionGroupID());
    auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID);
    if (group == nullptr || chromatogram == nullptr) return;
    IonVolumeGroup* volumes = group->ionVolumeGroupForChromatogram(chromatogram);
    // Ions are recognised by address, so this relies on ionWith and ionSet handing out the same
    // objects of the group.
    std::unordered_set<const ChromatographicIon*> quantified;
    if (volumes != nullptr) {
      for (const std::shared_ptr<IonVolume>& volume : volumes->ionVolumeSet()) {
        const IonVolumeObjectKey key = volume->objectID();
        // A volume whose key is not a Uuid, or whose ion is no longer in the group, marks no ion
        // as quantified.
        if (const Uuid* id = std::get_if<Uuid>(&key))
          if (std::shared_ptr<ChromatographicIon> ion = group->ionWith(*id)) quantified.insert(ion.get());
      }
    }
    for (const std::shared_ptr<ChromatographicIon>& ion : group->ionSet())
      if (!quantified.contains(ion.get())) round.remaining.push_back(ionPositionOf(*ion));
    if (round.remaining.empty()) return;

    // The analysis is done once here, before the slices start, and only when the model is absent
    // or cannot tell the extent of its peaks.
    if (!spectrumModelKnowsPeakExtension(*chromatogram)) analyzeSpectrumPeaks(*chromatogram);
    round.sharedWindowFiles = sharedWindowFiles(*chromatogram);
    // A new volume group is made only at this point, after the check for remaining ions, so a
    // chromatogram with nothing to do does not gain an empty one.
    if (volumes == nullptr) {
      Expected<IonVolumeGroup*> inserted = context.insertNewObject<IonVolumeGroup>("IonVolumeGroup");
      if (!inserted) {
        addError(inserted.error());
        goOn = false;
        return;
      }
      volumes = *inserted;
      volumes->setChromatogram(chromatogram);
      volumes->setIonGroup(group);
    }
    round.context = &context;
    round.chromatogramID = chromatogramID;
    round.ionGroupID = group->objectID();
    round.ionVolumeGroupID = volumes->objectID();
    if (Chromatogram* home = group->chromatogram()) round.homeChromatogramID = home->objectID();
  }));
  return goOn && !isCancelled();
}

std::vector<IonQuantificationOperation::SliceResult> IonQuantificationOperation::runSlices(ChromatogramRound& round) {
  const auto threads = static_cast<std::size_t>(services_.threadCount());
  // The cuts fix how many slices there are and how large each is; which ions a slice gets is
  // decided by the dealing below.
  const std::vector<WorkSlice> cuts = workSlices(round.remaining.size(), minimumIonsPerSlice, threads);
  // The slices walk the run side by side, reading the same files at about the same time.
  std::vector<double> times;
  times.reserve(round.remaining.size());
  for (const IonPosition& ion : round.remaining) times.push_back(ion.retentionTime());
  // Each share lists positions in the remaining ions. Dealing by time gives the slices ions spread
  // along the run, where contiguous pieces would send them to different stretches and make the
  // shared window of kept files useless.
  const std::vector<std::vector<std::size_t>> shares = dealtByKey(times, cuts);
  // Holds for the whole function, so the files stay in memory until the last slice has ended.
  const StoredPointsCache::WorkingSet keptFiles(round.sharedWindowFiles);
  // Each slice writes only its own result.
  std::vector<SliceResult> results(cuts.size());
  std::vector<std::shared_ptr<Operation>> started;
  // Announces as many slices as there are cuts, so sliceEnded has to be called once for each cut,
  // whether its slice ran or not.
  readWorkers_.start(threads, cuts.size());
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    // The work carries its own copies of ids, ions and places, so the slices share no mutable
    // list. Ions and places are parallel: ions[k] is the remaining ion at places[k].
    Work work{round.context, *round.chromatogramID, {}, shares[i], *round.ionVolumeGroupID, *round.ionGroupID,
              round.homeChromatogramID};
    work.ions.reserve(shares[i].size());
    for (std::size_t position : shares[i]) work.ions.push_back(round.remaining[position]);
    // The block keeps a pointer into results, which is valid because the vector got its full size
    // beforehand and does not grow.
    auto slice = std::make_shared<BlockOperation>([this, work = std::move(work), result = &results[i]] {
      *result = quantifyIonsInChromatogram(work);
      readWorkers_.sliceEnded();
    });
    if (Expected<void> added = slices_.add(slice); !added) {
      addError(added.error());
      // A slice that could not be queued will not report its end itself. Its result stays empty,
      // so its ions get no volumes and still count as remaining in a later run.
      readWorkers_.sliceEnded();
      continue;
    }
    started.push_back(std::move(slice));
  }
  // The wait must cover all the started slices: their blocks use this operation and the local
  // results, which the return hands away.
  ignoreResult(slices_.waitFor(started), "no deadline: every slice ends");
  slices_.removeFinished();
  return results;
}

std::size_t IonQuantificationOperation::storeResults(ManagedObjectContext& context, const ChromatogramRound& round,
                                                     std::vector<SliceResult> results) {
  // The refined positions by ion id. The map stays empty when a chromatogram group is quantified,
  // since the slices then measure no positions.
  std::map<Uuid, IonPosition> measured;
  for (const SliceResult& result : results)
    for (const IonPosition& position : result.measured) measured.insert_or_assign(position.id, position);
  IonVolumeSet volumes = volumesInRemainingOrder(results, round.remaining, *round.ionVolumeGroupID, *round.ionGroupID);
  // The volumes hold copies of what they need, so the slices' results can go before the saves,
  // which take much memory themselves.
  results.clear();
  const std::size_t stored = volumes.size();
  // Saving takes two steps, first this context into its parent, then the main context. If the
  // first fails, the second is not tried.
  if (!saveInOperationContext(context, round, std::move(volumes), measured)) return stored;
  // What this context let go of lies in this thread's arena, where the parent's save cannot use it.
  returnFreedMemoryToSystem();
  ManagedObjectContext& mainContext = services_.mainContext();
  // The main context is saved on its own queue. A save that fails and a block that could not be
  // run are both recorded as a save error.
  if (Expected<void> ran = mainContext.performAndWait([&] {
        if (Expected<void> done = mainContext.save(); !done) addError(ionQuantificationSaveError(done.error()));
      });
      !ran)
    addError(ionQuantificationSaveError(ran.error()));
  return stored;
}

bool IonQuantificationOperation::saveInOperationContext(ManagedObjectContext& context, const ChromatogramRound& round,
                                                        IonVolumeSet volumes,
                                                        const std::map<Uuid, IonPosition>& measured) {
  bool saved = false;
  // The objects are looked up again by id. If either group has gone in the meantime, nothing is
  // changed and the answer is false.
  mustSucceed(context.performAndWait([&] {
    auto* volumeGroup = existingObject<IonVolumeGroup>(context, round.ionVolumeGroupID);
    auto* group = existingObject<IonGroup>(context, round.ionGroupID);
    if (volumeGroup == nullptr || group == nullptr) return;
    if (!measured.empty()) {
      // The ions are values inside the group's archived set: they change only by storing the set anew.
      ChromatographicIonSet ions = group->ionSet();
      for (const std::shared_ptr<ChromatographicIon>& ion : ions) {
        auto found = measured.find(ion->id());
        // Ions that were not measured in this round keep the positions they have.
        if (found == measured.end()) continue;
        ion->setElutionTimeMeasured(found->second.elutionTimeMeasured);
        ion->setMzMeasured(found->second.mzMeasured);
      }
      group->setIonSet(std::move(ions));
    }
    const bool volumesAdded = !volumes.empty();
    volumeGroup->addIonVolumes(volumes);
    // Drops this function's references to the volumes; otherwise they would stay in memory through
    // the archiving below and its release of the set would free little.
    volumes.clear();
    if (volumesAdded) {
      // Archived now, the set in memory goes: held until the save ends, its members would lie
      // beside the archive and the save's copies of it, the peak of the memory the work takes. The
      // save stores the same bytes. Their pages go back at once: the parent's thread, which takes
      // the copies, cannot use them.
      volumeGroup->setIonVolumes(volumeGroup->ionVolumes());
      returnFreedMemoryToSystem();
    }
    // On failure the error is recorded and saved stays false, which keeps the caller from saving
    // the main context.
    if (Expected<void> done = context.save(); !done) return addError(ionQuantificationSaveError(done.error()));
    saved = true;
    // The parent has them now: the volumes, the ions and their archives go before it saves them.
    context.refreshAllObjects();
  }));
  return saved;
}

// Runs on a worker thread with a context and fit work objects of its own. The ions go in batches,
// each in one block on the context's queue, and the quantities leave as plain values, so they
// survive the reset after each batch.
IonQuantificationOperation::SliceResult IonQuantificationOperation::quantifyIonsInChromatogram(const Work& work) {
  SliceResult result;
  // Places and ions are read with the same index, so lists of different length are refused with an
  // empty result.
  if (work.mainObjectContext == nullptr || work.places.size() != work.ions.size()) return result;
  result.quantities.reserve(work.ions.size());
  // Positions are measured only when a single chromatogram is quantified, so with a chromatogram
  // group no room is reserved for them.
  result.measured.reserve(chromatogramGroupID() ? 0 : work.ions.size());
  // The default is read once per slice, so a change of the setting does not mix two types within a
  // slice.
  const std::int64_t type =
      quantifyByPeakMatchingFromDefaults() ? QuantificationType::fittedPeakArea : QuantificationType::dataIntegral;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(*work.mainObjectContext);
  // The fit's work objects are allocated once and reused for all the ions of the slice; they must
  // not be shared between slices, which run at the same time.
  Expected<MarquardtFit> workObjects = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
  if (!workObjects) {
    addError(workObjects.error());
    return result;
  }
  std::int64_t counter = 0;
  for (std::size_t index = 0; index < work.ions.size() && !isCancelled(); index += ionsPerBatch) {
    // The last batch may be shorter: if ionsPerBatch were 50, 120 ions would go as 50, 50 and 20.
    const std::size_t count = std::min(ionsPerBatch, work.ions.size() - index);
    mustSucceed(context->performAndWait([&] {
      // A batch traces and fits windows around its ions again and again: each file it reads is
      // checked against the disk once per batch.
      const CheckedKeptFiles checkedOncePerBatch;
      quantifyBatch(*context, work, index, count, &*workObjects, type, result, counter);
      // A failed save is only logged, because the quantities are already in result and do not
      // depend on it.
      if (Expected<void> saved = context->save(); !saved)
        logError(operationsLogCategory,
                 fmt::format("Could not save file while quantifying ions. Reason: {}", saved.error().description()));
      // The reset discards the context's objects, so no pointer to one may be carried from batch
      // to batch; quantifyBatch looks them up anew for that reason.
      context->reset();
    }));
    // What a batch read and decoded is freed in its slice's arena; kept there, the arenas grow
    // with the ions as they fragment.
    returnFreedMemoryToSystem();
  }
  return result;
}

void IonQuantificationOperation::quantifyBatch(ManagedObjectContext& context, const Work& work, std::size_t first,
                                               std::size_t count, MarquardtFit* workObjects, std::int64_t type,
                                               SliceResult& result, std::int64_t& counter) {
  auto* chromatogram = existingObject<Chromatogram>(context, work.chromatogramID);
  // Without the chromatogram the batch yields no quantities, and its ions stay unquantified.
  if (chromatogram == nullptr) return;
  auto* chromatogramGroup = existingObject<ChromatogramGroup>(context, chromatogramGroupID());
  // Refined positions are written back to the ions only in this case; with several chromatograms
  // there would be competing positions for the same ion.
  const bool linkedToOneChromatogram = !chromatogramGroupID().has_value();
  Chromatogram* home = existingObject<Chromatogram>(context, work.homeChromatogramID);
  // Comparing pointers is enough, as both objects come from the same context. A group without a
  // home chromatogram is treated as being at home, so its times are used unconverted.
  const bool atHome = home == nullptr || home == chromatogram;

  for (std::size_t index = first; index < first + count; ++index) {
    // The share is taken anew for each ion rather than once per slice, so a slice can profit when
    // others have ended.
    const ProcessWorkerShare share(readWorkers_.share(services_));
    IonPosition ion = work.ions[index];
    double mz = ion.mz();
    double time = ion.retentionTime();
    if (linkedToOneChromatogram) {
      // Time and m/z depend on each other: the time is sought along the trace at the current m/z,
      // then the m/z is read at that time. The second pass repeats both from the improved values.
      // When no peak is found in time, the time used so far is kept.
      for (int round = 0; round < 2; ++round) {
        ion.elutionTimeMeasured =
            preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*chromatogram, mz, time, refinementPeakWidths)
                .value_or(time);
        time = ion.retentionTime();
        ion.mzMeasured = preciseMZValueOfPeakAtLocalToTime(*chromatogram, mz, time);
        mz = ion.mz();
      }
      result.measured.push_back(ion);
    }
    // In another chromatogram the time is first converted by the chromatogram group, when there is
    // one, and then corrected to a peak near the converted time. If none is found, the converted
    // time stands. The new m/z and time serve this quantity only and do not enter the measured
    // positions.
    if (!atHome) {
      const double converted = chromatogramGroup != nullptr
                                   ? chromatogramGroup->convertTimeFromChromatogramToChromatogram(time, home, chromatogram)
                                   : time;
      time = preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*chromatogram, mz, converted,
                                                                          transferPeakWidths)
                 .value_or(converted);
      mz = preciseMZValueOfPeakAtLocalToTime(*chromatogram, mz, time);
    }
    const ChromatographicQuantity quantity =
        quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
            *chromatogram, mz, time, 0.0, type, workObjects, nullptr);
    // The place, not the position within the slice, is stored, because the slices' ions are
    // interleaved and have to be put back in order later.
    result.quantities.push_back({work.places[index], quantity.quantity, static_cast<std::uint64_t>(type), mz, time});

    ++counter;
    advanceProgress(counter);
    // The check follows the push, so the current ion's quantity is complete; the loop over batches
    // then ends as well.
    if (isCancelled()) return;
  }
}

// Called from the slices at the same time, once per ion; the bar adds up the steps of them all.
void IonQuantificationOperation::advanceProgress(std::int64_t counter) const {
  ProgressManager* progress = progressManager().get();
  if (progress == nullptr) return;
  progress->incrementProgressbarBy(1.0);
  // The slice's counter only decides when the text is renewed. The number shown is the window's
  // total, so a slice at its 20th ion may report 57.
  if (counter % ionQuantificationInfoPeriod == 0)
    progress->setInfoText(fmt::format("{} ions quantified.", progress->indicatorValue()));
}

}  // namespace tessivane
