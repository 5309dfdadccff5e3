// SeparationBinning - peak-width measurements condensed into a spline table of peak width over
// retention time: one median width per 5-minute stretch of the run.
#pragma once

#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "stored/runs/SeparationCharacterization.h"

namespace tessivane {

inline constexpr double separationBinMinutes = 5.0;

// The measurements (time, width) sorted by time, binned from 0 in stretches of 5 minutes (a time
// on a bin's end belongs to the next bin; empty bins give nothing), each bin giving its mean time
// and median width; the natural spline table through them, with the sorted measurements. Fails as
// the spline check does (fewer than two bins among others), for one bin with words that say that
// the run is too short.
[[nodiscard]] Expected<SeparationCharacterization> separationWidthTable(const std::vector<XYPoint>& measurements);

}  // namespace tessivane
