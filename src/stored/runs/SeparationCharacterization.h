// SeparationCharacterization - what the characterisation of a chromatographic separation answers:
// the peak-width table over retention time (median widths of 5-minute bins, with the natural
// spline's second derivatives) and the measurements it was made from.
#pragma once

#include <vector>

#include "numerics/peaks/ChromatographicPeakWidthTable.h"
#include "platform/core/Value.h"

namespace tessivane {

struct SeparationCharacterization {
  ChromatographicPeakWidthTable table;
  std::vector<double> xDataPoints;  // measurement times, ascending (minutes)
  std::vector<double> yDataPoints;  // the width measured at each of them (minutes)

  // {"xValues", "yValues", "secondDerivative", "xDataPoints", "yDataPoints"}, each a buffer of
  // doubles in the machine's byte order.
  Value dictionary() const;
};

}  // namespace tessivane
