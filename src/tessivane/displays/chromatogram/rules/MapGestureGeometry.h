// MapGestureGeometry - the rectangles the mouse actions in a map draw: the one a drag spans, the one
// of a zoom that keeps the map's proportions, and the labels of a measurement (the extent in m/z
// along the leg to the pointer, the extent in time along the leg through the press, the summed
// intensity one line above the m/z label). Points are in the pane's view coordinates, y up.
#pragma once

#include <optional>
#include <vector>

#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// Origin at the smaller coordinates, size the absolute differences.
Rect rectSpannedBy(Point first, Point second);

// The largest rectangle of width / height = widthToHeight that has a corner at `press`, extends
// towards `pointer` and fits into the box the two span. A ratio that is not a positive finite
// number gives the empty rectangle at the press.
Rect proportionalRectSpannedBy(Point press, Point pointer, double widthToHeight);

// Where the texts of a measurement from `press` to `pointer` stand (their lower left corners).
struct MeasuringLabelOrigins {
  Point deltaX;  // centred over the leg that runs to the pointer, a quarter line above it
  Point deltaY;  // centred on the leg through the press
  Point sum;     // centred on the pointer, one line above the m/z label
};
MeasuringLabelOrigins measuringLabelOrigins(Point press, Point pointer, Size deltaXText, Size deltaYText, Size sumText);

// The background behind a label's text: 2 points wider on every side.
Rect labelBackgroundRect(Point textOrigin, Size text);

// A text of newWidth put where a text of oldWidth stood, centred where that one was centred.
Point recentredTextOrigin(Point oldOrigin, double oldWidth, double newWidth);

// The parts of the pane whose pixels change when a rectangle drawn filled and outlined moves from
// before to after (nothing: not shown): within edge of either one's sides, and what lies in one of
// the two only. Inside both, away from their sides, the fill is the same; outside both nothing was
// drawn. A drag's feedback repaints these in place of the box around both, most of which stays.
std::vector<Rect> changedAreasOfMovedRect(const std::optional<Rect>& before, const std::optional<Rect>& after,
                                          double edge);

// Where the L line of a measurement from press to pointer draws: its leg through the press and its
// leg to the pointer, each widened by edge.
std::vector<Rect> measuringLineAreas(Point press, Point pointer, double edge);

}  // namespace tessivane
