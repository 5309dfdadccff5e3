// RunCommandRules - the arithmetic of the commands on a whole run from its panes: where the graph of
// the run's chromatographic separation opens, and its two series (the measured peak widths and the
// fitted curve) with the widths turned from minutes into seconds.
#pragma once

#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::RunCommandRules {

inline constexpr double secondsPerMinute = 60.0;
// Panes to the right of this column send their graph to the first column of the next row.
inline constexpr double lastColumnBeforeWrapping = 3.0;

// The place (column, row) of a new graph opened from the pane at paneLocation: the next column of
// the same row while the pane stands left of the fourth column, else the first of the next row.
Point separationGraphPosition(Point paneLocation);

struct SeparationSeries {
  std::vector<XYPoint> measured;  // (time in minutes, width in seconds)
  std::vector<XYPoint> curve;
};

// The series of a characterisation: the measured pairs as far as both lists reach, and the curve as
// far as both of its lists reach; no points at all when nothing was measured.
SeparationSeries separationSeries(std::span<const double> xDataPoints, std::span<const double> yDataPoints,
                                  std::span<const double> xValues, std::span<const double> yValues);

}  // namespace tessivane::RunCommandRules
