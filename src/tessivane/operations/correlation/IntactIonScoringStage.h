// IntactIonScoringStage - the parts of stage 4 of the correlation (the scoring of the intact ions
// of one chromatogram) that need no store: how the time points are cut into slices for the
// parallel precursor search, the progress message, and the noise table against which the search
// measures its candidates, estimated from the run's base peak trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "numerics/XYPoint.h"
#include "stored/runs/NoiseLevel.h"
#include "tessivane/operations/correlation/FraChroCorrelationOperation.h"

namespace tessivane {

class IntactIonScoringStage {
public:
  // The base peak noise level is this many times the noise level the search uses.
  static constexpr double basePeakNoiseDivisor = 50.0;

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
};

}  // namespace tessivane
