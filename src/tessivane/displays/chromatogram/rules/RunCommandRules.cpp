/*
 * Picks the grid place for a run's separation graph and builds its two series by pairing times and
 * widths index by index.
 */
#include "tessivane/displays/chromatogram/rules/RunCommandRules.h"

#include <algorithm>

namespace tessivane::RunCommandRules {

namespace {

std::vector<XYPoint> widthsInSeconds(std::span<const double> times, std::span<const double> widths) {
  const std::size_t count = std::min(times.size(), widths.size());
  std::vector<XYPoint> points;
  points.reserve(count);
  // Only the width is converted: a time of 12 and a width of 0.5 minutes become the point (12,
  // 30).
  for (std::size_t i = 0; i < count; ++i) points.push_back({times[i], widths[i] * secondsPerMinute});
  return points;
}

}  // namespace

Point separationGraphPosition(Point paneLocation) {
  // The comparison is strict: a pane in column 2 opens its graph in column 3, while one in column
  // 3 sends it to column 0 of the next row.
  if (paneLocation.x < lastColumnBeforeWrapping) return Point{paneLocation.x + 1.0, paneLocation.y};
  return Point{0.0, paneLocation.y + 1.0};
}

SeparationSeries separationSeries(std::span<const double> xDataPoints, std::span<const double> yDataPoints,
                                  std::span<const double> xValues, std::span<const double> yValues) {
  SeparationSeries series;
  series.measured = widthsInSeconds(xDataPoints, yDataPoints);
  if (!series.measured.empty()) series.curve = widthsInSeconds(xValues, yValues);
  return series;
}

}  // namespace tessivane::RunCommandRules
