/*
 * Holds the arithmetic for walking a run: scrolling the shown range against its limits, the focus
 * of a spectrum opened from a trace, and the row for a new pane. The functions are independent of
 * one another and keep no state.
 */
#include "tessivane/displays/chromatogram/rules/MapWalkRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessivane {

namespace {

constexpr double earliestTimeTakenAsZero = 1.0 / 30.0;
constexpr double focusHalfWidth = 3.0;
constexpr double widestFocusedWindow = 4.0;

}  // namespace

Rect scrolledMapBounds(const Rect& shown, MapScrollDirection direction, double fraction, const MapScrollLimits& limits) {
  Rect moved = shown;
  switch (direction) {
    case MapScrollDirection::left:
      moved.x = std::max(limits.mzLow, shown.x - fraction * shown.width);
      break;
    case MapScrollDirection::right: {
      const double from = shown.x + fraction * shown.width;
      // The far edge is what is held at the limit. A range from 700 to 900 moved by 0.9 under a
      // limit of 1000 would end at 1080, so it starts at 800 instead.
      moved.x = limits.mzHigh < from + shown.width ? limits.mzHigh - shown.width : from;
      break;
    }
    case MapScrollDirection::up: {
      const double from = shown.y + fraction * shown.height;
      moved.y = limits.timeHigh < from + shown.height ? limits.timeHigh - shown.height : from;
      break;
    }
    case MapScrollDirection::down: {
      const double timeLow = limits.timeLow < earliestTimeTakenAsZero ? 0.0 : limits.timeLow;
      moved.y = std::max(timeLow, shown.y - fraction * shown.height);
      break;
    }
  }
  return moved;
}

std::optional<Interval> spectrumFocusForTraceWindow(double windowStart, double windowEnd) {
  const double width = windowEnd != windowStart ? windowEnd - windowStart : std::numeric_limits<float>::max();
  if (!(width < widestFocusedWindow)) return std::nullopt;
  return Interval{windowStart - focusHalfWidth, 2.0 * focusHalfWidth};
}

std::size_t rowBelowPane(Point location) {
  // A negative or NaN row has to be caught here, because its conversion to an unsigned integer
  // would be undefined.
  if (PaneGeometry::isNotFound(location) || !(location.y >= 0.0)) return 1;
  return static_cast<std::size_t>(location.y) + 1;
}

}  // namespace tessivane
