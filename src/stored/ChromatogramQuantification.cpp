// Chromatogram - quantities of ions in a run: fitted peak areas, data integrals and relative heights.
#include "stored/Chromatogram.h"
#include "stored/quantification/PeakIntegral.h"

namespace tessivane {

std::optional<double> Chromatogram::integratePeakFromDataIntegratedRange(Interval timeRange,
                                                                         const ChromatographicDataPoints& data,
                                                                         Interval* integratedRange) {
  const std::optional<PeakIntegral> integral =
      integratePeak(timeRange, data.xValues, data.yValues, deltaTimeMin().value_or(0.0));
  if (!integral) return std::nullopt;
  if (integratedRange != nullptr) *integratedRange = integral->integratedRange;
  return integral->quantity;
}

}  // namespace tessivane
