// MarkerCharacterizationOperation - characterises the markers of a marker group in runs acquired
// with parallel fragmentation. For each run (others are skipped) it takes the group's markers that
// have no correlation-based time there yet and runs the stages on them in order, saving after each:
//   1. marker chromatograms: each marker's precursor m/z traced over the MS1 spectra in a time
//      window around its retention time, cached on the marker by the run's URI string;
//   2. fragment chromatograms: each fragment m/z traced over the fragment spectra of the precursor
//      selection nearest to the marker, cached on the fragment the same way;
//   3. marker-fragment correlation: the marker's time is the peak of its trace that most fragment
//      traces support with a peak of their own; the supporting fragments get their peaks' times;
//   4. marker quantification: the markers with a time, their reference ions and their correlated
//      fragments quantified at those times into the ion volume groups of the run.
// The caches are temporary: the whole group's are removed once the run ends, cancelled or not.
//
// Each run gets its own marker list, so that no marker is characterised again where it has a time
// already; numberOfCharacterizedMarkers() is the sum of the lists' lengths over the runs completed.
// A stage cuts its list into slices run in parallel on the default queue, each in its own child of
// the operation's context (of the main context for the caches of stages 1 and 2, which the slices
// write to the store themselves), reading spectra through read-only coordinators from the
// program's pool.
// A cancel closes the progress window and stops the slices after their current marker; main then
// removes the caches once the running stage has returned. Results saved before stay.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "numerics/XYPoint.h"
#include "operations/ErrorCodes.h"
#include "operations/SubOperationGroup.h"
#include "operations/markers/AcceptedMarkerPeak.h"
#include "operations/markers/KeptSpectrumIndexes.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/groups/IonVolume.h"
#include "stored/markers/MarkerMultipleSelectionChromatogramOperation.h"

namespace tessivane {

class Chromatogram;
struct ChromatographicDataPoints;
class FragmentCoveringPrecursors;
class IonVolume;
class ManagedObjectContext;
class MarkerFragmentGroup;
class MarkerCorrelationSchedule;
class MarkerQuantificationBatches;
struct CorrelationQuantificationSettings;
struct MarquardtFit;
class MolecularMarker;
class OperationQueue;
class ReadOnlyStoreReader;
class SliceCacheWrites;
class SliceWorkerShares;
class WritesBehindSlices;
struct SpectrumTimeIndex;
struct TraceSpectraByPosition;

class MarkerCharacterizationOperation final : public MarkerMultipleSelectionChromatogramOperation {
public:
  static constexpr std::int64_t markerFetchErrorCode = OperationsErrorCodes::code("markersNotFound");
  static constexpr std::int64_t cleanUpErrorCode = OperationsErrorCodes::code("markerCleanUpNotSaved");
  static constexpr std::int64_t stageFetchErrorCode =
      OperationsErrorCodes::code("characterizationStageObjectsNotFound");
  static constexpr std::size_t minimumMarkersPerMarkerSlice = 50;
  static constexpr std::size_t markersBetweenSliceSaves = 10;
  static constexpr std::size_t markerInfoPeriod = 5;
  static constexpr std::size_t markersBetweenMarkerCacheWrites = 100;  // a multiple of markersBetweenSliceSaves
  static constexpr std::size_t minimumMarkersPerFragmentSlice = 5;
  static constexpr std::size_t markersBetweenFragmentCacheWrites = 25;
  static constexpr std::size_t markersPerFragmentRead = 50;
  static constexpr std::size_t markersOfFirstFragmentWrite = 10;  // a slice's first batch, handed on at once
  static constexpr std::size_t minimumMarkersPerFragmentCount = 1000;  // few: the count runs beside the slices
  static constexpr std::int64_t correlationSaveErrorCode = OperationsErrorCodes::code("markerCorrelationNotSaved");
  static constexpr std::size_t minimumMarkersPerCorrelationSlice = 50;
  static constexpr std::size_t markersBetweenCorrelationSaves = 25;
  static constexpr std::size_t markersBetweenCorrelationWrites = 100;  // a multiple of markersBetweenCorrelationSaves
  static constexpr std::int64_t quantificationSaveErrorCode =
      OperationsErrorCodes::code("markerQuantificationNotSaved");
  static constexpr std::size_t minimumMarkersPerQuantificationSlice = 100;
  static constexpr std::size_t markersPerQuantificationBatch = 20;
  static constexpr std::size_t markersBetweenQuantificationWrites = 100;
  static constexpr std::size_t stageCount = 4;

  // A slice of stage 1.
  struct MarkerWork {
    ManagedObjectContext* objectContext = nullptr;  // the slice's context is a child of it
    ManagedObjectID chromatogramID;
    std::vector<ManagedObjectID> markerIDs;
    double fragmentChromatogramTimeWidth = 0;
    // The run's MS1 spectra as the stage opens them for all slices while these plan their traces;
    // null (or no future): the slice opens them.
    std::shared_future<std::shared_ptr<const TraceSpectraByPosition>> runSpectra;
  };
  // The markers of one precursor selection, which the stage-2 slices take a run of neighbours at a
  // time: a share of those left that shrinks as they run out, so that a slice keeps reading nearby
  // spectra and the slices end together.
  struct SharedMarkerList {
    SharedMarkerList(std::vector<ManagedObjectID> ids, std::size_t slices)
        : markerIDs(std::move(ids)), slices(std::max<std::size_t>(slices, 1)) {}
    // The next markers no slice has taken; empty once all are taken.
    std::span<const ManagedObjectID> take() {
      std::size_t first = next.load(std::memory_order_relaxed);
      while (first < markerIDs.size()) {
        const std::size_t count = std::max<std::size_t>((markerIDs.size() - first) / (2 * slices), 1);
        if (next.compare_exchange_weak(first, first + count, std::memory_order_relaxed))
          return std::span(markerIDs).subspan(first, count);
      }
      return {};
    }
    const std::vector<ManagedObjectID> markerIDs;
    const std::size_t slices;
    std::atomic<std::size_t> next{0};
  };
  // A slice of stage 2: markers of one precursor selection, taken from a list the stage's slices
  // share.
  struct FragmentWork {
    ManagedObjectContext* objectContext = nullptr;
    ManagedObjectID chromatogramID;
    std::shared_ptr<SharedMarkerList> markers;
    ManagedObjectID precursorID;
    double fragmentChromatogramTimeWidth = 0;
    // The selection's fragment spectra as the stage read them for all slices; null: the slice reads them.
    std::shared_ptr<const SpectrumTimeIndex> selectionSpectra;
  };
  // A slice of stage 3: takes its markers one by one from the list the slices share.
  struct CorrelationWork {
    ManagedObjectContext* objectContext = nullptr;
    ManagedObjectID chromatogramID;
    std::shared_ptr<MarkerCorrelationSchedule> schedule;
  };
  using SelectionSpectra = KeptSpectrumIndexes::SelectionSpectra;
  // A slice of stage 4: takes its markers a batch at a time from the batches the slices share.
  struct QuantificationWork {
    ManagedObjectContext* objectContext = nullptr;
    ManagedObjectID chromatogramID;
    std::shared_ptr<MarkerQuantificationBatches> batches;
    ManagedObjectID ionVolumeGroupID;  // the marker group's for the run
    // The workers each slice reads a marker's MS1 spectra on (all of the process's when null).
    std::shared_ptr<SliceWorkerShares> readWorkers;
    // Told of the batches saved into the operation's context, which then go on to the store while
    // the slices work (none when null).
    std::shared_ptr<WritesBehindSlices> writes;
    // The time indexes of the run's spectra that every slice reads, read once by the stage while
    // the slices start, the MS1 spectra's first: the store shares an index among contexts only until
    // its next write, and the stage writes every few batches, after which each slice would read it
    // afresh. No future or null: each slice reads its own.
    std::shared_future<std::shared_ptr<const SpectrumTimeIndex>> runSpectra;
    std::shared_future<std::shared_ptr<const SelectionSpectra>> selectionSpectra;
  };

  MarkerCharacterizationOperation(ProcessServices services, MarkerCharacterizationRequest request);
  ~MarkerCharacterizationOperation() override;

  std::int64_t numberOfCharacterizedMarkers() const override { return numberOfCharacterizedMarkers_.load(); }
  // The operation's own context, a child of the main context: made by main; set by hand only to
  // run a stage outside main.
  ManagedObjectContext* managedObjectContext() const { return managedObjectContext_.get(); }
  void setManagedObjectContext(std::unique_ptr<ManagedObjectContext> context);

  // Closes the progress window and stops the slices; the caches go once main has seen it.
  void cancel() override;

  // The stages on a run's marker list; nothing for an empty list. Called by main on its thread,
  // in the operation's context.
  void markerCharacterization(const std::vector<ManagedObjectID>& markerIDs, const ManagedObjectID& chromatogramID);
  void fragmentCharacterizationForMarkerIDs(const std::vector<ManagedObjectID>& markerIDs,
                                            const ManagedObjectID& chromatogramID);
  // The workers of the stages' slices, and of a run of neighbouring markers of stage 2.
  void characterizeMarkersInChromatogram(const MarkerWork& work);
  void characterizeFragmentsInChromatogram(const FragmentWork& work);
  // The markers' fragment traces read together, each fragment spectrum once for all the markers
  // whose windows cover it, and saved in the slice context of caches. readOnly: the slice's context
  // on a read-only coordinator; selectionSpectra: the precursor selection's fragment spectra, kept
  // by the slice (read by this call when null).
  void characteriseFragmentsOfMarkersInChromatogram(SliceCacheWrites& caches, ManagedObjectContext& readOnly,
                                                    const FragmentWork& work, std::span<const ManagedObjectID> markerIDs,
                                                    std::shared_ptr<const SpectrumTimeIndex>& selectionSpectra);
  // Stage 3: the correlation-based times of the markers and of their supporting fragments. The
  // slices take the markers from one shared list; every markersBetweenCorrelationWrites saved
  // markers, the times go on to the store while the slices work. Answers the times decided, one
  // for each marker in the list's order (0 for none); empty when the stage did not run.
  std::vector<double> markerAndFragmentCorrelationForMarkerIDs(const std::vector<ManagedObjectID>& markerIDs,
                                                               const ManagedObjectID& chromatogramID);
  // Its worker: answers the number of markers it handled (0 when the run does not resolve), saved
  // into the operation's context markersBetweenCorrelationSaves at a time. Error 59 when the slice's
  // final save fails.
  std::int64_t correlateMarkersWithFragmentsInChromatogram(const CorrelationWork& work);
  // The marker's time in the chromatogram, or none; sets the times of the fragments that support
  // it and clears those of fragments without a trace there. Objects of the caller's context, used
  // on its queue.
  std::optional<double> bestFragmentCorrelationTimeFor(MolecularMarker& marker, Chromatogram& chromatogram);
  // Stage 4: the marker group's ion volumes of the markers with a time in the run (a reference ion
  // volume inside each where the run has a reference group), stored once every slice has ended
  // and not at all after a cancel; the fragments' ion volumes go into their groups batch by batch,
  // and on to the store every markersBetweenQuantificationWrites markers while the slices work.
  // Error 87 for each failed save (a failed write on the way only logs). markerTimes: the markers'
  // times as stage 3 answered them, by which the batches are cut; read from the markers unless
  // there is one for each marker.
  void quantifyMarkers(const std::vector<ManagedObjectID>& markerIDs, const ManagedObjectID& chromatogramID,
                       std::span<const double> markerTimes = {});
  // Its worker: takes batches of 20 markers until none is left, and hands each batch's marker ion
  // volumes, detached from its context, back to the batches.
  void quantifyMarkersAndFragmentsInChromatogram(const QuantificationWork& work);
  // Removes every cache of the group's markers and of their fragment groups and saves; error 72
  // when the operation's context cannot be saved.
  void cleanUpCachedData();

  // A diagnostic no stage calls: writes the points of the marker's chromatogram in the run that lie
  // in the peaks' index ranges (peaks in ascending order of their maxima) as text into "temp" in
  // the application data folder, named "Marker_<m/z>-<run name>". Nothing without an ID, a marker
  // chromatogram or the operation's context; answers the file written.
  std::optional<std::filesystem::path> saveCorrelationMarkerChromatogram(
      std::vector<AcceptedMarkerPeak> peaks, const std::optional<ManagedObjectID>& markerID,
      const std::optional<ManagedObjectID>& chromatogramID);

  // ---- for tests and benchmarks
  // Where the slices run (the process's default queue unless set). Set before the operation starts.
  void setSubOperationQueue(OperationQueue* queue) { subOperations_.setQueue(queue); }
  // The bytes of the traces cached, and the time the workers waited for read-only coordinators.
  std::int64_t cachedBytesWritten() const { return cachedBytesWritten_.load(); }
  std::chrono::nanoseconds readOnlyPoolWait() const { return std::chrono::nanoseconds(poolWaitNanoseconds_.load()); }
  // The time main spent in a stage (0 to 3) over all runs.
  std::chrono::nanoseconds stageDuration(std::size_t stage) const {
    return std::chrono::nanoseconds(stage < stageCount ? stageNanoseconds_[stage].load() : 0);
  }
  // When a stage (0 to 3) began and ended last; both the clock's epoch before it ran.
  struct StageSpan {
    std::chrono::steady_clock::time_point start, end;
  };
  StageSpan lastStageSpan(std::size_t stage) const {
    if (stage >= stageCount) return {};
    return {std::chrono::steady_clock::time_point(std::chrono::nanoseconds(stageStarts_[stage].load())),
            std::chrono::steady_clock::time_point(std::chrono::nanoseconds(stageEnds_[stage].load()))};
  }

protected:
  void main() override;

private:
  // The markers of the group without a correlation-based time in the run, in fetch order; empty
  // for a run that does not resolve or has no parallel fragmentation (then skipped is set).
  std::vector<ManagedObjectID> markersToCharacterizeIn(const ManagedObjectID& chromatogramID, bool& skipped);
  // Queues the slices and waits until all have finished; whileRunning, when given, runs in between
  // with the number of slices queued.
  void runSubOperations(std::vector<std::shared_ptr<Operation>> slices,
                        const std::function<void(std::size_t)>& whileRunning = {});
  // Queues the slices and answers those queued; awaitSubOperations waits until they have finished.
  std::vector<std::shared_ptr<Operation>> startSubOperations(std::vector<std::shared_ptr<Operation>> slices);
  void awaitSubOperations(const std::vector<std::shared_ptr<Operation>>& started);
  // Counts the fragments of the markers' fragment groups on read-only coordinators in parallel
  // slices, and hands the total to counted once every slice has counted; answers the slices queued.
  std::vector<std::shared_ptr<Operation>> startFragmentCount(const std::vector<ManagedObjectID>& markerIDs,
                                                             std::function<void(std::int64_t)> counted);
  // Saves the operation's context; its error is added or logged.
  void saveOperationContext(bool addingErrors);
  // Saves the main context and turns the caches it saved into faults; its error is added (made
  // by wrapError when given), or logged after failureLog.
  void saveMainContext(std::optional<std::string_view> failureLog,
                       const std::function<Error(const Error&)>& wrapError = {});
  // Caches the trace on the marker under the run's key; false, logged, when it cannot.
  bool cacheMarkerTrace(MolecularMarker& marker, const std::string& chromatogramKey,
                        const std::vector<XYPoint>& points);
  // Caches the trace on the group's fragment under the run's key; a failure is logged.
  void cacheFragmentTrace(MarkerFragmentGroup& group, const Uuid& fragmentID, const std::string& chromatogramKey,
                          std::span<const XYPoint> points);
  // A stage-1 slice saving its batches into the slice's caches contexts.
  void characterizeMarkersInChromatogram(const MarkerWork& work, SliceCacheWrites& caches);
  // Applies what the workers asked for once their stage has returned.
  void applyWholeRunTimeWindows();
  // The marker's ion volume with its reference's; null for a marker without a time in the run.
  // chromatographicData: the marker's chromatogram, read for it beforehand (null: the quantity
  // extracts it).
  std::shared_ptr<IonVolume> quantifyMarkerInChromatogram(MolecularMarker& marker, Chromatogram& chromatogram,
                                                          const ChromatographicDataPoints* chromatographicData,
                                                          const ManagedObjectID& ionVolumeGroupID,
                                                          const CorrelationQuantificationSettings& settings,
                                                          MarquardtFit& fit);
  // The fragments of the markers (those of a batch with a volume), stored in their groups. The
  // fragments of one precursor selection are quantified together: markers close in time read the
  // same spectra. covering: the run's lookup of the selections covering a fragment, bound to
  // chromatogram; spectra: the stage's indexes, given to the selections (null: they read their own).
  void quantifyFragmentsOfMarkersInChromatogram(std::span<MolecularMarker* const> markers, Chromatogram& chromatogram,
                                                FragmentCoveringPrecursors& covering,
                                                const SelectionSpectra* spectra);
  // When the freed heap pages of a stage go back to the system: before the next step; while the
  // results are saved (after the last stage, whose trim takes long and is followed by saves
  // rather than by workers); or while the next stage prepares its slices (it awaits the return
  // itself before it starts them).
  enum class FreedMemoryReturn { beforeNextStep, whileSaving, whileNextStagePrepares };
  void timeStage(std::size_t stage, const std::function<void()>& run,
                 FreedMemoryReturn freedMemory = FreedMemoryReturn::beforeNextStep);
  // Waits for the return of freed memory started by the last stage, if any.
  void awaitFreedMemoryReturn();
  // The processors a stage makes its slices for (at least 1).
  std::int64_t processorCount() const;
  // The reader's context, noting how long the reader waited for the pool; null, with the reader's
  // error added, when it has none.
  ManagedObjectContext* readOnlyContextOf(const ReadOnlyStoreReader& reader);

  ProcessServices services_;
  std::unique_ptr<ManagedObjectContext> managedObjectContext_;
  SubOperationGroup subOperations_;
  std::atomic<std::int64_t> numberOfCharacterizedMarkers_{0};
  std::atomic<bool> wholeRunTimeWindowsAsked_{false};
  std::atomic<std::int64_t> cachedBytesWritten_{0};
  std::atomic<std::int64_t> poolWaitNanoseconds_{0};
  std::array<std::atomic<std::int64_t>, stageCount> stageNanoseconds_{};
  std::array<std::atomic<std::int64_t>, stageCount> stageStarts_{};  // of the clock's epoch
  std::array<std::atomic<std::int64_t>, stageCount> stageEnds_{};
  // What stages 2 and 3 read of the run's spectrum indexes, for stage 4.
  KeptSpectrumIndexes keptSpectrumIndexes_;
  std::shared_ptr<Operation> freedMemoryReturn_;  // touched by main only
  bool nextStageAwaitsFreedMemoryReturn_ = false;  // touched by main only
};

}  // namespace tessivane
