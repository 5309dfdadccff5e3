// Correlation - profiles of one series shifted against another.
#pragma once

#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "numerics/XYValues.h"
#include "platform/core/Error.h"

namespace tessivane {

// The correlation grid is walked once per shift (up to a third of its length each way), so its
// length is limited more tightly than other grids.
inline constexpr double maximumCorrelationGridLength = 100'000.0;

// Both series sampled on a common grid over their overlap (spacing = the smallest spacing of their
// x values together); for each shift s = -L ... L (L = relative shift, limited to 0.1 ... 0.3333,
// times the grid length) the mean over the overlapping pairs of sqrt(y1 y2), counting pairs in
// which a value is not above 1 as 0. Answers xValues = the shifts in x, yValues = the profile; no
// values for unusable series (fewer than two points, no overlap). A grid longer than
// maximumCorrelationGridLength is an error.
[[nodiscard]] Expected<XYValues> correlateData(const XYValues& series1, const XYValues& series2,
                                               double relativeXShift);

// The section slid along the data, from one relative shift (0.1 ... 1.0 of the section's width)
// before the data's start to as far after: for each data point k in reach, the shift x_k - x_0 of
// the section and the sum over the section's points of sqrt(y_section * y_data) where both are
// positive, the data interpolated at the shifted section x. No points on either side: no pairs.
std::vector<XYPoint> correlateDataSection(std::span<const XYPoint> section, std::span<const XYPoint> data,
                                          double relativeXShift);

}  // namespace tessivane
