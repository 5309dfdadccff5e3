// PeakShapeModelling - fits the chromatographic peak function to one measured peak: the maximum
// located in binned data, start values measured there, a window around the peak resampled onto
// 50 points, and at most two fit runs (all free, then the centre held), with fallbacks.
//
// Runs on the caller's thread; workObjects (or nullptr) must serve one modelling at a time.
#pragma once

#include <functional>
#include <span>

#include "foundations/ChromPeakModelParameters.h"
#include "numerics/MarquardtFit.h"
#include "platform/core/Error.h"

namespace tessivane {

// The expected chromatographic peak width (minutes) at a retention time.
using PeakWidthEstimator = std::function<double(double time)>;

struct PeakShapeModellingSetting {
  double minimalTimeStep = 1.0 / 60.0;  // the chromatogram's smallest time step between spectra
  PeakWidthEstimator peakWidthAt;
};

inline constexpr int peakShapeModellingPointCount = 50;

// The fitted parameters (valid) when a run is accepted; otherwise the start values, or a plain
// Gaussian of the start centre and sigma with a height read from the data (invalid). Errors
// ("Tessivane_Error" 92): fewer than three x values, start values that are not numbers; and the
// allocation errors of the fit storage.
[[nodiscard]] Expected<ChromPeakModelParameters> executePeakShapeModelling(std::span<const double> xValues,
                                                                           std::span<const double> yValues,
                                                                           const PeakShapeModellingSetting& setting,
                                                                           MarquardtFit* workObjects);

}  // namespace tessivane
