// XSpacingStructure - sampled m/z values of spectra and the distance from each to the next point
// of its spectrum, ascending in m/z, with the smallest first m/z of the spectra.
#pragma once

#include <vector>

namespace tessivane {

struct XSpacingStructure {
  float xMin = 0.0f;
  std::vector<double> xValues;
  std::vector<double> deltaXValues;
};

}  // namespace tessivane
