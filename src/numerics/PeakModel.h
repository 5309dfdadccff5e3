// PeakModel - the peak-shape description a shape model function receives with every evaluation
// of a Levenberg-Marquardt fit: the model peak's centre and width and its sampled eigen peak.
#pragma once

#include <cstdint>

namespace tessivane {

struct PeakModel {
  double centerX = 0.0;
  double width = 0.0;
  double startX = 0.0;
  double deltaX = 0.0;
  const double* eigenPeakXValues = nullptr;
  const double* eigenPeakValues = nullptr;
  const double* eigenPeakSecondDerivatives = nullptr;
  std::int64_t eigenPeakCount = 0;
};

}  // namespace tessivane
