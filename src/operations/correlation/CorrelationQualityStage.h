// CorrelationQualityStage - stage 3 of the correlation for one chromatogram: every time point
// candidate of stage 2 checked again with the fragments' real peaks. At a candidate's time the
// fragments of its window that are still in the group are located, filtered against their median
// centroid and confirmed by their m/z in their fragment spectra (FragmentPeaksAtTimePoint); a
// candidate with two or more such peaks becomes a CorrelationTimePoint.
//
// The candidates are cut into slices of max(ceil(candidates / threads), 4), in their given order;
// each slice runs as an operation of the default queue in a working context of its own thread,
// reset after every candidate, and the stage concatenates the slices' results in slice order. A
// slice re-times its time points to the mean centroid time of their peaks, sorts them stably by
// time and, when it holds three or more, merges equal times (retimedAndMerged). A slice reads the
// stored records of all the windows of its candidates in one pass over the fragments' caches and
// keeps each window's decoded records for the rest of the slice.
//
// Progress: the message "Checking the quality of fragment correlation time points", a line break,
// " in " and the quoted name; the maximum is the number of candidates, one step per candidate.
// Errors of the operation: 164 when the chromatogram or the group cannot be fetched (the stage
// answers nothing); 165 for a slice whose chromatogram has no spectrum model, or whose group or
// chromatogram cannot be fetched (that slice answers nothing, the others go on). Fragments
// without usable records, peaks or spectra take no part, silently or with a diagnostic line.
// The stage does not look at cancellation: once started, it checks every candidate.
//
// Stateless: one instance serves any number of runs at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/ErrorCodes.h"
#include "operations/correlation/CorrelationTimePoint.h"
#include "operations/correlation/CorrelationTimePointCandidate.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class FraChroCorrelationOperation;

class CorrelationQualityStage {
public:
  static constexpr std::int64_t missingObjectsCode = OperationsErrorCodes::code("correlationObjectsMissing");
  static constexpr std::string_view missingObjectsText =
      "Error when retrieving the chromatogram or the marker fragment group";
  static constexpr std::int64_t sliceFailureCode = OperationsErrorCodes::code("correlationSliceFailed");
  static constexpr std::string_view noSpectrumModelText = "No spectrum model could be found.";
  static constexpr std::string_view missingFragmentGroupText = "Fragment group could not be found.";
  static constexpr std::size_t shortestSlice = 4;

  static std::string checkingMessage(const std::optional<std::string>& chromatogramName);
  // The candidates of one slice: max(ceil(numberOfCandidates / threads), 4); threads below 1 count as 1.
  static std::size_t sliceLength(std::size_t numberOfCandidates, std::int64_t threads);

  // A slice's time points made final: each re-timed to the mean centroid time of its peaks, all
  // sorted stably by time; then, with three or more, each run of equal times merged into its first
  // time point with the most peaks. One or two time points are not merged.
  static std::vector<CorrelationTimePoint> retimedAndMerged(std::vector<CorrelationTimePoint> timePoints);

  // Runs the stage for chromatogramID on the operation's axis; its errors go to the operation's
  // errors. Call on the operation's thread (it queues its slices on the default queue and waits).
  std::vector<CorrelationTimePoint> checkCorrelationQuality(FraChroCorrelationOperation& operation,
                                                            const std::vector<CorrelationTimePointCandidate>& candidates,
                                                            const ManagedObjectID& fragmentGroupID,
                                                            const ManagedObjectID& chromatogramID) const;
};

}  // namespace tessivane
