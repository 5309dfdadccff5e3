// ModeledProfile - the profile that a centroided spectrum stands for: every centroid replaced by
// its model peak on the model's grid, the peaks summed per grid index and the whole scaled to the
// centroids' total intensity, so that centroided data can be drawn like a profile.
#pragma once

#include <span>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class SpectrumModel;

class ModeledProfile {
public:
  // The profile points x in [startX, endX) (both read in single precision) in ascending x; empty
  // without a model or centroids. Centroids whose model gives no peak add only to the total.
  static std::vector<XYPoint> generate(std::span<const XYPoint> centroids, const SpectrumModel* model, double startX,
                                       double endX);
};

}  // namespace tessivane
