// MarkerCharacterizationOperation - stage 4: the quantities of the markers with a correlation-based
// time in the run, of their reference ions and of their correlated fragments.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <optional>
#include <span>
#include <vector>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessWorkers.h"
#include "foundations/SliceWorkerShares.h"
#include "numerics/XYPoint.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumCaches.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ChromatographicDataPoints.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/groups/IonVolume.h"
#include "stored/quantification/ChromatogramQuantification.h"
#include "stored/quantification/FragmentCoveringPrecursors.h"
#include "stored/quantification/PrecursorSelectionQuantification.h"
#include "stored/quantification/QuantificationType.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "operations/CorrelatedPeptideQuantification.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"
#include "operations/markers/MarkerCharacterizationOperation.h"
#include "operations/markers/MarkerQuantificationBatches.h"
#include "operations/markers/WritesBehindSlices.h"

namespace tessivane {
namespace {

constexpr std::string_view markerQuantificationErrorText =
    "Error when quantifying molecular markers. The store could not be saved.";

Error markerQuantificationSaveError(const Error& underlying) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain),
                                               MarkerCharacterizationOperation::quantificationSaveErrorCode,
                                               std::string(markerQuantificationErrorText));
}

// Records where a quantity was measured. A reference ion's entry carries the shifted m/z, not the
// marker's own.
ArchiveValue::Dictionary markerQuantificationInfo(double mz, double time) {
  return {{"mz", ArchiveValue(mz)}, {"retentionTime", ArchiveValue(time)}};
}

// Decoded points a slice's markers read stay while they fit in this budget, so that markers close
// in time share them; past it they go, or a batch's worth would stay in every slice.
constexpr std::size_t decodedPointsBudgetBytes = std::size_t{8} << 20;

// Counts capacity rather than size, because the budget is about the memory held, including what
// the vectors reserved beyond their points.
std::size_t decodedBytes(const SpectrumCaches& caches) {
  return (caches.dataArray.capacity() + caches.modeledDataArray.capacity()) * sizeof(XYPoint);
}

// Adds up the decoded points of the spectra registered in the context. Within the budget nothing
// is touched; beyond it, the points of every unchanged spectrum go, not just the excess, so the
// next markers start almost from nothing.
void releaseDecodedPointsBeyondBudget(ManagedObjectContext& context) {
  std::vector<Spectrum*> decoded;
  std::size_t bytes = 0;
  for (ManagedObject* object : context.registeredObjects())
    if (auto* spectrum = dynamic_cast<Spectrum*>(object); spectrum != nullptr && !spectrum->isFault()) {
      const std::size_t held = decodedBytes(spectrum->caches());
      if (held == 0) continue;
      bytes += held;
      decoded.push_back(spectrum);
    }
  if (bytes <= decodedPointsBudgetBytes) return;
  for (Spectrum* spectrum : decoded) {
    if (spectrum->hasChanges()) continue;  // its points may not be written yet
    // Assigning an empty vector gives the memory back, whereas clear() would keep the capacity
    // that decodedBytes counts.
    spectrum->caches().dataArray = std::vector<XYPoint>();
    spectrum->caches().modeledDataArray = std::vector<XYPoint>();
  }
}

// The chromatogram each marker's quantity is fitted to, as the quantity would extract it, read
// for all the markers at once: a batch's markers lie close in time and read the same spectra. Empty
// points where the read failed (as a failed extraction leaves the quantity); none for a missing
// marker, a marker without a time and a run that extracts nothing.
std::vector<std::optional<ChromatographicDataPoints>> markerChromatogramsIn(std::span<MolecularMarker* const> markers,
                                                                            Chromatogram& chromatogram) {
  // Runs parallel to extractions: entry i names the marker that extraction i belongs to. With
  // markers 0 and 2 extracted it holds 0, 2, and the second answer goes back to marker 2.
  std::vector<std::size_t> extracted;  // the markers extracted for
  std::vector<ExtractionOfXAtX2> extractions;
  for (std::size_t m = 0; m < markers.size(); ++m) {
    if (markers[m] == nullptr) continue;
    // A missing time and a time of 0 are treated alike, here and in the quantification itself.
    const double time = markers[m]->correlationBasedTimeInChromatogram(&chromatogram).value_or(0.0);
    if (time == 0.0) continue;
    if (std::optional<ExtractionOfXAtX2> extraction = extractionOfXAtX2(chromatogram, markers[m]->mz(), time)) {
      extracted.push_back(m);
      extractions.push_back(*extraction);
    }
  }
  // Each request holds a span onto the range inside an element of extractions, so that vector must
  // neither grow nor go away before the read below is done.
  std::vector<RangeListInTimeWindow> requests;
  for (const ExtractionOfXAtX2& extraction : extractions)
    requests.push_back({std::span(&extraction.range, 1), extraction.t1, extraction.t2});
  std::vector<std::optional<ChromatographicDataPoints>> read = chromatographicDataPointsInTimeWindows(chromatogram, requests);
  // Every marker starts without a value. A failed read becomes a value with no points, so the
  // caller can tell it from a marker that nothing was extracted for.
  std::vector<std::optional<ChromatographicDataPoints>> chromatograms(markers.size());
  for (std::size_t i = 0; i < extracted.size(); ++i)
    chromatograms[extracted[i]] = read[i] ? std::move(*read[i]) : ChromatographicDataPoints{};
  return chromatograms;
}

// The markers' times in the run (0 for none), by which the slices take them: a batch of markers
// close in time reads the same fragment spectra, which its slice then decodes once.
std::vector<double> markerTimesIn(ManagedObjectContext& context, const std::vector<ManagedObjectID>& markerIDs,
                                  const Chromatogram& chromatogram) {
  // A missing marker still gets an entry, because the batches ignore times whose number differs
  // from that of the markers. Its 0 sorts ahead of all positive times.
  std::vector<double> times;
  times.reserve(markerIDs.size());
  for (const ManagedObjectID& markerID : markerIDs) {
    auto* marker = existingObject<MolecularMarker>(context, markerID);
    times.push_back(marker != nullptr ? marker->correlationBasedTimeInChromatogram(&chromatogram).value_or(0.0) : 0.0);
  }
  return times;
}

using SelectionSpectra = MarkerCharacterizationOperation::SelectionSpectra;

// The index of the run's MS1 spectra as context reads it; null for a run that does not resolve and
// for an empty index, which may be a failed read that each slice had better try again itself.
std::shared_ptr<const SpectrumTimeIndex> runSpectraOf(ManagedObjectContext& context,
                                                      const ManagedObjectID& chromatogramID) {
  // Filled inside the context's block but returned outside it, so the index must be shared rather
  // than borrowed from the run object.
  std::shared_ptr<const SpectrumTimeIndex> spectra;
  mustSucceed(context.performAndWait([&] {
    if (auto* run = existingObject<Chromatogram>(context, chromatogramID))
      if (std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(*run); !index->empty())
        spectra = std::move(index);
  }));
  return spectra;
}

// The indexes of the fragment spectra of the run's selections, without the empty ones: those the
// earlier stages kept (none when null), the others as context reads them.
std::shared_ptr<const SelectionSpectra> selectionSpectraOf(ManagedObjectContext& context,
                                                           const ManagedObjectID& chromatogramID,
                                                           const SelectionSpectra* kept) {
  auto spectra = std::make_shared<SelectionSpectra>();
  // Matches by object ID, since the kept indexes came from other contexts than the one whose
  // selections are walked here.
  auto keptIndexOf = [kept](const ManagedObjectID& selectionID) -> std::shared_ptr<const SpectrumTimeIndex> {
    if (kept == nullptr) return nullptr;
    const auto found = std::ranges::find_if(*kept, [&](const auto& entry) { return entry.first == selectionID; });
    return found != kept->end() ? found->second : nullptr;
  };
  mustSucceed(context.performAndWait([&] {
    if (auto* run = existingObject<Chromatogram>(context, chromatogramID))
      for (PrecursorSelection* selection : run->precursorSelections()) {
        // A kept index saves the read; only a selection without one has its fragment spectra
        // indexed through this context.
        std::shared_ptr<const SpectrumTimeIndex> index = keptIndexOf(selection->objectID());
        if (!index) index = selection->fragmentSpectrumIndex();
        if (!index->empty()) spectra->emplace_back(selection->objectID(), std::move(index));
      }
  }));
  return spectra;
}

// Gives the run object of a slice the shared index, unless it has one already. The get() blocks
// until quantifyMarkers has set the promise. A null answer leaves the cache unset. It is called
// for each batch, because the slice's context is reset after each one.
void adoptRunSpectra(Chromatogram& run, const std::shared_future<std::shared_ptr<const SpectrumTimeIndex>>& read) {
  if (run.caches().spectrumIndex || !read.valid()) return;
  if (const std::shared_ptr<const SpectrumTimeIndex>& index = read.get()) run.caches().spectrumIndex = index;
}

// Finds the selection by ID, as each slice has its own selection objects. A selection without an
// entry, such as one whose index was empty, is left as it is.
void adoptSelectionSpectra(PrecursorSelection& selection, const SelectionSpectra* spectra) {
  if (spectra == nullptr) return;
  for (const auto& [selectionID, index] : *spectra)
    if (selectionID == selection.objectID()) {
      selection.adoptFragmentSpectrumIndex(index);
      return;
    }
}

}  // namespace

// Works in three steps. The operation's context first finds or creates the group for the volumes.
// Then the slices take batches from a shared object while this call supplies the spectrum indexes
// and saves what they have finished. Once all slices have ended, the markers' volumes are attached
// to the group in one go, in list order.
void MarkerCharacterizationOperation::quantifyMarkers(const std::vector<ManagedObjectID>& markerIDs,
                                                      const ManagedObjectID& chromatogramID,
                                                      std::span<const double> markerTimes) {
  if (markerIDs.empty() || !managedObjectContext_) return;
  if (ProgressManager* progress = progressManager().get()) {
    progress->setMaximumIndicatorValue(static_cast<double>(markerIDs.size()));
    progress->setIndicatorValue(0);
    progress->setInfoText("Quantifying Markers");
  }
  ManagedObjectContext& context = *managedObjectContext_;
  std::optional<ManagedObjectID> ionVolumeGroupID;
  // Stage 3's answer spares a read of every marker before the slices can start.
  std::vector<double> times(markerTimes.begin(), markerTimes.end());
  mustSucceed(context.performAndWait([&] {
    auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID);
    auto* group = existingObject<MolecularMarkerGroup>(context, markerGroupID());
    if (chromatogram == nullptr || group == nullptr) return;
    // Times are only usable if there is one per marker; otherwise they are read from the markers
    // here.
    if (times.size() != markerIDs.size()) times = markerTimesIn(context, markerIDs, *chromatogram);
    // An existing group for this run is used again, so that a repeated run does not add a second
    // one.
    IonVolumeGroup* volumes = group->ionVolumeGroupForChromatogram(chromatogram);
    if (volumes == nullptr) {
      Expected<IonVolumeGroup*> inserted = context.insertNewObject<IonVolumeGroup>("IonVolumeGroup");
      if (!inserted) {
        addError(inserted.error());
        return;
      }
      volumes = *inserted;
      volumes->setChromatogram(chromatogram);
      volumes->setMolecularMarkerGroup(group);
    }
    // Only the ID leaves the block. The slices work in contexts of their own and cannot use this
    // context's object.
    ionVolumeGroupID = volumes->objectID();
  }));
  // Without an ID no slice starts. A missing run or marker group ends the stage quietly; a failed
  // insertion has already added its error.
  if (!ionVolumeGroupID) return;

  // Only the number of slices is used, not the ranges they would cover, as the batches share out
  // the markers while the slices run.
  const std::size_t sliceCount =
      workSlices(markerIDs.size(), minimumMarkersPerQuantificationSlice, static_cast<std::size_t>(processorCount()))
          .size();
  // The batches, worker shares and write counter are held by shared pointers, so each slice's copy
  // of the work keeps them alive.
  auto batches = std::make_shared<MarkerQuantificationBatches>(markerIDs, markersPerQuantificationBatch, times);
  // Each slice reads on its share of the processors: helpers queued by every slice would crowd
  // the processors the slices use already.
  auto readWorkers = std::make_shared<SliceWorkerShares>();
  readWorkers->start(static_cast<std::size_t>(processorCount()), sliceCount);
  auto writes = std::make_shared<WritesBehindSlices>(markersBetweenQuantificationWrites);
  // Both promises must be given a value, even a null one, because the slices wait on them. The
  // futures are shared so that every slice can read the same answer.
  std::promise<std::shared_ptr<const SpectrumTimeIndex>> runSpectra;
  std::promise<std::shared_ptr<const SelectionSpectra>> selectionSpectra;
  const QuantificationWork work{managedObjectContext_.get(),
                                chromatogramID,
                                batches,
                                *ionVolumeGroupID,
                                readWorkers,
                                writes,
                                runSpectra.get_future().share(),
                                selectionSpectra.get_future().share()};
  std::vector<std::shared_ptr<Operation>> slices;
  for (std::size_t i = 0; i < sliceCount; ++i) {
    auto slice = std::make_shared<BlockOperation>([this, work] { quantifyMarkersAndFragmentsInChromatogram(work); });
    // The end is reported from the completion block, not from the slice's body, which has several
    // early returns.
    slice->setCompletionBlock([readWorkers, writes] {
      readWorkers->sliceEnded();
      writes->sliceEnded();
    });
    slices.push_back(std::move(slice));
  }
  // The fragments' volumes saved so far go on to the store while the slices work: the write left
  // at the end is that of the last batches and of the markers' volumes.
  runSubOperations(std::move(slices), [&](std::size_t started) {
    // The MS1 index first: a batch's markers read the MS1 spectra before its fragments are read.
    // What the earlier stages did not keep is read in a context of its own, so that the
    // operation's context answers the slices meanwhile.
    {
      // The reader lives only in this scope, so its objects are gone before the longer loop of
      // writes begins.
      const std::unique_ptr<ManagedObjectContext> reader = newOperationContext(context);
      std::shared_ptr<const SpectrumTimeIndex> keptRun = keptSpectrumIndexes_.runSpectra(chromatogramID);
      // Set before the selections are read, so that the slices can start on their markers
      // meanwhile. A null result still releases them.
      runSpectra.set_value(keptRun ? std::move(keptRun) : runSpectraOf(*reader, chromatogramID));
      // The pointer taken with get() stays valid during the call, because the temporary shared
      // pointer lives until the full expression ends.
      selectionSpectra.set_value(
          selectionSpectraOf(*reader, chromatogramID, keptSpectrumIndexes_.selectionSpectra(chromatogramID).get()));
    }
    // Cancelling skips the saves but does not leave the loop, which ends only when awaitWrite
    // answers false. A failed save here is logged and not added as an error of the operation, so
    // the slices carry on.
    while (writes->awaitWrite(started))
      if (!isCancelled())
        if (Expected<void> saved = saveContextChain(*managedObjectContext_); !saved)
          logError(operationsLogCategory,
                   "The fragments' volumes could not be saved while the slices work: " + saved.error().description());
  });
  // Must stay after runSubOperations: the volumes are read without a lock, which is only allowed
  // once no slice writes them.
  const IonVolumeSet markerVolumes = batches->volumesInListOrder();
  // A cancelled stage keeps the fragments' volumes its batches saved, not the markers'.
  if (isCancelled()) return;

  bool saved = false;
  mustSucceed(context.performAndWait([&] {
    // The group is looked up again by its ID, as the pointer from the first block was not kept. If
    // it is gone, the volumes are dropped but the save still runs.
    auto* volumes = existingObject<IonVolumeGroup>(context, ionVolumeGroupID);
    if (volumes != nullptr) volumes->addIonVolumes(markerVolumes);
    if (Expected<void> done = context.save(); !done) {
      addError(markerQuantificationSaveError(done.error()));
      return;
    }
    saved = true;
  }));
  // The main context is saved only after the operation's own context was, since otherwise the
  // markers' volumes would not have reached it.
  if (saved) saveMainContext(std::nullopt, markerQuantificationSaveError);
}

// The body of one slice. It takes batches until none are left or the operation is cancelled, and
// handles each in one block on its own context: extract the markers' chromatograms together,
// quantify the markers, then their fragments, save, hand over the volumes and reset the context.
void MarkerCharacterizationOperation::quantifyMarkersAndFragmentsInChromatogram(const QuantificationWork& work) {
  if (work.objectContext == nullptr || !work.batches) return;
  const std::unique_ptr<ManagedObjectContext> slice = newOperationContext(*work.objectContext);
  const CorrelationQuantificationSettings settings = CorrelationQuantificationSettings::fromDefaults();

  // Checked before any batch is taken, so a slice that cannot resolve the run leaves the batches
  // to the others rather than using them up.
  bool resolved = false;
  mustSucceed(
      slice->performAndWait([&] { resolved = existingObject<Chromatogram>(*slice, work.chromatogramID) != nullptr; }));
  if (!resolved) return;
  // One set of fitting work objects for every quantity of this worker.
  Expected<MarquardtFit> fit = ChromatogramPeakModel::allocateWorkObjectsForFittingFunction();
  // This ends only the one slice, again before it has taken a batch.
  if (!fit) {
    addError(fit.error());
    return;
  }

  ProgressManager* progress = progressManager().get();
  std::int64_t count = 0;
  // Kept across the batches, so that the selections' fragment spectra are listed once per slice.
  std::optional<FragmentCoveringPrecursors> covering;
  // Cancelling is looked at between batches here and after each marker below, so a batch under way
  // is cut short but still saved.
  while (!isCancelled()) {
    const std::optional<MarkerQuantificationBatches::Batch> taken = work.batches->takeNextBatch();
    if (!taken) break;
    // Asked anew at each use instead of once, because a slice's share can change when other slices
    // end.
    const auto readWorkers = [this, &work] {
      return work.readWorkers ? work.readWorkers->share(services_) : processWorkerCount(services_);
    };
    mustSucceed(slice->performAndWait([&] {
      IonVolumeSet batch;
      batch.reserve(taken->markerIDs.size());
      std::vector<MolecularMarker*> quantified;
      // Looked up again for each batch, since the reset at the end of the batch before gives up
      // the objects of this context.
      auto* chromatogram = existingObject<Chromatogram>(*slice, work.chromatogramID);
      std::vector<MolecularMarker*> markers;
      std::vector<std::optional<ChromatographicDataPoints>> chromatograms;
      if (chromatogram != nullptr) {
        adoptRunSpectra(*chromatogram, work.runSpectra);
        for (const ManagedObjectID& markerID : taken->markerIDs)
          markers.push_back(existingObject<MolecularMarker>(*slice, markerID));
        // Applies to the enclosing block only, that is, to the joint extraction; each marker below
        // takes a share of its own.
        const ProcessWorkerShare share(readWorkers());
        chromatograms = markerChromatogramsIn(markers, *chromatogram);
      }
      for (std::size_t m = 0; m < markers.size(); ++m) {
        const ProcessWorkerShare share(readWorkers());
        MolecularMarker* marker = markers[m];
        if (marker == nullptr) {
          // The null keeps the batch aligned with its marker IDs. volumesInListOrder finds a
          // volume's marker by its index in the batch, so leaving the entry out would assign all
          // later volumes to the wrong markers.
          batch.push_back(nullptr);
          continue;
        }
        // Null when nothing was extracted for the marker; a failed extraction gives a pointer to
        // empty points instead.
        const ChromatographicDataPoints* data = chromatograms[m] ? &*chromatograms[m] : nullptr;
        std::shared_ptr<IonVolume> volume =
            quantifyMarkerInChromatogram(*marker, *chromatogram, data, work.ionVolumeGroupID, settings, *fit);
        // Done after every marker rather than per batch, so that the decoded points cannot pile up
        // over a whole batch.
        releaseDecodedPointsBeyondBudget(*slice);
        // Has to be read before the move on the next line, which leaves volume null.
        const bool hasVolume = volume != nullptr;
        batch.push_back(std::move(volume));
        if (hasVolume) {
          quantified.push_back(marker);
          ++count;
          if (progress != nullptr) {
            progress->incrementProgressbarBy(1.0);
            // The count is this slice's own and only thins out the updates, to one per 10 markers
            // with a volume. The number shown comes from the progress that all slices advance.
            if (count % 10 == 0)
              progress->setInfoText(
                  fmt::format("{} markers and their fragments quantified", progress->indicatorValue()));
          }
        }
        // Leaves the batch shorter than its marker IDs, which setVolumes accepts. The markers done
        // so far still get their fragments and are saved.
        if (isCancelled()) break;
      }
      if (chromatogram != nullptr) {
        // The coverage outlives the reset, but the run object it was made for does not, so it is
        // bound to this batch's run object before use.
        if (covering)
          covering->rebind(*chromatogram);
        else
          covering.emplace(*chromatogram);
        // Waits for the selections' indexes only if a marker has a volume, so a batch without one
        // never blocks on that read.
        const bool readsFragments = !quantified.empty() && work.selectionSpectra.valid();
        quantifyFragmentsOfMarkersInChromatogram(quantified, *chromatogram, *covering,
                                                 readsFragments ? work.selectionSpectra.get().get() : nullptr);
      }
      // A failed save adds an error but does not stop the slice. After a good one the whole batch
      // is counted towards the next write, including markers that were missing or had no volume.
      if (Expected<void> saved = slice->save(); !saved)
        addError(markerQuantificationSaveError(saved.error()));
      else if (work.writes)
        work.writes->markersSaved(taken->markerIDs.size());
      // The volumes outlive the slice's context: the group that takes them gives them its own.
      for (const std::shared_ptr<IonVolume>& volume : batch)
        if (volume) volume->detachFromContext();
      // Comes after the volumes are detached, as other code may read them once the slice is gone,
      // and before the reset, which ends the use of this context's objects.
      work.batches->setVolumes(taken->index, std::move(batch));
      slice->reset();
    }));
  }
  // Runs after a cancelled loop as well, so that the batches this slice has saved are passed on by
  // the operation's context.
  mustSucceed(work.objectContext->performAndWait([&] {
    if (Expected<void> saved = work.objectContext->save(); !saved)
      addError(markerQuantificationSaveError(saved.error()));
  }));
}

// Returns null for a marker without a time in the run. Otherwise it measures the marker's own ion
// and, if the run has a reference group and the marker a charge and a sequence, also the ion
// shifted by the reference's mass. That second volume is attached to the first, so the caller only
// handles one volume per marker.
std::shared_ptr<IonVolume> MarkerCharacterizationOperation::quantifyMarkerInChromatogram(
    MolecularMarker& marker, Chromatogram& chromatogram, const ChromatographicDataPoints* chromatographicData,
    const ManagedObjectID& ionVolumeGroupID, const CorrelationQuantificationSettings& settings, MarquardtFit& fit) {
  const double mz = marker.mz();
  const double time = marker.correlationBasedTimeInChromatogram(&chromatogram).value_or(0.0);
  if (time == 0.0) return nullptr;
  ManagedObjectContext* context = marker.managedObjectContext();

  const ChromatographicQuantity quantity =
      quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
          chromatogram, mz, time, 0.0, settings.baseType, &fit, chromatographicData);
  auto volume = std::make_shared<IonVolume>(quantity.quantity, ionVolumeGroupID, context);
  volume->setObjectInfo(marker.objectID());
  volume->setTypeOfQuantification(static_cast<std::uint64_t>(settings.baseType));
  volume->setQuantificationInfo(markerQuantificationInfo(mz, time));

  const MolecularReferenceGroup* references = chromatogram.molecularReferenceGroup();
  // A missing charge becomes 0, which the condition below excludes before it is used as a divisor.
  const std::int64_t charge = marker.charge().value_or(0);
  const std::string sequence = marker.sequence().value_or(std::string());
  if (references != nullptr && charge != 0 && !sequence.empty()) {
    // The mass difference becomes an m/z difference through the charge: a difference of 8 at
    // charge 2 gives 4, so a marker at m/z 500 has its reference measured at 504.
    const double shift = references->deltaMassForPeptideSequence(sequence) / static_cast<double>(charge);
    // The absolute value lets references lighter than the marker through; only a shift too small
    // to tell the two ions apart by the set minimum is left out.
    if (std::abs(shift) > CorrelatedPeptideQuantification::minimumReferenceShift) {
      // Passes no chromatogram, since the one extracted in advance covers the marker's own m/z and
      // not the shifted one. The marker's m/z goes in as the ion to measure relative to.
      const ChromatographicQuantity referenceQuantity =
          quantifyXAtX2RelativeToXQuantificationTypePeakFittingWorkObjectsUsingChromatographicData(
              chromatogram, mz + shift, time, mz, settings.referenceType, &fit, nullptr);
      // Relative peak height takes the relative quantity, or 0 when there is none; the other types
      // store the quantity itself.
      const double value = settings.referenceType == QuantificationType::relativePeakHeight
                               ? referenceQuantity.relativeQuantity.value_or(0.0)
                               : referenceQuantity.quantity;
      auto reference = std::make_shared<IonVolume>(value, ionVolumeGroupID, context);
      reference->setValue(value);
      reference->setObjectInfo(marker.objectID());
      reference->setTypeOfQuantification(static_cast<std::uint64_t>(settings.referenceType));
      reference->setReferenceObjectID(references->objectID());
      reference->setNormIonVolume(volume);
      reference->setQuantificationInfo(markerQuantificationInfo(mz + shift, time));
      volume->addRelatedIonVolume(reference);
    }
  }
  return volume;
}

// Works in three passes: list the fragments that can be measured, measure them selection by
// selection, then build the volumes marker by marker. Fragments of different markers that share a
// selection are thus read in one call instead of one call each.
void MarkerCharacterizationOperation::quantifyFragmentsOfMarkersInChromatogram(std::span<MolecularMarker* const> markers,
                                                                               Chromatogram& chromatogram,
                                                                               FragmentCoveringPrecursors& covering,
                                                                               const SelectionSpectra* spectra) {
  // The fragments with a time and a selection covering them, marker by marker in list order.
  struct FragmentToQuantify {
    std::size_t marker;  // its index in groups
    const MarkerFragment* fragment;
    PrecursorSelection* selection;
    FragmentIonAtTime ion;
  };
  // Stays null for a marker without a fragment group or a place for its volumes. Such a marker
  // adds no fragments, so the later passes never reach its null entry.
  std::vector<IonVolumeGroup*> groups(markers.size(), nullptr);
  std::vector<FragmentToQuantify> fragments;
  for (std::size_t m = 0; m < markers.size(); ++m) {
    MarkerFragmentGroup* group = markers[m]->markerFragmentGroup();
    if (group == nullptr) continue;
    Expected<IonVolumeGroup*> volumes = group->ionVolumeGroupCreatingFor(chromatogram);
    // Skips only this marker's fragments. The failure is logged, and the marker's own volume is
    // not affected.
    if (!volumes) {
      logError(operationsLogCategory,
               "The fragments' quantities have no place in the store: " + volumes.error().message());
      continue;
    }
    groups[m] = *volumes;
    const double mz = markers[m]->mz();
    for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList()) {
      const double time = fragment->correlationBasedTimeIn(&chromatogram).value_or(0.0);
      if (time == 0.0) continue;
      // Chosen by both the marker's m/z and the fragment's m/z. A fragment that no selection
      // covers is left out.
      PrecursorSelection* selection = covering.closestTo(mz, fragment->mzValue());
      if (selection == nullptr) continue;
      fragments.push_back({m, fragment.get(), selection, {fragment->mzValue(), time}});
    }
  }
  // An empty entry means not measured yet, which is how the loop below recognises fragments that
  // an earlier turn has dealt with.
  std::vector<std::optional<ChromatographicQuantity>> quantities(fragments.size());
  // For selections A, B, A the first turn measures fragments 0 and 2 together, the second measures
  // 1, and the third finds 2 already filled and skips it.
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    if (quantities[i]) continue;
    // Holds, for each ion sent, the index of its fragment, so that answer k can be put back at the
    // right place.
    std::vector<std::size_t> ofSelection;
    std::vector<FragmentIonAtTime> ions;
    for (std::size_t j = i; j < fragments.size(); ++j)
      if (fragments[j].selection == fragments[i].selection) {
        ofSelection.push_back(j);
        ions.push_back(fragments[j].ion);
      }
    // Done before the measurement, which can then use the index read once for all slices.
    adoptSelectionSpectra(*fragments[i].selection, spectra);
    std::vector<ChromatographicQuantity> measured =
        quantitiesOfFragmentIons(*fragments[i].selection, ions, QuantificationType::dataIntegral);
    // Bounded by both lengths, so a shorter answer leaves the remaining entries empty. These are
    // tried again when i reaches them.
    for (std::size_t k = 0; k < ofSelection.size() && k < measured.size(); ++k)
      quantities[ofSelection[k]] = std::move(measured[k]);
  }
  std::vector<IonVolumeSet> volumesOfMarkers(markers.size());
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    // A fragment without a measured peak gets no volume at all, rather than one with a zero
    // quantity.
    if (!quantities[i] || !quantities[i]->peakMeasured) continue;
    const ChromatographicQuantity& quantity = *quantities[i];
    const FragmentToQuantify& fragment = fragments[i];
    auto volume = std::make_shared<IonVolume>(quantity.quantity, groups[fragment.marker]->objectID(),
                                              markers[fragment.marker]->managedObjectContext());
    volume->setValue(quantity.quantity);
    volume->setObjectInfo(fragment.fragment->id());
    volume->setTypeOfQuantification(static_cast<std::uint64_t>(QuantificationType::dataIntegral));
    volume->setQuantificationInfo(markerQuantificationInfo(fragment.ion.mz, fragment.ion.time));
    // Collected per marker, so that each group is changed by one call, with its volumes in the
    // order of the fragment list.
    volumesOfMarkers[fragment.marker].push_back(std::move(volume));
  }
  // The test for empty also guards the group pointer: a marker has volumes here only if its group
  // was found.
  for (std::size_t m = 0; m < markers.size(); ++m)
    if (!volumesOfMarkers[m].empty()) groups[m]->addIonVolumes(volumesOfMarkers[m]);
}

}  // namespace tessivane
