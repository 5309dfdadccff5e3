// MapWalkRules - the arithmetic of walking a run from its map and its chromatogram panes: where the
// map scrolls for an Option or Control arrow, which line an Option-Command drag draws and whether it
// chooses an m/z or a time range, the m/z range a spectrum pane opened from a trace focuses on, and
// the row a pane opened below another takes.
#pragma once

#include <optional>

#include "foundations/Interval.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/spectrum/rules/RangeLineRules.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// How far the map may scroll: the first spectrum's m/z range and, in time, from the first spectrum's
// start to the end of the run's time span.
struct MapScrollLimits {
  double mzLow = 0.0;
  double mzHigh = 0.0;
  double timeLow = 0.0;
  double timeHigh = 0.0;
};

enum class MapScrollDirection { left, right, up, down };

// Option arrows scroll by this share of the shown extent, Control arrows by the other.
inline constexpr double mapSlideFraction = 0.03;
inline constexpr double mapShiftFraction = 0.9;

// The shown range (m/z along x, time along y) moved by fraction of its extent towards direction and
// held against the limit on that side; its extent never changes. A first spectrum that starts
// before 1/30 minute counts as starting at 0.
Rect scrolledMapBounds(const Rect& shown, MapScrollDirection direction, double fraction, const MapScrollLimits& limits);

// The m/z range a spectrum opened from a trace extracted over windowStart to windowEnd focuses on:
// 3.0 either side of the window's start when the window is narrower than 4.0; none for a wider one
// or a trace without a window (start and end equal).
std::optional<Interval> spectrumFocusForTraceWindow(double windowStart, double windowEnd);

// The row before which a pane opened below the pane at location goes: the next row, or row 1 for a
// pane whose place is not known (counted as row 0).
std::size_t rowBelowPane(Point location);

}  // namespace tessivane
