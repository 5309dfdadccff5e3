// CorrelationQualityStage - stage 3 of the correlation: the time point candidates checked with the
// fragments' located and m/z-verified peaks.
#include "operations/correlation/CorrelationQualityStage.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "operations/OperationContext.h"
#include "operations/correlation/CorrelationSliceTask.h"
#include "operations/correlation/CorrelationSortOrder.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/FragmentChromatogramCorrelationStage.h"
#include "operations/correlation/FragmentCharacterizationStage.h"
#include "operations/correlation/FragmentPeaksAtTimePoint.h"
#include "operations/correlation/StoredWindowRecords.h"

namespace tessivane {
namespace {

using QualityStage = CorrelationQualityStage;
using QualityTimePoints = std::vector<CorrelationTimePoint>;

// What every slice of one stage run needs to know.
struct QualityCheckRun {
  // A reference, so the operation must outlive the run; the slices reach its error list, thread
  // contexts and progress through it.
  FraChroCorrelationOperation& operation;
  ManagedObjectID fragmentGroupID;
  ManagedObjectID chromatogramID;
  // Made once per run, because the record key of each window is built from it.
  std::string chromatogramURI;
  FraChroCorrelationOperation::ChromatogramAxisParameters axis;
};

void addQualityStageError(FraChroCorrelationOperation& operation, std::int64_t code, std::string_view text) {
  operation.addError(customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::string(text)));
}

// The key comes from FragmentCharacterizationStage itself, so a lookup here follows any change to
// the key's form there.
std::string qualityRecordKey(const QualityCheckRun& run, const ManagedObjectID& windowID) {
  return FragmentCharacterizationStage::characteristicsKey(run.chromatogramURI, windowID.uriRepresentation());
}

// The characteristics of the windows of one slice: read from the store once for all its windows,
// each window's decoded when first asked for and kept for the rest of the slice.
class SliceWindowCharacteristics {
public:
  // Call this before the first use of of(): it replaces the raw records but leaves decoded_ alone,
  // so a key that was already asked for would keep its earlier answer.
  void read(const MarkerFragmentGroup& group, const std::vector<std::string>& keys) {
    stored_ = readStoredWindowRecords(group, keys);
  }

  // The reference stays valid while further windows are decoded, since a std::map does not move
  // its elements on insertion. A key without a stored record gets an empty vector, which is kept
  // too, so the next candidate of that window is answered from decoded_ as well.
  const std::vector<FragmentCharacteristics>& of(const std::string& key) {
    if (auto kept = decoded_.find(key); kept != decoded_.end()) return kept->second;
    std::vector<FragmentCharacteristics>& made = decoded_[key];
    if (auto stored = stored_.find(key); stored != stored_.end()) {
      made = decodedWindowRecords(stored->second);
      // The raw form is no longer needed once decoded, because later calls for this key end at
      // decoded_.
      stored_.erase(stored);
    }
    return made;
  }

private:
  StoredWindowRecords stored_;
  std::map<std::string, std::vector<FragmentCharacteristics>, std::less<>> decoded_;
};

// What a slice holds for all its candidates.
struct QualitySlice {
  // Holds the model from which peakModel is made for as long as the slice lives. Being declared
  // first, it is destroyed after peakModel.
  std::shared_ptr<ChromatogramPeakModel> chromatogramPeakModel;
  std::unique_ptr<CoincidencePeakModel> peakModel;
  std::shared_ptr<const SpectrumModel> spectrumModel;
  SliceWindowCharacteristics characteristics;
};

// The slice's models and records, or none after its error (or without a peak model).
std::optional<QualitySlice> loadQualitySlice(const QualityCheckRun& run, ManagedObjectContext& context,
                                             std::span<const CorrelationTimePointCandidate> candidates) {
  // Stays empty on each early return of the block below, which makes the slice answer no time
  // points.
  std::optional<QualitySlice> loaded;
  mustSucceed(context.performAndWait([&] {
    Chromatogram* chromatogram = existingChromatogram(context, run.chromatogramID);
    if (chromatogram == nullptr)
      return addQualityStageError(run.operation, QualityStage::sliceFailureCode, QualityStage::missingObjectsText);
    // The spectrum model for fragments is preferred and the chromatogram's general one is the
    // fallback; only when both are null is the error added.
    std::shared_ptr<const SpectrumModel> spectrumModel = chromatogram->fragmentSpectrumModel();
    if (!spectrumModel) spectrumModel = chromatogram->spectrumModel();
    if (!spectrumModel)
      return addQualityStageError(run.operation, QualityStage::sliceFailureCode, QualityStage::noSpectrumModelText);
    const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, run.fragmentGroupID);
    if (group == nullptr)
      return addQualityStageError(run.operation, QualityStage::sliceFailureCode,
                                  QualityStage::missingFragmentGroupText);
    std::shared_ptr<ChromatogramPeakModel> peakModel = chromatogram->chromatographicPeakModel();
    // Unlike the cases above, a chromatogram without a peak model ends the slice without adding an
    // error.
    if (!peakModel) return;
    loaded.emplace();
    loaded->peakModel = CoincidencePeakModel::of(*peakModel);
    // The pointer is moved only after CoincidencePeakModel::of has read the model through it.
    loaded->chromatogramPeakModel = std::move(peakModel);
    loaded->spectrumModel = std::move(spectrumModel);
    std::vector<std::string> keys;
    for (const CorrelationTimePointCandidate& candidate : candidates) {
      std::string key = qualityRecordKey(run, candidate.precursorID);
      // Several candidates can share a window, so its key is listed once: candidates in windows A,
      // B, A, A give the keys A, B.
      if (std::ranges::find(keys, key) == keys.end()) keys.push_back(std::move(key));
    }
    loaded->characteristics.read(*group, keys);
    // From here on the chromatogram and group pointers must not be used. What the slice needs
    // later is held in loaded, and checkTimePoint fetches its objects anew.
    context.reset();
  }));
  return loaded;
}

// One candidate: its time point when two or more fragment peaks hold, read in the slice's context.
// Called on the slice's thread, outside the context's blocks.
std::optional<CorrelationTimePoint> checkTimePoint(const QualityCheckRun& run, QualitySlice& slice,
                                                   ManagedObjectContext& context,
                                                   const CorrelationTimePointCandidate& candidate) {
  // Remains null when the group is gone, has no fragments left, or the chromatogram is gone, so
  // one test after the block covers all three. The pointer is used outside the block and holds
  // until checkTimePointSlice resets the context after this candidate.
  const Chromatogram* chromatogram = nullptr;
  mustSucceed(context.performAndWait([&] {
    const MarkerFragmentGroup* group = existingMarkerFragmentGroup(context, run.fragmentGroupID);
    if (group != nullptr && !group->fragmentList().empty())
      chromatogram = existingChromatogram(context, run.chromatogramID);
  }));
  if (chromatogram == nullptr) return std::nullopt;
  const std::vector<FragmentCharacteristics>& characteristics =
      slice.characteristics.of(qualityRecordKey(run, candidate.precursorID));
  std::vector<ChromatographicFragmentPeak> peaks =
      fragmentPeaksAtTime(&context, candidate.timePoint, characteristics, *slice.peakModel, run.axis);
  // Verification follows location because it works on the peaks just found; it can only be given
  // fragments that have a peak at this time.
  peaks = verifiedFragmentPeaks(&context, std::move(peaks), *chromatogram, *slice.spectrumModel);
  if (peaks.size() < 2) return std::nullopt;
  // The time is still the candidate's own; retimedAndMerged replaces it with the mean of the peaks
  // once the whole slice is checked.
  return CorrelationTimePoint{candidate.timePoint, std::move(peaks)};
}

QualityTimePoints checkTimePointSlice(const QualityCheckRun& run,
                                      std::span<const CorrelationTimePointCandidate> candidates) {
  FraChroCorrelationOperation& operation = run.operation;
  ManagedObjectContext& context = operation.makeThreadContext();
  // Declared before slice and therefore destroyed after it, on the early return as well as at the
  // end, so the models and records are released first.
  const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
  std::optional<QualitySlice> slice = loadQualitySlice(run, context, candidates);
  if (!slice) return {};
  ProgressManager& progress = *operation.progressManager();
  QualityTimePoints found;
  for (const CorrelationTimePointCandidate& candidate : candidates) {
    if (std::optional<CorrelationTimePoint> point = checkTimePoint(run, *slice, context, candidate))
      found.push_back(std::move(*point));
    // What was fetched for the candidate goes; the slice's records stay.
    mustSucceed(context.performAndWait([&] { context.reset(); }));
    progress.incrementProgressbarBy(1.0);
  }
  // Merging sees this slice's points only, so equal times found in two different slices both stay
  // in the stage's result.
  return QualityStage::retimedAndMerged(std::move(found));
}

using QualitySliceTask = CorrelationSliceTask<QualityTimePoints>;

std::vector<QualitySliceTask> runQualitySlices(const QualityCheckRun& run,
                                               const std::vector<CorrelationTimePointCandidate>& candidates,
                                               std::size_t sliceLength) {
  std::vector<QualitySliceTask> slices;
  // sliceLength must be above zero, or begin would not advance. Ten candidates with a length of 4
  // start slices at 0, 4 and 8.
  for (std::size_t begin = 0; begin < candidates.size(); begin += sliceLength) {
    // The last slice takes what is left: with ten candidates and a length of 4, min(4, 10 - 8)
    // gives it 2.
    const std::span<const CorrelationTimePointCandidate> slice =
        std::span(candidates).subspan(begin, std::min(sliceLength, candidates.size() - begin));
    // The work holds a reference to run and a view into candidates, not copies. Both must stay
    // alive and unchanged until the last slice has finished, which the wait below guarantees.
    auto work = [&run, slice]() -> std::optional<QualityTimePoints> { return checkTimePointSlice(run, slice); };
    slices.push_back(QualitySliceTask::start(run.operation.services().defaultQueue(), work));
  }
  // A slice without a queued operation was already computed on this thread by start, so there is
  // nothing to wait for.
  for (const QualitySliceTask& slice : slices)
    if (slice.queued && !slice.queued->isFinished()) mustSucceed(slice.queued->waitUntilFinished());
  return slices;
}

}  // namespace

std::string CorrelationQualityStage::checkingMessage(const std::optional<std::string>& chromatogramName) {
  return "Checking the quality of fragment correlation time points\n in \"" + chromatogramName.value_or("") + "\".";
}

// Uses the rule of stage 2, so a change there also changes how this stage cuts its candidates.
std::size_t CorrelationQualityStage::sliceLength(std::size_t numberOfCandidates, std::int64_t threads) {
  return FragmentChromatogramCorrelationStage::sliceLength(numberOfCandidates, threads);
}

std::vector<CorrelationTimePoint> CorrelationQualityStage::retimedAndMerged(
    std::vector<CorrelationTimePoint> timePoints) {
  for (CorrelationTimePoint& point : timePoints) {
    const std::vector<ChromatographicFragmentPeak>& peaks = point.correlatedFragmentPeaks;
    // A point without peaks keeps its time, which also avoids a division by zero below.
    if (peaks.empty()) continue;
    double sum = 0.0;
    for (const ChromatographicFragmentPeak& peak : peaks) sum += peak.centroidedPeak.x;
    // Peaks with centroids at 10.0, 10.2 and 10.4 move the point to 30.6 / 3 = 10.2, whatever the
    // candidate's time was.
    point.timePoint = sum / static_cast<double>(peaks.size());
  }
  // Sorting has to come after the re-timing, which can change the order, and before the merge,
  // which compares neighbours only.
  stableSortByKey(timePoints, &CorrelationTimePoint::timePoint, SortDirection::ascending);
  // This return also keeps an empty vector away from front() below.
  if (timePoints.size() < 3) return timePoints;
  std::vector<CorrelationTimePoint> merged;
  CorrelationTimePoint current = std::move(timePoints.front());
  for (std::size_t i = 1; i < timePoints.size(); ++i) {
    CorrelationTimePoint& next = timePoints[i];
    // Times are compared exactly, so points that differ only by rounding stay separate.
    if (next.timePoint != current.timePoint) {
      // A new time closes the run: the best point so far goes to merged and next takes its place
      // in one step.
      merged.push_back(std::exchange(current, std::move(next)));
    } else if (next.correlatedFragmentPeaks.size() > current.correlatedFragmentPeaks.size()) {
      // The comparison is strict, so a tie keeps the earlier point: equal times with 2, 3 and 3
      // peaks leave the second one.
      current = std::move(next);
    }
  }
  // The loop stores a point only when the time changes, so the last run is still held in current.
  merged.push_back(std::move(current));
  return merged;
}

std::vector<CorrelationTimePoint> CorrelationQualityStage::checkCorrelationQuality(
    FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePointCandidate>& candidates,
    const ManagedObjectID& fragmentGroupID, const ManagedObjectID& chromatogramID) const {
  // Without a main context the stage answers nothing and adds no error, before it touches the
  // progress window.
  if (operation.mainObjectContext() == nullptr) return {};
  ManagedObjectContext& context = operation.makeThreadContext();
  const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
  bool fetched = false;
  std::optional<std::string> chromatogramName;
  performAndWaitUncancelled(context, [&] {
    const Chromatogram* chromatogram = existingChromatogram(context, chromatogramID);
    // The objects are fetched here only to prove that they exist and to get the name; the slices
    // fetch them again by ID in their own contexts.
    fetched = chromatogram != nullptr && existingMarkerFragmentGroup(context, fragmentGroupID) != nullptr;
    if (chromatogram != nullptr) chromatogramName = chromatogram->chromatogramName();
  });
  if (!fetched) {
    addQualityStageError(operation, missingObjectsCode, missingObjectsText);
    return {};
  }

  ProgressManager& progress = *operation.progressManager();
  progress.setMessageText(checkingMessage(chromatogramName));
  // The maximum is set before the slices start, because they advance the bar from their own
  // threads.
  progress.setMaximumIndicatorValue(static_cast<double>(candidates.size()));
  const QualityCheckRun run{operation, fragmentGroupID, chromatogramID, chromatogramID.uriRepresentation(),
                            operation.chromatogramAxisParameters()};
  const std::size_t length = sliceLength(candidates.size(), operation.services().threadCount());
  std::vector<QualitySliceTask> slices = runQualitySlices(run, candidates, length);
  std::vector<CorrelationTimePoint> timePoints;
  // Results are collected in slice order, whichever slice finished first. They are sorted by time
  // within a slice but not across slices.
  for (QualitySliceTask& slice : slices) {
    QualityTimePoints found = slice.takeResults();
    timePoints.insert(timePoints.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return timePoints;
}

}  // namespace tessivane
