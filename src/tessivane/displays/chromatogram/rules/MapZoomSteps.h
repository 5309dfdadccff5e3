// MapZoomSteps - one zoom step into or out of the data window of a map pane (m/z along x, minutes
// along y). A step in keeps the middle 70 % of both extents about the centre, but stops at a
// window of the smallest extents the map can resolve there, so that it never shrinks to nothing. A
// step out adds 0.2143 of each extent on every side (undoing a step in to within 0.002 %) and stays
// within the map's extent, so that at a bound it widens only the other way.
#pragma once

#include "foundations/Interval.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::MapZoomSteps {

inline constexpr double zoomInMargin = 0.15;
inline constexpr double zoomOutMargin = 0.2143;

struct Window {
  double fromX = 0.0;
  double toX = 0.0;
  double fromY = 0.0;
  double toY = 0.0;
  friend bool operator==(const Window&, const Window&) = default;
};

// The smallest extents of a step in: the m/z uncertainty at the centre and one scan interval.
struct SmallestWindow {
  double width = 0.0;
  double height = 0.0;
};

// One step into shown. An extent already below its smallest is kept as it is.
Window zoomedIn(const Rect& shown, SmallestWindow smallest);
// One step out of shown within the map's m/z range and time range (start, length each).
Window zoomedOut(const Rect& shown, Interval mzRange, Interval timeRange);

// A pinch draws the map anew too: the scale of a pinch of magnification (0 for unchanged), kept
// between smallestPinchScale and largestPinchScale.
inline constexpr double smallestPinchScale = 0.05;
inline constexpr double largestPinchScale = 20.0;
double pinchScale(double magnification);
// The window a pinch of scale shows: both extents divided by the scale, the data point anchor (the
// one under the pointer) kept where it was; no smaller than smallest unless shown already was, and
// moved into the map's ranges, which it never exceeds.
Window pinched(const Rect& shown, Point anchor, double scale, SmallestWindow smallest, Interval mzRange,
               Interval timeRange);

}  // namespace tessivane::MapZoomSteps
