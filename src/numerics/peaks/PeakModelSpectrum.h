// PeakModelSpectrum - what the chromatographic peak model reads of one stored spectrum.
//
// Implemented by the stored spectra, in memory by tests. Used on the thread where the spectrum's
// context may be used.
#pragma once

#include <optional>
#include <vector>

#include "numerics/XYPoint.h"

namespace tessivane {

class PeakModelSpectrum {
public:
  virtual ~PeakModelSpectrum() = default;

  // The smallest and the largest m/z of the spectrum's points; nullopt when not set.
  virtual std::optional<double> startX() const = 0;
  virtual std::optional<double> endX() const = 0;

  // The first point of smallest and the first point of greatest intensity between two m/z values
  // (either order), in that order; no points when the range holds none.
  virtual std::vector<XYPoint> yExtremaBetweenXAndX(double x1, double x2) const = 0;
};

}  // namespace tessivane
