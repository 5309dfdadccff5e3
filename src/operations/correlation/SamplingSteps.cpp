// SamplingSteps - the time steps of a chromatogram's points.
#include "operations/correlation/SamplingSteps.h"

namespace tessivane {

std::optional<SamplingSteps> samplingSteps(std::span<const XYPoint> points) {
  if (points.size() < 2) return std::nullopt;
  SamplingSteps steps;
  double sum = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double step = points[i].x - points[i - 1].x;
    sum += step;
    // Repeated or falling times are passed over here but still count in the average: times 0, 1,
    // 1, 3 give a smallest step of 1 and an average of 3 / 3 = 1.
    if (step > 0.0 && step < steps.minDeltaX) steps.minDeltaX = step;
  }
  steps.averageDeltaX = sum / static_cast<double>(points.size() - 1);
  return steps;
}

}  // namespace tessivane
