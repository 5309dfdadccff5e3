// PeakExtensionMeasurement - the extension (start, width) of a spectrum peak measured on the
// spectrum's own points around its maximum: a Gauss fit to the smoothed peak with border walks to
// the neighbouring minima, and a manual measurement from the dominant frequency of the points and
// the intensity minima around the peak as its fallback.
//
// Reads the spectrum through its points, grid step and model; runs on the spectrum's thread.
#pragma once

#include "foundations/Interval.h"

namespace tessivane {

class SpectrumAccess;

class PeakExtensionMeasurement {
public:
  // Requires: spectrum outlives the measurement.
  explicit PeakExtensionMeasurement(const SpectrumAccess& spectrum) : spectrum_(spectrum) {}

  // Measured on the smoothed points within 30 grid steps of x0; the manual measurement when there
  // are fewer than two of them or the Gauss fit fails.
  Interval measurePeakExtensionWithMaximumAtX(double x0) const;
  // From the points within 200 grid steps of x0; (x0, grid step) with fewer than two of them.
  Interval manuallyMeasurePeakExtensionWithMaximumAtX(double x0) const;

private:
  const SpectrumAccess& spectrum_;
};

}  // namespace tessivane
