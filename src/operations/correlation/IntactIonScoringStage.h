// IntactIonScoringStage - stage 4 of the correlation for one chromatogram: the scoring of the
// intact ions. It makes and saves the chromatogram's new precursor list group, estimates the run's
// noise table from its base peak trace, searches every correlation time point for intact-ion
// candidates in parallel slices on the default queue (PrecursorSearchWorker), consolidates the
// lists of all time points (PrecursorListConsolidation) and stores one PrecursorList per kept time
// point in the group, in ascending time, its candidates in ascending m/z, each candidate flagged
// for an update of its intensities.
//
// The operation's precursorListGroupID names the group once it is made; it is cleared again when
// the group is deleted: when the run finds no candidate (the line "No correlated precursors
// found" goes to standard output and the store is saved all the same), when the group cannot be
// fetched back to store the lists (164), and when the chromatogram or the fragment group is missing
// (164; the group saved meanwhile is removed, not left behind). A failed save is 561.
//
// A cancelled operation ends each slice after its current time point; what was searched until
// then is stored like a complete search. Stateless apart from the search it is given: one instance
// serves any number of runs at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/XYPoint.h"
#include "operations/ErrorCodes.h"
#include "operations/correlation/CorrelatedPrecursorList.h"
#include "operations/correlation/CorrelationTimePoint.h"
#include "operations/correlation/FraChroCorrelationOperation.h"
#include "operations/correlation/PrecursorSearchWorker.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/runs/NoiseLevel.h"

namespace tessivane {

class ManagedObjectContext;
class PrecursorListGroup;

class IntactIonScoringStage {
public:
  static constexpr std::int64_t missingObjectsCode = OperationsErrorCodes::code("correlationObjectsMissing");
  static constexpr std::string_view missingObjectsText =
      "Error when determining precursors. Required objects like the chromatogram could not be found or created.";
  static constexpr std::int64_t storeSaveCode = OperationsErrorCodes::code("scoringNotSaved");
  static constexpr std::string_view storeSaveText =
      "Error when saving the store during precursor determination. Reason: ";
  static constexpr std::string_view noPrecursorsLine = "No correlated precursors found";
  // The base peak noise level is this many times the noise level the search uses.
  static constexpr double basePeakNoiseDivisor = 50.0;

  // The search that the slices run at each time point of the chromatogram.
  using SearchMaker =
      std::function<TimePointCandidateSearch(const FraChroCorrelationOperation&, const ManagedObjectID& chromatogramID)>;

  // searchMaker null: the precursor search of the operation (operationPrecursorSearch).
  explicit IntactIonScoringStage(SearchMaker searchMaker = nullptr);

  // "Scoring intact ions in chromatogram", a line break, then the quoted name (empty without one)
  // and a full stop.
  static std::string scoringMessage(const std::optional<std::string>& chromatogramName);
  // The time points of one slice: max(ceil(numberOfTimePoints / threads), 4); threads below 1 count as 1.
  static std::size_t sliceLength(std::size_t numberOfTimePoints, std::int64_t threads);
  // The noise table of a run from its base peak data ((time, largest intensity) of each MS1
  // spectrum, ascending): the data resampled on the axis, its noise level estimated, every
  // intensity divided by 50 and the entries in ascending time. Empty when the axis makes no
  // grid or the estimate has too few points.
  static NoiseLevel basePeakNoiseTable(std::span<const XYPoint> basePeakData,
                                       const FraChroCorrelationOperation::ChromatogramAxisParameters& axis);

  // Makes a PrecursorList in context for each list, in order, in group: its retention time the
  // list's time point, its candidates the list's, each flagged for an intensity update. Call on
  // context's queue.
  static void storePrecursorLists(PrecursorListGroup& group, const std::vector<CorrelatedPrecursorList>& lists,
                                  ManagedObjectContext& context);

  // Runs the stage for chromatogramID with the operation's axis, fragment group and
  // maxNumOfPrecursors; its errors go to the operation's errors. No time points: nothing at all.
  // Call on a thread of the default queue (it queues its slices there and waits for them).
  void scoreIntactIons(FraChroCorrelationOperation& operation, const std::vector<CorrelationTimePoint>& timePoints,
                       const ManagedObjectID& chromatogramID) const;

private:
  SearchMaker searchMaker_;
};

}  // namespace tessivane
