// CentroidingWorkObjects - the caller-owned scratch of spectrum centroiding: the conditions of a
// centroid list, the buffers reused from spectrum to spectrum, and the peak-fit state that one
// fitted peak hands on to the next.
//
// A set belongs to one thread. The buffers grow to the largest spectrum and never shrink, so a
// worker that keeps one set for many spectra allocates no scratch per spectrum.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "numerics/XYPoint.h"
#include "numerics/spectrum/FitWorkObjects.h"

namespace tessivane {

// What a centroid list asks for; either may be absent.
struct CentroidingConditions {
  // Peaks below it end the visit (profile spectra); centroids at or below it are left out.
  std::optional<float> intensityThreshold;
  // At most this many centroids (profile spectra: only when above 0).
  std::optional<std::int32_t> desiredNumberOfPoints;
};

// The peak-shape fit's storage with the background level that the last fitted peak left.
struct PeakFittingWorkObjects {
  // Storage for the three-coefficient peak-shape fit; an allocation failure is the fit's error.
  [[nodiscard]] static Expected<PeakFittingWorkObjects> allocate();

  FitWorkObjects fit;  // fit.fixBackground holds the background at backgroundEstimation
  std::optional<float> backgroundEstimation;
};

// One peak centroided by fitting: its centroid, the fitted background and the number of peak
// points, whose background share is taken off the area once the background is known.
struct FittedPeak {
  XYPoint centroidedPeak;
  float backgroundLevel = 0.0f;
  std::int64_t numberOfAddedYValues = 0;
};

struct CentroidingWorkObjects {
  std::vector<double> yValues;
  std::vector<std::int64_t> indexValues;
  std::vector<std::uint8_t> blankedIndexes;
  std::vector<double> backgroundLevels;
  // The list being built; the answer is a copy of its final length.
  std::vector<XYPoint> centroids;
  std::vector<FittedPeak> fittedPeaks;
  // (mean m/z, mean background) of each run of fitted peaks.
  std::vector<XYPoint> backgroundTable;
  // Optional: without it a peak-fitting list allocates its own for the call and drops it after.
  std::optional<PeakFittingWorkObjects> peakFittingWorkObjects;
};

}  // namespace tessivane
