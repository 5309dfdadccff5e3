// ImportSpectrumModel - readies the spectrum model an import stores its points with.
//
// A model that describes the peaks of centroided spectra (a peak description, as a spectrum
// description file holds) keeps its own m/z grid: the centroids are never used to fit one, since
// they lie a peak apart and their spacing says nothing of the instrument's grid. A model with such
// a description but without grid coefficients (description files of earlier versions, which did
// not archive the standard model's grid) would place every point at grid index 0 once it is stored
// and read back; it gets the standard grid, 0.01 from 0, as coefficients.
//
// Such a grid is anchored ten below the smallest m/z of the sampled spectra, but never above where
// it began: a spectrum that was not sampled may hold lower m/z, and a centroid below the grid's
// first point would be stored there.
#pragma once

#include <span>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Error.h"

namespace tessivane {

class ImportSpectrumModel {
public:
  // Determines the m/z axis of model from the spectra (one x and one y array each). Spectra the
  // user calls centroided give no axis of their own: with a peak description the model's grid is
  // kept (anchored below the smallest m/z, or where it began when that is lower), without one the
  // standard grid is taken.
  [[nodiscard]] static Expected<void> determineAxis(SpectrumModel& model, std::span<const std::vector<double>> xData,
                                                    std::span<const std::vector<double>> yData, bool centroided);

  // Gives a model with a peak description but no grid coefficients the standard grid.
  static void keepGridOfPeakDescription(SpectrumModel& model);
};

}  // namespace tessivane
