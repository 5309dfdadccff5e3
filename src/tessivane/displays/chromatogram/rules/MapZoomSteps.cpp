#include "tessivane/displays/chromatogram/rules/MapZoomSteps.h"

#include <algorithm>

namespace tessivane::MapZoomSteps {

namespace {

// The stretch of one axis a step in keeps: 70 % about the centre, no less than smallest unless the
// extent was already less.
Interval narrowed(double start, double extent, double smallest) {
  const double kept = std::max((1.0 - 2.0 * zoomInMargin) * extent, std::min(extent, smallest));
  const double centre = start + extent / 2.0;
  return Interval{centre - kept / 2.0, kept};
}

}  // namespace

Window zoomedIn(const Rect& shown, SmallestWindow smallest) {
  const Interval x = narrowed(shown.x, shown.width, smallest.width);
  const Interval y = narrowed(shown.y, shown.height, smallest.height);
  return Window{x.location, x.end(), y.location, y.end()};
}

Window zoomedOut(const Rect& shown, Interval mzRange, Interval timeRange) {
  return Window{std::max(mzRange.location, shown.x - zoomOutMargin * shown.width),
                std::min(mzRange.end(), shown.maxX() + zoomOutMargin * shown.width),
                std::max(timeRange.location, shown.y - zoomOutMargin * shown.height),
                std::min(timeRange.end(), shown.maxY() + zoomOutMargin * shown.height)};
}

}  // namespace tessivane::MapZoomSteps
