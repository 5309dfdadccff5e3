// Interpolation - linear interpolation at one x with an index hint, and resampling of sampled
// data onto regular grids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "numerics/IndexRange.h"
#include "numerics/XYPoint.h"
#include "numerics/XYValues.h"
#include "platform/core/Error.h"

namespace tessivane {

struct InterpolatedValue {
  double y = 0.0;
  std::size_t foundIndex = notFound;  // the left point of the bracket used (or the exact hit)
};

// The straight-line value at x between the points that bracket it, over points sorted by x. The
// hint is tried first: callers that walk upwards in x pass the previous found index. No points or
// an x outside [x_0, x_last] answer 0 with notFound.
InterpolatedValue interpolatedYValueFromData(std::span<const XYPoint> points, double x, std::size_t hint);

// The same over separate x and y values (the smaller count counts).
InterpolatedValue interpolatedYValueFromXData(std::span<const double> xValues, std::span<const double> yValues,
                                              double x, std::size_t hint);

// Values on a regular grid: value k lies at startX + k * deltaX.
struct RegularGridData {
  double startX = 0.0;
  double deltaX = 0.1;
  std::vector<double> yValues;
};

inline constexpr std::int64_t maximumResamplingPoints = 1'000'000;

// Resamples onto numberOfPoints points from x_0 to x_last (at most 1,000,000), or with
// numberOfPoints <= 1 at the smallest spacing of x (widened so that the grid stays within
// 1,000,000 points). Fewer than three points, x_0 = x_last or non-finite ends give an empty grid.
RegularGridData interpolatedRegularSpacedDataFromXValues(std::span<const double> xValues,
                                                         std::span<const double> yValues,
                                                         std::int64_t numberOfPoints);

// Points at a, a + delta, ... below b, interpolated in the points (0 outside them). b <= a or no
// points answer no points; a step that is not positive and finite, or a grid of more than
// maximumGridLength points, is an error.
[[nodiscard]] Expected<std::vector<XYPoint>> interpolatedRegularSpacedPointData(std::span<const XYPoint> points,
                                                                                double fromX, double toX,
                                                                                double deltaX);

// numberOfPoints values from the first to the last x, interpolated in x and y (0 outside them).
// numberOfPoints <= 1 or no data answer two empty arrays.
XYValues interpolatedRegularSpacedData(std::span<const double> xValues, std::span<const double> yValues,
                                       std::int64_t numberOfPoints);

}  // namespace tessivane
