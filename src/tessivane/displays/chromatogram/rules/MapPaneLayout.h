// MapPaneLayout - where the parts of a map pane lie (widget coordinates: origin top left, y down):
// the y axis down the left edge, the x axis along the bottom, the title strip above the map and the
// map between them; how large the axes are for their labels, when an axis needs new labels for the
// room it has, and when the title strip is hidden.
#pragma once

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct LabelSize {
  double width = 0.0;
  double height = 0.0;
};

// Room for the labels, the tick marks and the axis title: 1.2 label widths plus a label height and
// the fixed gaps, rounded to whole points.
double yAxisWidthForLabels(LabelSize labels);
double xAxisHeightForLabels(LabelSize labels);

struct MapPaneFrames {
  Rect yAxis;
  Rect xAxis;
  Rect titleStrip;
  Rect map;
};

// The frames of a pane of the given size. The y axis reaches from the top to 25 above the bottom, the
// x axis spans the full width; the title strip, 12 high, starts 10 below the top and 5 right of the y
// axis; the map lies right of the y axis, 15 below the title strip, directly above the x axis, with
// 40 free on the right. Extents never go below zero in a pane too small for them.
MapPaneFrames mapPaneFrames(double paneWidth, double paneHeight, double yAxisWidth, double xAxisHeight);

// How many labels fit along an extent with one label every `spacing` points (whole labels only).
int fittingLabelCount(double extent, double spacing);
// Spacing of x labels: a label and 25 points; of y labels: 40 points.
double xLabelSpacing(LabelSize labels);
inline constexpr double yLabelSpacing = 40.0;

// An axis keeps its labels while the number that fits stays within 0.8 to 1.5 times its current
// maximum; outside that band it is drawn anew.
bool axisLabelsNeedRedraw(int fittingLabels, int maximumLabels);

// The title strip is hidden over a map image exactly one point high (a collapsed pane) and when its
// text with its margins (25 and 20) is wider than the pane.
bool titleStripHidden(double mapHeight, double titleTextWidth, double paneWidth);

}  // namespace tessivane
