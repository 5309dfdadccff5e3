/*
 * Works out which data window a map shows after a step in, a step out or a pinch, handling m/z and
 * time as two independent axes. Steps in and pinches reduce each axis to a start and a length,
 * then turn these into from and to bounds; a step out moves the bounds directly. Nothing is kept
 * between calls, so the caller passes the shown window each time.
 */
#include "tessivane/displays/chromatogram/rules/MapZoomSteps.h"

#include <algorithm>

namespace tessivane::MapZoomSteps {

namespace {

// The stretch of one axis a step in keeps: 70 % about the centre, no less than smallest unless the
// extent was already less.
Interval narrowed(double start, double extent, double smallest) {
  // The inner minimum keeps a step in from widening the window: with extent 0.5 and smallest 2,
  // kept is max(0.35, 0.5) = 0.5.
  const double kept = std::max((1.0 - 2.0 * zoomInMargin) * extent, std::min(extent, smallest));
  const double centre = start + extent / 2.0;
  return Interval{centre - kept / 2.0, kept};
}

// The stretch of one axis a pinch shows: extent / scale about anchor, within range.
Interval scaledAbout(double start, double extent, double anchor, double scale, double smallest, Interval range) {
  double kept = std::max(extent / scale, std::min(extent, smallest));
  // A range without length sets no limit. Otherwise a window 10 wide pinched by 0.2 in a range of
  // 40 would become 50 and is held to 40.
  if (range.length > 0.0) kept = std::min(kept, std::max(range.length, extent));
  // The anchor keeps its relative place: from 100 with extent 40, anchor 110 and scale 2, the
  // fraction is 0.25, kept is 20 and from is 105.
  const double fraction = extent > 0.0 ? (anchor - start) / extent : 0.5;
  double from = anchor - fraction * kept;
  // std::clamp needs a lower bound no higher than its upper one, so a window wider than the range
  // is not moved.
  if (range.length > 0.0 && kept <= range.length) from = std::clamp(from, range.location, range.end() - kept);
  return Interval{from, kept};
}

}  // namespace

// A magnification of -1 or less would give a zero or negative scale, by which scaledAbout divides;
// the lower limit prevents that.
double pinchScale(double magnification) { return std::clamp(1.0 + magnification, smallestPinchScale, largestPinchScale); }

Window pinched(const Rect& shown, Point anchor, double scale, SmallestWindow smallest, Interval mzRange, Interval timeRange) {
  const Interval x = scaledAbout(shown.x, shown.width, anchor.x, scale, smallest.width, mzRange);
  const Interval y = scaledAbout(shown.y, shown.height, anchor.y, scale, smallest.height, timeRange);
  return Window{x.location, x.end(), y.location, y.end()};
}

Window zoomedIn(const Rect& shown, SmallestWindow smallest) {
  const Interval x = narrowed(shown.x, shown.width, smallest.width);
  const Interval y = narrowed(shown.y, shown.height, smallest.height);
  return Window{x.location, x.end(), y.location, y.end()};
}

Window zoomedOut(const Rect& shown, Interval mzRange, Interval timeRange) {
  // Each bound is limited by itself, so at an edge the window grows less rather than shifting: 0
  // to 70 in a range from 0 to 200 becomes 0 to 85.001.
  return Window{std::max(mzRange.location, shown.x - zoomOutMargin * shown.width),
                std::min(mzRange.end(), shown.maxX() + zoomOutMargin * shown.width),
                std::max(timeRange.location, shown.y - zoomOutMargin * shown.height),
                std::min(timeRange.end(), shown.maxY() + zoomOutMargin * shown.height)};
}

}  // namespace tessivane::MapZoomSteps
