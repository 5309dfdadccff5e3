// IsotopePattern - the model isotope pattern of a peptide ion on the m/z grid of a spectrum:
// m/z values, intensities (maximum 1), the spline's second derivatives, the first isotope's m/z
// and the relative intensity of each isotope taken into the pattern. Empty when no pattern could
// be made.
#pragma once

#include <cstddef>
#include <vector>

namespace tessivane {

struct IsotopePattern {
  std::vector<double> xValues;
  std::vector<double> yValues;
  std::vector<double> y2Values;
  float mzFirstIsotope = 0.0f;
  std::vector<double> relativeIsotopeIntensities;
  // The isotope (0 = monoisotopic) of each relative intensity.
  std::vector<std::size_t> isotopeNumbers;

  bool empty() const { return xValues.empty(); }
};

}  // namespace tessivane
