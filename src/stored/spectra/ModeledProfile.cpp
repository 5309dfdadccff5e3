// ModeledProfile - model peaks of centroids summed on the grid.
#include "stored/spectra/ModeledProfile.h"

#include <optional>

#include "numerics/FloatLimits.h"
#include "numerics/Sorting.h"
#include "numerics/spectrum/SpectrumModel.h"

namespace tessivane {

// Collects the grid points of all model peaks in two parallel arrays, sorts them by grid index and
// merges equal indexes in one pass, which avoids a buffer over the whole grid.
std::vector<XYPoint> ModeledProfile::generate(std::span<const XYPoint> centroids, const SpectrumModel* model,
                                              double startX, double endX) {
  if (!model || centroids.empty()) return {};
  const auto xs = static_cast<double>(static_cast<float>(startX));
  const auto xe = static_cast<double>(static_cast<float>(endX));

  std::vector<double> gridIndexes;
  std::vector<double> intensities;
  double centroidTotal = 0.0;
  for (const XYPoint& centroid : centroids) {
    // Counted before the model is asked, so a centroid without a model peak still raises the total
    // that the profile is scaled to.
    centroidTotal += centroid.y;
    const std::optional<CentroidedModelPeak> peak = model->modelPeakForCentroidedDataPoint(centroid);
    if (!peak) continue;
    for (std::size_t k = 0; k < peak->yValues.size(); ++k) {
      gridIndexes.push_back(static_cast<double>(peak->xIndexRange.location + k));
      intensities.push_back(peak->yValues[k]);
    }
  }
  if (!sort2CGFloatArray(gridIndexes, intensities)) return {};

  std::vector<XYPoint> profile;
  double modeledTotal = 0.0;
  // The inner loop advances k past all entries of one index. Indexes 7, 7, 8 with intensities 2,
  // 3, 4 give 5 at index 7 and 4 at index 8.
  for (std::size_t k = 0; k < gridIndexes.size();) {
    const double index = gridIndexes[k];
    double sum = 0.0;
    for (; k < gridIndexes.size() && gridIndexes[k] == index; ++k) sum += intensities[k];
    // Indexes next to the end of the grid (centroids at absurd m/z) round up to 2^63 as doubles.
    const double x = model->xForIndex(saturatedInt64(index));
    if (xs <= x && x < xe) {
      profile.push_back({x, sum});
      modeledTotal += sum;
    }
  }
  // Only points inside [xs, xe) count as modeled. Centroids of 100 against 80 modeled give a
  // factor of 1.25; the 0 avoids a division when nothing was modeled.
  const double scale = modeledTotal > 0.0 ? centroidTotal / modeledTotal : 0.0;
  for (XYPoint& point : profile) point.y *= scale;
  return profile;
}

}  // namespace tessivane
