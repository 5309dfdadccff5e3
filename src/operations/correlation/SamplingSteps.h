// SamplingSteps - the smallest and the average time step between consecutive points of a
// chromatogram: the axis of the correlation is laid between the two.
#pragma once

#include <limits>
#include <optional>
#include <span>

#include "numerics/XYPoint.h"

namespace tessivane {

struct SamplingSteps {
  // The smallest positive step, or noPositiveStep when the times never increase.
  double minDeltaX = noPositiveStep;
  // The sum of all steps (negative ones included) over the number of steps.
  double averageDeltaX = 0.0;

  static constexpr double noPositiveStep = std::numeric_limits<double>::max();
  friend bool operator==(const SamplingSteps&, const SamplingSteps&) = default;
};

// The steps of points in time order; none for fewer than two points.
std::optional<SamplingSteps> samplingSteps(std::span<const XYPoint> points);

}  // namespace tessivane
