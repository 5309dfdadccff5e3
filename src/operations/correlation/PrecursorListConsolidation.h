// PrecursorListConsolidation - the precursor lists of one chromatogram's time points made final:
// time points closer than one chromatographic peak width are taken as one elution event (the
// earliest one, its anchor, keeps its time and takes the others' new m/z values), candidates within
// one m/z peak width as one precursor ion, and only the candidates and time points that correlate
// with the most marker fragments remain.
//
// Pure functions on value records; combining candidates makes new ones in the context that the
// lists' first fragment peaks find for the calling thread (CorrelatedPrecursorList).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "operations/correlation/CorrelatedPrecursorList.h"

namespace tessivane {

class Chromatogram;
class SpectrumModel;

class PrecursorListConsolidation {
public:
  // The m/z at which the intact-ion model gives the width within which candidates combine.
  static constexpr double combiningMZ = 450.0;
  // A candidate is kept when it correlates with at least the list's best count minus this.
  static constexpr std::int64_t candidateCountReach = 3;
  // A list is kept when its best count is at least the best list's minus this (and at least 1).
  static constexpr std::int64_t listCountReach = 4;

  // ceil(peakWidth / deltaX): the axis steps of one peak width. 0 (every time point alone) when
  // that is not a finite number that fits, or below 0.
  static std::int64_t widthPoints(double peakWidth, double deltaX);
  // widthPoints of the peak width that the run's chromatographic peak model estimates at the
  // middle of its time span; 0 without a model. Call on the run's context's queue.
  static std::int64_t peakWidthPoints(Chromatogram& chromatogram, double deltaX);
  // ceil((time - startX) / deltaX); none when that is not a finite number that fits.
  static std::optional<std::int64_t> axisIndex(double time, double startX, double deltaX);

  // The lists sorted by time, each group of them that lies within fewer than widthPoints axis
  // steps of its first list (its anchor) given as the anchor alone, holding after its own the
  // candidates of the others whose m/z it lacks, in their order. A list without an axis index
  // stands alone.
  static std::vector<CorrelatedPrecursorList> groupedByPeakWidth(std::vector<CorrelatedPrecursorList> lists,
                                                                 std::int64_t widthPoints, double startX,
                                                                 double deltaX);

  // The width within which candidates combine: the model's peak width at m/z 450; none without a
  // model.
  static std::optional<double> combiningTolerance(const SpectrumModel* spectrumModel);

  // The list's candidates by correlated fragment count, largest first (stable), those below the
  // best count minus 3 dropped; maxNumOfPrecFragCorrelations set to the best count (0 without
  // candidates).
  static void cutCandidates(CorrelatedPrecursorList& list);

  // The lists by maxNumOfPrecFragCorrelations, largest first (stable), those below the best minus
  // 4, but at least 1, dropped.
  static std::vector<CorrelatedPrecursorList> keptLists(std::vector<CorrelatedPrecursorList> lists);

  // The lists by time and the candidates of each by m/z, ascending (both stable): the order in
  // which they are consolidated and stored.
  static std::vector<CorrelatedPrecursorList> sortedByTimeAndMZ(std::vector<CorrelatedPrecursorList> lists);

  // The whole consolidation: grouping, combining in context (skipped without a tolerance), cutting,
  // keeping.
  static std::vector<CorrelatedPrecursorList> consolidated(ManagedObjectContext* context,
                                                           std::vector<CorrelatedPrecursorList> lists,
                                                           std::int64_t widthPoints, double startX, double deltaX,
                                                           std::optional<double> mzTolerance);
};

}  // namespace tessivane
