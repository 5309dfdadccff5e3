// MarkerCharacterizationOperation - stage 3: each marker's correlation-based time in the run, the
// peak of its marker chromatogram that most of its fragment chromatograms support, and the peak
// times of the supporting fragments.
#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/RunCaches.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"
#include "operations/markers/MarkerCharacterizationOperation.h"
#include "operations/markers/MarkerCorrelationSchedule.h"
#include "operations/markers/MarkerExtractionRules.h"
#include "operations/markers/MarkerFragmentCorrelation.h"

namespace tessivane {
namespace {

// The MS1 peak of a confirmed marker lies this share of the m/z peak width from the marker's m/z.
constexpr double markerConfirmationWidthShare = 0.25;

// The marker's trace in the run; empty when none is cached.
std::vector<XYPoint> cachedMarkerTrace(const MolecularMarker& marker, std::string_view chromatogramKey) {
  const std::optional<MolecularMarker::ChromatogramsData>& data = marker.chromatogramsData();
  if (!data) return {};
  const auto entry = data->find(chromatogramKey);
  const Data* bytes = entry != data->end() ? entry->second.dataValue() : nullptr;
  return bytes != nullptr ? pointsOfPointDataBytes(*bytes) : std::vector<XYPoint>{};
}

// Whether the MS1 spectrum at a time has its most intense point within a quarter of the m/z peak
// width of mz, looking one peak width to either side.
MarkerFragmentCorrelation::MS1Confirmation markerConfirmationInRun(Chromatogram& run, double mz) {
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  if (!model) return {};
  const double width = model->peakWidthAtX(mz);
  if (!(width > 0)) return {};
  return [&run, mz, width](double time) {
    Spectrum* spectrum = spectrumAtTimePoint(run, time);
    if (spectrum == nullptr) return false;
    // Decoded in part and not kept: a slice's context would hold every spectrum it confirms at.
    const std::vector<XYPoint> extrema = yExtremaOfStoredPointsBetweenXAndX(*spectrum, mz - width, mz + width);
    return extrema.size() >= 2 && std::abs(mz - extrema[1].x) <= markerConfirmationWidthShare * width;
  };
}

}  // namespace

std::vector<double> MarkerCharacterizationOperation::markerAndFragmentCorrelationForMarkerIDs(
    const std::vector<ManagedObjectID>& markerIDs, const ManagedObjectID& chromatogramID) {
  if (markerIDs.empty() || !managedObjectContext_) return {};
  if (ProgressManager* progress = progressManager().get()) {
    progress->setMaximumIndicatorValue(static_cast<double>(markerIDs.size()));
    progress->setIndicatorValue(0);
    progress->setInfoText("Marker - Fragment Correlation");
  }
  const std::size_t sliceCount =
      workSlices(markerIDs.size(), minimumMarkersPerCorrelationSlice, static_cast<std::size_t>(processorCount())).size();
  auto schedule = std::make_shared<MarkerCorrelationSchedule>(markerIDs, markersBetweenCorrelationWrites);
  std::vector<std::shared_ptr<Operation>> slices;
  for (std::size_t i = 0; i < sliceCount; ++i) {
    auto slice = std::make_shared<BlockOperation>(
        [this, work = CorrelationWork{managedObjectContext_.get(), chromatogramID, schedule}] {
          ignoreResult(correlateMarkersWithFragmentsInChromatogram(work),
                       "the count is for callers that report it; the slice adds its own errors");
        });
    slice->setCompletionBlock([schedule] { schedule->sliceEnded(); });
    slices.push_back(std::move(slice));
  }
  // The times saved so far go on to the store while the slices work: the write left at the end is
  // that of the last few markers.
  runSubOperations(std::move(slices), [&](std::size_t started) {
    while (schedule->awaitWrite(started))
      if (!isCancelled())
        if (Expected<void> saved = saveContextChain(*managedObjectContext_); !saved)
          logError(operationsLogCategory,
                   "The correlation times could not be saved while the slices work: " + saved.error().description());
  });
  if (isCancelled()) return {};
  Expected<void> saved;
  if (Expected<void> ran = managedObjectContext_->performAndWait([&] { saved = managedObjectContext_->save(); }); !ran)
    saved = unexpected(ran.error());
  if (!saved) addError(saved.error().withContext("The correlation times of the last markers could not be saved"));
  saveMainContext("Error while saving the application store after marker determination");
  return schedule->markerTimes();
}

// One block on the slice's queue for all its markers, and one save into the operation's context for
// each markersBetweenCorrelationSaves of them: a block or a save for each marker would cost two
// thread switches, and the save a read of the marker's row in the operation's context. The saves of
// all slices take turns on the operation's context, which also writes them on: fewer and larger
// saves keep the slices from waiting for each other.
std::int64_t MarkerCharacterizationOperation::correlateMarkersWithFragmentsInChromatogram(const CorrelationWork& work) {
  if (work.objectContext == nullptr || !work.schedule) return 0;
  const std::unique_ptr<ManagedObjectContext> slice = newOperationContext(*work.objectContext);
  ProgressManager* progress = progressManager().get();
  std::int64_t count = 0;
  std::size_t unsaved = 0;
  // The run's MS1 index as the slice read it, given to the run again after each reset: the index
  // the store keeps for all contexts goes with every write of the times, after which each slice
  // would read it afresh.
  std::shared_ptr<const SpectrumTimeIndex> runSpectra;
  // A failed save only logs: the slice keeps its changes, and the next save takes them along.
  auto saveBatch = [&] {
    if (unsaved == 0) return;
    if (Expected<void> saved = slice->save(); !saved) {
      logError(operationsLogCategory,
               fmt::format("Error when trying to save the object context: {}", saved.error().description()));
      return;
    }
    work.schedule->markersSaved(std::exchange(unsaved, 0));
    slice->reset();
  };
  mustSucceed(slice->performAndWait([&] {
    if (existingObject<Chromatogram>(*slice, work.chromatogramID) == nullptr) return;
    while (!isCancelled()) {
      const std::optional<MarkerCorrelationSchedule::TakenMarker> taken = work.schedule->takeNextMarker();
      if (!taken) break;
      auto* chromatogram = existingObject<Chromatogram>(*slice, work.chromatogramID);
      auto* marker = existingObject<MolecularMarker>(*slice, taken->id);
      if (chromatogram != nullptr && marker != nullptr) {
        RunCaches& runCaches = chromatogram->caches();
        if (!runCaches.spectrumIndex) runCaches.spectrumIndex = runSpectra;
        if (const std::optional<double> time = bestFragmentCorrelationTimeFor(*marker, *chromatogram)) {
          marker->setCorrelationBasedTimeInChromatogram(*time, chromatogram);
          work.schedule->noteMarkerTime(taken->position, *time);
        }
        if (!runSpectra) keptSpectrumIndexes_.keepRunSpectra(work.chromatogramID, runCaches.spectrumIndex);
        runSpectra = runCaches.spectrumIndex;
      }
      ++count;
      ++unsaved;
      if (progress != nullptr) {
        progress->incrementProgressbarBy(1.0);
        if (count % 10 == 0)
          progress->setInfoText(
              fmt::format("{} molecular markers correlated with their fragments", progress->indicatorValue()));
      }
      if (unsaved >= markersBetweenCorrelationSaves) saveBatch();
    }
    // The times decided before a cancel stay.
    if (isCancelled()) {
      saveBatch();
      return;
    }
    if (Expected<void> saved = slice->save(); !saved)
      addError(customErrorWithDomainCodeErrorMessage(saved.error(), std::string(tessivaneErrorDomain),
                                                     correlationSaveErrorCode,
                                                     "Error when correlating fragment chromatograms with their "
                                                     "molecular markers. The result could not be saved."));
  }));
  return count;
}

std::optional<double> MarkerCharacterizationOperation::bestFragmentCorrelationTimeFor(MolecularMarker& marker,
                                                                                      Chromatogram& chromatogram) {
  const std::string chromatogramKey = chromatogram.objectID().uriRepresentation();
  const std::vector<XYPoint> markerTrace = cachedMarkerTrace(marker, chromatogramKey);
  MarkerFragmentGroup* group = marker.markerFragmentGroup();
  std::vector<MarkerFragmentTrace> fragments;
  std::vector<Uuid> withoutTrace;
  if (group != nullptr)
    for (const std::shared_ptr<MarkerFragment>& fragment : group->fragmentList()) {
      const FragmentChromatogramsData data = fragment->consolidatedChromatogramsData();
      const auto entry = data.find(chromatogramKey);
      if (entry == data.end() || entry->second.size() < sizeof(XYPoint))
        withoutTrace.push_back(fragment->id());
      else if (fragment->markerFragmentGroupID())
        fragments.push_back({fragment->id(), fragment->mzValue(), pointsOfPointDataBytes(entry->second)});
    }
  std::optional<MarkerFragmentCorrelationResult> result;
  // The peak model of the run as this worker's context resolved it: its state is this thread's.
  const std::shared_ptr<ChromatogramPeakModel> peakModel = chromatogram.chromatographicPeakModel();
  if (!markerTrace.empty() && !fragments.empty() && peakModel) {
    MarkerFragmentCorrelation correlation(peakModel.get(), useEnvironmentToQualifyChromatographicPeak());
    result =
        correlation.bestFragmentCorrelation(markerTrace, fragments, markerConfirmationInRun(chromatogram, marker.mz()));
  }
  // The fragments change only after their list has been walked: a change made during the walk did
  // not always reach the store.
  if (group != nullptr) {
    for (const Uuid& fragmentID : withoutTrace)
      if (std::shared_ptr<MarkerFragment> fragment = group->markerFragmentWith(fragmentID))
        fragment->setCorrelationBasedTimeIn(std::nullopt, &chromatogram);
    if (result)
      for (const auto& [fragmentID, time] : result->fragmentTimes)
        if (std::shared_ptr<MarkerFragment> fragment = group->markerFragmentWith(fragmentID))
          fragment->setCorrelationBasedTimeIn(time, &chromatogram);
  }
  return result ? std::optional<double>(result->markerTime) : std::nullopt;
}

}  // namespace tessivane
