/*
 * Picks a fragment spectrum in two independent steps: one narrows the spectra to positions near a
 * time range, the other chooses among candidates by precursor m/z. Both answer positions within
 * the span they were given.
 */
#include "tessivane/displays/chromatogram/rules/FragmentSpectrumChoice.h"

#include <cmath>
#include <limits>

#include "numerics/IndexRange.h"
#include "numerics/Search.h"

namespace tessivane {

std::optional<FragmentSpectrumPositions> fragmentSpectraNearTimeRange(std::span<const double> ascendingTimes,
                                                                      double earlier, double later) {
  const std::size_t count = ascendingTimes.size();
  if (count == 0) return std::nullopt;
  const std::size_t first = bisectioningFloatData(ascendingTimes, earlier, IndexRange{0, count});
  // The second search begins at first, so last cannot come before it.
  const std::size_t last = bisectioningFloatData(ascendingTimes, later, IndexRange{first, count - first});
  if (last > first) return FragmentSpectrumPositions{first, last};
  std::size_t nearest = first;
  // Only the distance to earlier counts. With times 1, 5 and 9 and a range from 8 to 8.5, first is
  // the spectrum at 5, and the one at 9 is taken because 1 is less than 3.
  if (first + 1 < count && std::abs(ascendingTimes[first + 1] - earlier) < std::abs(ascendingTimes[first] - earlier))
    nearest = first + 1;
  return FragmentSpectrumPositions{nearest, nearest};
}

std::optional<std::size_t> candidateWithNearestPrecursor(std::span<const std::optional<double>> precursorMzs, double mz) {
  // A distance must lie below the largest single-precision value to count.
  double best = std::numeric_limits<float>::max();
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < precursorMzs.size(); ++i) {
    if (!precursorMzs[i]) continue;
    const double distance = std::abs(mz - *precursorMzs[i]);
    // The strict comparison keeps the first of equally near candidates and passes over a distance
    // that is not a number.
    if (distance < best) {
      best = distance;
      chosen = i;
    }
  }
  return chosen;
}

}  // namespace tessivane
