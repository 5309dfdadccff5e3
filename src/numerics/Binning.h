// Binning - reduction of sampled data to interval medians and to sums over half-overlapping
// windows, and the threshold of the highest tenth of a set of values.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "numerics/XYValues.h"
#include "platform/core/Error.h"

namespace tessivane {

// Splits [x_0, x_last] (x ascending) into numberOfIntervals equal intervals and answers, framed by
// the first and the last point, one point per interval: the middle x and the median y of its
// points (an empty interval repeats the previous point; intervals after the data ran out step on
// in x with the last median). No data or no intervals: no values; no more points than intervals:
// the data unchanged.
XYValues boxMedianOfSortedFloatX(std::span<const double> x, std::span<const double> y, std::size_t numberOfIntervals);

// Sums of y over windows of width intervalLength centred at x_0, x_0 + L/2, x_0 + L, ... (each
// overlapping the next by half), one (centre, sum) per window whose sum is positive. More than
// 10,000 windows widen the windows to a whole-number width that gives 10,000. A length not above 0:
// no values; a length below twice minimalDeltaX (when that is positive): the data unchanged.
XYValues binnedDataWithX(std::span<const double> x, std::span<const double> y, double intervalLength,
                         double minimalDeltaX);

// The same over point data, without the widening: more than maximumGridLength windows are an error.
[[nodiscard]] Expected<std::vector<XYPoint>> binnedXYData(std::span<const XYPoint> points, double intervalLength,
                                                          double minimalDeltaX);

struct TenPercentThreshold {
  double maximum = 0.0;
  double tenPercentThreshold = 0.0;
};

// The greatest positive value (0 when none) and the ceil(n/10)-th greatest value, values not above
// 0 counting as 0. A single value gives a threshold of 0.
TenPercentThreshold tenPercentHighestThresholdValue(std::span<const double> values);

}  // namespace tessivane
