// ChromPeakModelParameters - the parameters of one modelled chromatographic peak: the Gaussian
// part's centre and standard deviation, the height factor, the exponential time constant (at or
// below 1e-8 the peak is a plain Gaussian) and whether the parameters were determined.
#pragma once

namespace tessivane {

struct ChromPeakModelParameters {
  double center = 0;
  double sigma = 0;
  double amplitude = 0;
  double tau = 0;
  bool valid = false;

  friend bool operator==(const ChromPeakModelParameters&, const ChromPeakModelParameters&) = default;
};

}  // namespace tessivane
