// SpectrumIntegration - trapezoid integration of spectrum points.
#include "stored/spectra/SpectrumIntegration.h"

#include "numerics/spectrum/SpectrumAccess.h"

namespace tessivane {

// Sums trapezoids between neighbours, which needs points in ascending x, since a step backwards
// would subtract area.
double integrateSpectrumPoints(std::span<const XYPoint> points, const SpectrumAccess& spectrum) {
  if (points.empty()) return 0.0;
  if (points.size() == 1) return points[0].y * spectrum.xUncertaintyAtX(points[0].x);
  double sum = 0.0;
  // Points (1, 2) and (3, 4) add (2 + 4) * 2 * 0.5 = 6.
  for (std::size_t k = 1; k < points.size(); ++k)
    sum += (points[k - 1].y + points[k].y) * (points[k].x - points[k - 1].x) * 0.5;
  return sum;
}

}  // namespace tessivane
