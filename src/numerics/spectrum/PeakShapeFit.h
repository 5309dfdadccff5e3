// PeakShapeFit - the answer of a peak-shape fit: the modelled peak on the grid, its intensity and
// the shift of its maximum.
#pragma once

#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

struct PeakShapeFit {
  std::vector<XYPoint> modeledPeakData;
  float modeledIntensityValue = 0.0f;
  float modeledXShift = 0.0f;
};

}  // namespace tessivane
