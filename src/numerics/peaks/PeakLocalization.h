// PeakLocalization - the pieces of finding a chromatographic peak near an expected point: the trend
// of smoothed intensities, the search for a peak boundary, and the test that a maximum stands out
// from its neighbourhood. Stateless.
#pragma once

#include <cstddef>
#include <span>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"

namespace tessivane {

enum class SearchDirection { backward, forward };

enum class Trend {
  falling,   // the next values in that direction are not above the value at the index
  rising,    // their mean lies above it
  zeroMean,  // their mean is exactly 0
  none,      // no values, index outside them, or nothing beyond it in that direction
};

// Compares the value at index with the mean of up to three next values in the direction.
Trend trendClassification(std::span<const double> values, std::size_t index, SearchDirection direction);

// Walks from start in the direction while the values do not rise and answers where the walk stops
// (the bottom of the valley on that side); notFound when start lies outside the values.
std::size_t boundarySearch(std::span<const double> values, std::size_t start, SearchDirection direction);

// True when the stretches one peak width wide that begin a third of a peak width before and after
// the maximum hold, times 1.3, neither more intensity nor a higher point than the peak itself.
// False for a maximum at index 0 or beyond the points, and for a peak range (extended to three
// points) that reaches the last point.
bool isPeakBasedOnEnvironmentChecks(std::span<const XYPoint> points, std::size_t peakMaxIndex, IndexRange peakRange);

}  // namespace tessivane
