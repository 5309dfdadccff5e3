// MarkerCharacterizationOperation - stage 1: the marker chromatograms, each marker's precursor m/z
// traced over the MS1 spectra around its retention time and cached on the marker.
#include <fmt/format.h>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularMarker.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "tessivane/operations/OperationContext.h"
#include "tessivane/operations/WorkSlicing.h"
#include "tessivane/operations/markers/MarkerCharacterizationOperation.h"
#include "tessivane/operations/markers/MarkerExtractionRules.h"
#include "foundations/ReadOnlyStoreReader.h"

namespace tessivane {
namespace {

// Traces the precursor m/z of each marker over one run and caches the points on the marker under
// the run's URI. The marker list is cut into slices that run as sub-operations, each with its own
// context for the markers and a read-only one for the spectra. Slices save as they go; once all
// have run without cancellation, the operation's context and then the main context are saved.
// Pointers to stored objects are fetched anew for each marker because the contexts are reset
// between batches.
constexpr std::string_view markerStageLogCategory = "MarkerCharacterizationOperation";

// A failed save is logged and not returned, so the slice goes on with its next markers.
void saveMarkerSliceContext(ManagedObjectContext& context) {
  if (Expected<void> saved = context.save(); !saved)
    logError(markerStageLogCategory,
             fmt::format("Error when saving the store after marker chromatogram generation. Reason: {}",
                         saved.error().description()));
}

}  // namespace

void MarkerCharacterizationOperation::markerCharacterization(const std::vector<ManagedObjectID>& markerIDs,
                                                             const ManagedObjectID& chromatogramID) {
  if (markerIDs.empty() || !managedObjectContext_) return;
  if (ProgressManager* progress = progressManager().get()) {
    progress->setInfoText("Precursor Marker Chromatograms");
    progress->setMaximumIndicatorValue(static_cast<double>(markerIDs.size()));
    progress->setIndicatorValue(0);
  }
  // Computed once here, so that all slices use the same time width.
  const double width = precursorTimeWidth();
  std::vector<std::shared_ptr<Operation>> slices;
  for (const WorkSlice& cut :
       workSlices(markerIDs.size(), minimumMarkersPerMarkerSlice, static_cast<std::size_t>(processorCount()))) {
    // Each slice gets its own copy of its part of the IDs and shares no list with the others.
    MarkerWork work{managedObjectContext_.get(), chromatogramID,
                    std::vector<ManagedObjectID>(markerIDs.begin() + static_cast<std::ptrdiff_t>(cut.first),
                                                 markerIDs.begin() + static_cast<std::ptrdiff_t>(cut.end())),
                    width};
    slices.push_back(
        std::make_shared<BlockOperation>([this, work = std::move(work)] { characterizeMarkersInChromatogram(work); }));
  }
  // The saves below count on the slices having finished, since their results must be in the store
  // by then.
  runSubOperations(std::move(slices));
  if (isCancelled()) return;  // main removes the caches
  saveOperationContext(false);
  saveMainContext("The application store could not be saved after marker chromatogram generation");
  (void)managedObjectContext_->performAndWait([&] { managedObjectContext_->reset(); });
}

void MarkerCharacterizationOperation::characterizeMarkersInChromatogram(const MarkerWork& work) {
  if (work.objectContext == nullptr || work.markerIDs.empty()) return;
  const std::unique_ptr<ManagedObjectContext> slice = newOperationContext(*work.objectContext);
  ReadOnlyStoreReader reader;
  ManagedObjectContext* readOnlyContext = readOnlyContextOf(reader);
  if (readOnlyContext == nullptr) return;
  ManagedObjectContext& readOnly = *readOnlyContext;
  const std::string chromatogramKey = work.chromatogramID.uriRepresentation();
  Interval timeSpan;
  std::shared_ptr<const SpectrumModel> model;
  // Tells a run that was not found from one whose time span is merely empty; only the first ends
  // the slice.
  bool resolved = false;
  (void)slice->performAndWait([&] {
    auto* chromatogram = existingObject<Chromatogram>(*slice, work.chromatogramID);
    if (chromatogram == nullptr) return;
    // Time span and model are copied out of the block, so they remain usable after the slice's
    // context is reset.
    timeSpan = chromatogram->timeSpan();
    model = chromatogram->spectrumModel();
    resolved = true;
  });
  if (!resolved) return;

  ProgressManager* progress = progressManager().get();
  std::size_t characterized = 0;
  for (std::size_t index = 0; index < work.markerIDs.size(); ++index) {
    (void)slice->performAndWait([&] {
      bool counted = false;
      auto* marker = existingObject<MolecularMarker>(*slice, work.markerIDs[index]);
      // A marker that is gone or has no m/z value is passed over, but it still moves the progress
      // bar below.
      if (marker != nullptr && marker->mzValue()) {
        const Interval window =
            markerChromatogramTimeWindow(timeSpan, marker->retentionTime(), work.fragmentChromatogramTimeWidth);
        const Interval mzRange = mzRangeAroundCentroid(model.get(), *marker->mzValue(), markerDefaultMZHalfWidth);
        std::vector<XYPoint> points;
        // The extraction would answer the run's last spectrum for a window that starts after it.
        const bool afterTheRun = timeSpan.length > 0 && window.location > timeSpan.end();
        if (!afterTheRun)
          (void)readOnly.performAndWait([&] {
            // The run is fetched again in the read-only context, because an object belongs to the
            // context that loaded it.
            if (auto* run = existingObject<Chromatogram>(readOnly, work.chromatogramID))
              points = chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(
                  *run, mzRange.location, mzRange.end(), window.location, window.end(), 1);
          });
        if (!points.empty()) {
          // Starting from the marker's present data keeps the chromatograms of other runs; only
          // the entry of this run is replaced.
          MolecularMarker::ChromatogramsData data =
              marker->chromatogramsData().value_or(MolecularMarker::ChromatogramsData{});
          // Taken from the points, since the map is moved away before the total is raised, and
          // added only if the marker accepted the data.
          const auto bytes = static_cast<std::int64_t>(points.size() * sizeof(XYPoint));
          data.insert_or_assign(chromatogramKey, ArchiveValue(pointDataBytes(points)));
          if (Expected<void> stored = marker->setChromatogramsData(std::move(data)); stored) {
            counted = true;
            cachedBytesWritten_ += bytes;
          } else
            logError(markerStageLogCategory, "A marker chromatogram could not be cached: " + stored.error().message());
        }
      }
      if (counted) ++characterized;
      if (progress != nullptr) {
        progress->incrementProgressbarBy(1.0);
        // Without the test of counted, a skipped marker would repeat the message while the count
        // rests on a multiple of the period, 0 included.
        if (counted && characterized % markerInfoPeriod == 0)
          progress->setInfoText(fmt::format("{} molecular markers characterized", progress->indicatorValue()));
      }
      // The index starts at 0, so adding 1 makes the save fall after each full batch and not on
      // the first marker.
      if ((index + 1) % markersBetweenSliceSaves == 0) {
        saveMarkerSliceContext(*slice);
        (void)readOnly.performAndWait([&] { readOnly.reset(); });
        // The reset follows the save, as it drops the loaded objects and any changes still
        // unsaved; it keeps memory bounded over a long list.
        slice->reset();
      }
    });
    // Leaving the loop still reaches the last save, which also covers a final batch that is not
    // full.
    if (isCancelled()) break;
  }
  (void)slice->performAndWait([&] { saveMarkerSliceContext(*slice); });
}

}  // namespace tessivane
