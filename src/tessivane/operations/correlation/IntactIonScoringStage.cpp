// IntactIonScoringStage - the store-free parts of the scoring of intact ions.
#include "tessivane/operations/correlation/IntactIonScoringStage.h"

#include <utility>
#include <vector>

#include "numerics/Interpolation.h"
#include "tessivane/operations/correlation/CorrelationSortOrder.h"
#include "tessivane/operations/correlation/FragmentChromatogramCorrelationStage.h"
#include "tessivane/operations/markers/MarkerExtractionRules.h"

namespace tessivane {

// Provides the message, slice length and noise table for scoring intact ions, as static functions
// without shared state. The slice length is the one of the fragment chromatogram correlation, so
// both stages cut their time points alike.
std::string IntactIonScoringStage::scoringMessage(const std::optional<std::string>& chromatogramName) {
  return "Scoring intact ions in chromatogram\n\"" + chromatogramName.value_or("") + "\".";
}

std::size_t IntactIonScoringStage::sliceLength(std::size_t numberOfTimePoints, std::int64_t threads) {
  return FragmentChromatogramCorrelationStage::sliceLength(numberOfTimePoints, threads);
}

NoiseLevel IntactIonScoringStage::basePeakNoiseTable(
    std::span<const XYPoint> basePeakData, const FraChroCorrelationOperation::ChromatogramAxisParameters& axis) {
  const std::vector<XYPoint> resampled =
      interpolatedRegularSpacedPointData(basePeakData, axis.startX, axis.endX, axis.deltaX)
          .value_or(std::vector<XYPoint>{});
  NoiseLevel estimated;
  // A failed resampling arrives here as an empty list, so it takes the same path as a run without
  // data.
  estimated.estimateFrom(pointDataBytes(resampled));
  std::vector<NoiseLevel::Entry> entries = estimated.noiseLevels();
  // The scaling works on a copy of the entries; an estimated intensity of 100 becomes 2.
  for (NoiseLevel::Entry& entry : entries) entry.intensity /= basePeakNoiseDivisor;
  // The stable sort keeps entries of equal time in their estimated order.
  stableSortByKey(entries, &NoiseLevel::Entry::time, SortDirection::ascending);
  NoiseLevel table;
  table.setNoiseLevels(std::move(entries));
  return table;
}

}  // namespace tessivane
