// Spacing - the smallest spacing of x values and the limits on grids sized from it.
#include "numerics/Spacing.h"

#include <cmath>

namespace tessivane {

double smallestSpacing(std::span<const double> x) {
  double smallest = noSpacing;
  for (std::size_t i = 1; i < x.size(); ++i) {
    const double difference = x[i] - x[i - 1];
    if (difference > 0.0 && difference < smallest) smallest = difference;
  }
  return smallest;
}

bool isUsableGridLength(double count, double limit) { return std::isfinite(count) && count >= 0.0 && count <= limit; }

}  // namespace tessivane
