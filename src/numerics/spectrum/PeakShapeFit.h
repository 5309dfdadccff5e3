// PeakShapeFit - the answer of a peak-shape fit: the modelled peak on the grid, its intensity and
// the shift of its maximum; and the same without its points, for fits into reused work objects.
#pragma once

#include <cstddef>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

struct PeakShapeFit {
  std::vector<XYPoint> modeledPeakData;
  float modeledIntensityValue = 0.0f;
  float modeledXShift = 0.0f;
};

// A fit whose modelled points are the first modeledPointCount of the work objects' peakShapeData.
struct PeakShapeFitSummary {
  std::size_t modeledPointCount = 0;
  float modeledIntensityValue = 0.0f;
  float modeledXShift = 0.0f;
};

// Why a peak-shape fit failed, without the text of an Error.
enum class PeakShapeFitFailure { noPeakDescription, noNonZeroPoints, centerShifting, storageMismatch, singularMatrix };

}  // namespace tessivane
