// PrecursorSearchWorker - the precursor search over one slice of correlation time points.
#include "operations/correlation/PrecursorSearchWorker.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/core/ResultIntent.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/runs/NoiseLevel.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/TimePointPrecursorSearch.h"

namespace tessivane {
namespace {

// The time point is taken by value because the search may move it and the result takes it over;
// the caller's slice stays unchanged. The context for the candidates is chosen before the block,
// while the fragment peaks are still in place.
std::optional<CorrelatedPrecursorList> findPrecursorsAtTimePoint(FraChroCorrelationOperation& operation,
                                                                 ManagedObjectContext& context,
                                                                 CorrelationTimePoint timePoint,
                                                                 const NoiseLevel* noiseLevel,
                                                                 const TimePointCandidateSearch& search) {
  // The candidates of a time point with fragment peaks refer to the worker's context.
  ManagedObjectContext* candidateContext = timePoint.correlatedFragmentPeaks.empty() ? nullptr : &context;
  std::optional<CorrelatedPrecursorList> found;
  mustSucceed(context.performAndWait([&] {
    // Read before the search runs, so the threshold belongs to the original time even if the
    // search then moves the time point to its apex.
    const double noiseIntensity = noiseLevel != nullptr ? noiseLevel->intensityAtTime(timePoint.timePoint) : 0.0;
    Expected<CorrelatedPrecursorArray> candidates = search(&context, timePoint, noiseIntensity);
    // A failed search leaves no list for this time point but does not stop the others.
    if (!candidates) operation.addError(candidates.error());
    if (candidates && !candidates->empty()) {
      for (const std::shared_ptr<CorrelatedPrecursor>& candidate : *candidates)
        candidate->setManagedObjectContext(candidateContext);
      // The moves come last: neither the time point nor the candidates may be read after this.
      found = CorrelatedPrecursorList{std::move(timePoint), std::move(*candidates), 0};
    }
    // Reached after a failed or empty search as well, so each time point starts with a freshly
    // reset context. It comes after the candidates have been handed over to the result.
    context.reset();
  }));
  return found;
}

}  // namespace

// The axis, the limit and the ID are copied into the returned function. It therefore holds no
// reference to the operation, and later changes to the operation's settings do not reach it.
TimePointCandidateSearch operationPrecursorSearch(const FraChroCorrelationOperation& operation,
                                                  const ManagedObjectID& chromatogramID) {
  const FraChroCorrelationOperation::ChromatogramAxisParameters axis = operation.chromatogramAxisParameters();
  const std::int64_t maxNumOfPrecursors = operation.maxNumOfPrecursors();
  // The time point is passed by reference so that a move made by the search reaches the list built
  // from it.
  return [axis, maxNumOfPrecursors, chromatogramID](ManagedObjectContext* context, CorrelationTimePoint& timePoint,
                                                    double noiseIntensity) {
    return searchPrecursors(context, timePoint, chromatogramID, maxNumOfPrecursors, axis.startX, axis.endX, axis.deltaX,
                            noiseIntensity);
  };
}

std::vector<CorrelatedPrecursorList> findPrecursorsAtTimePoints(FraChroCorrelationOperation& operation,
                                                                std::span<const CorrelationTimePoint> timePoints,
                                                                const NoiseLevel* noiseLevel,
                                                                ProgressManager& progress,
                                                                const TimePointCandidateSearch& search) {
  std::vector<CorrelatedPrecursorList> lists;
  // An empty slice returns before a working context is made, so there is nothing to clear.
  if (timePoints.empty()) return lists;
  ManagedObjectContext& context = operation.makeThreadContext();
  // Tied to the scope, so the context is cleared on every way out, including a cancelled slice. It
  // must stay alive until the loop has ended, as all time points share this context.
  const FraChroCorrelationOperation::ThreadContextClearing clearing(operation);
  for (const CorrelationTimePoint& timePoint : timePoints) {
    if (std::optional<CorrelatedPrecursorList> list =
            findPrecursorsAtTimePoint(operation, context, timePoint, noiseLevel, search))
      lists.push_back(std::move(*list));
    // Counts time points searched, not lists found, so points without candidates advance the
    // progress too.
    progress.incrementProgressbarBy(1.0);
    // Checked after the search, so even an operation cancelled beforehand works through one time
    // point. The lists found up to then are returned.
    if (operation.isCancelled()) break;
  }
  return lists;
}

}  // namespace tessivane
