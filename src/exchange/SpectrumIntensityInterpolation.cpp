// SpectrumIntensityInterpolation - one spectrum's intensities at another's m/z values.
#include "exchange/SpectrumIntensityInterpolation.h"

#include "numerics/IndexRange.h"
#include "numerics/Interpolation.h"

namespace tessivane {

// out needs room for end - start values and is filled from index 0. sumA and sumB are added to,
// not reset, so the caller sets their starting values.
void interpolateSpectrumIntensities(std::span<const XYPoint> pointsA, std::size_t start, std::size_t end,
                                    std::span<const XYPoint> pointsB, std::span<double> out, double& sumA,
                                    double& sumB) {
  std::size_t hint = start;
  std::size_t k = 0;
  for (std::size_t i = start; i < end; ++i, ++k) {
    sumA += pointsA[i].y;
    const InterpolatedValue value = interpolatedYValueFromData(pointsB, pointsA[i].x, hint);
    out[k] = value.y;
    // A point without a match still fills its place in out but leaves sumB and the hint as they
    // were.
    if (value.foundIndex != notFound) {
      sumB += value.y;
      hint = value.foundIndex + 1;
    }
  }
}

}  // namespace tessivane
