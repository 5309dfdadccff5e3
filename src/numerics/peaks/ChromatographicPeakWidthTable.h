// ChromatographicPeakWidthTable - the peak width of a chromatogram over retention time as a cubic
// spline: support times ("xValues", ascending), widths in minutes ("yValues") and the spline's
// second derivatives there ("secondDerivative"). Kept as the chromatographicPeakWidthParameters of
// the chromatogram's spectrum model.
#pragma once

#include "numerics/Splines.h"

namespace tessivane {

using ChromatographicPeakWidthTable = SplineData;

inline bool hasPeakWidthEntries(const ChromatographicPeakWidthTable& table) {
  return !table.xValues.empty() || !table.yValues.empty() || !table.secondDerivative.empty();
}

}  // namespace tessivane
