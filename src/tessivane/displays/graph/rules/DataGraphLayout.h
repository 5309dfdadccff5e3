// DataGraphLayout - where the layers of a data graph pane sit: the y axis column at the left, the x
// axis band along the whole bottom, the title line at the top, the graph between them with 40
// points free at the right; the selection layer under the graph and the front layer over the whole
// pane. Rectangles are in the pane's coordinates with y up.
#pragma once

#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::DataGraphLayout {

// The largest label of an axis that was never drawn: such an axis is drawn before it is measured.
inline constexpr Size undrawnAxisLabelSize{35.0, 14.0};
inline constexpr double titleTopMargin = 10.0;
inline constexpr double titleHeight = 12.0;
inline constexpr double titleGapLeft = 5.0;
inline constexpr double titleGapBelow = 15.0;
inline constexpr double graphRightMargin = 40.0;
inline constexpr double yAxisBottomMargin = 25.0;

bool isUndrawnAxisLabelSize(Size largestLabel);
// round(1.2 h + 7 + h + 4 + 3) for x labels h high.
double xAxisHeight(double labelHeight);
// 1.2 w + 7 + h + 12 + 3 for y labels w x h; not rounded.
double yAxisWidth(Size largestLabel);

struct Frames {
  Rect graph;  // also the selection layer's
  Rect xAxis;
  Rect yAxis;
  Rect titleLine;  // its origin and height; the line is as wide as its text
  Rect front;
};
// Sizes the margins leave negative are clamped to 0.
Frames framesForPane(Size pane, double yAxisWidth, double xAxisHeight);
// Whether the graph is too narrow or too low to be laid out.
bool isCollapsed(const Rect& graph);

}  // namespace tessivane::DataGraphLayout
