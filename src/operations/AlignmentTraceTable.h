// AlignmentTraceTable - the extracted-ion traces of one run for many range lists at once, read in a
// single walk over its MS1 spectra: every spectrum is decoded once and gives the value of each
// range list (as an extracted chromatogram takes it), then turns back into a fault. A trace over a
// time window is then a slice of the table, so an alignment that asks for dozens of overlapping
// windows reads the run once and keeps only numbers in memory.
//
// Read on the queue of the run's context; the table itself is a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "numerics/XYValues.h"
#include "platform/core/Error.h"
#include "stored/extraction/ChromatographicDataPoints.h"

namespace tessivane {

class Chromatogram;

class AlignmentTraceTable {
public:
  // The values of each range list (none: a list without trace) in every MS1 spectrum of run. An
  // error when a spectrum cannot be read.
  [[nodiscard]] static Expected<AlignmentTraceTable> read(Chromatogram& run,
                                                          const std::vector<std::optional<MzRangeList>>& rangeLists);

  // The trace of list over the spectra starting in [t1, t2] (either order), every steps-th from the
  // first (steps 0 counts as 1): start times and values. None for a list without ranges.
  std::optional<XYValues> trace(std::size_t list, double t1, double t2, std::uint64_t steps) const;

  std::size_t numberOfSpectra() const { return startTimes_.size(); }

private:
  std::vector<double> startTimes_;                   // ascending
  std::vector<std::optional<std::vector<double>>> values_;  // per list, one value per spectrum
};

}  // namespace tessivane
