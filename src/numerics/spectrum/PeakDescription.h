// PeakDescription - the eigen peak (the normalised peak shape sampled on a regular grid in units
// of the peak width, with its spline) and the peak width function of a spectrum model.
#pragma once

#include <optional>
#include <vector>

#include "numerics/spectrum/PeakWidthFunction.h"

namespace tessivane {

struct PeakDescription {
  std::vector<double> yEigenPeak;   // values at u = startX + i deltaX
  std::vector<double> y2EigenPeak;  // second derivatives of the spline through them
  std::optional<double> startXEigenPeak;
  std::optional<double> deltaXEigenPeak;
  std::optional<PeakWidthCalculatorID> peakWidthCalculatorID;

  bool hasEntries() const {
    return !yEigenPeak.empty() || !y2EigenPeak.empty() || startXEigenPeak || deltaXEigenPeak || peakWidthCalculatorID;
  }
  bool hasEigenPeak() const { return !yEigenPeak.empty(); }
  double startX() const { return startXEigenPeak.value_or(0.0); }
  double deltaX() const { return deltaXEigenPeak.value_or(0.0); }

  friend bool operator==(const PeakDescription&, const PeakDescription&) = default;
};

}  // namespace tessivane
