/*
 * Lays out a map pane with y running down and sizes its axes from their labels. The axis sizes are
 * inputs to mapPaneFrames, so they have to be known before the frames are computed. The remaining
 * functions decide how many labels fit, when an axis is redrawn and when the title strip is
 * hidden.
 */
#include "tessivane/displays/chromatogram/rules/MapPaneLayout.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

namespace {

constexpr double yAxisBottomGap = 25.0;
constexpr double titleStripTop = 10.0;
constexpr double titleStripHeight = 12.0;
constexpr double titleStripLeftGap = 5.0;
constexpr double mapBelowTitleStrip = 15.0;
constexpr double mapRightMargin = 40.0;

double nonNegative(double value) {
  return std::max(0.0, value);
}

}  // namespace

double yAxisWidthForLabels(LabelSize labels) {
  // Labels of 30 by 10 give 36 + 7 + 10 + 12 + 3 = 68.
  return std::round(1.2 * labels.width + 7.0 + labels.height + 12.0 + 3.0);
}

double xAxisHeightForLabels(LabelSize labels) {
  return std::round(1.2 * labels.height + 7.0 + labels.height + 4.0 + 3.0);
}

MapPaneFrames mapPaneFrames(double paneWidth, double paneHeight, double yAxisWidth, double xAxisHeight) {
  MapPaneFrames frames;
  frames.yAxis = Rect{0.0, 0.0, yAxisWidth, nonNegative(paneHeight - yAxisBottomGap)};
  // This edge is both the top of the x axis and the bottom of the map. In a pane lower than the
  // axis it is 0, and the axis takes the whole height.
  const double xAxisTop = nonNegative(paneHeight - xAxisHeight);
  frames.xAxis = Rect{0.0, xAxisTop, paneWidth, paneHeight - xAxisTop};
  const double titleLeft = yAxisWidth + titleStripLeftGap;
  frames.titleStrip = Rect{titleLeft, titleStripTop, nonNegative(paneWidth - titleLeft), titleStripHeight};
  // The map starts at 10 + 12 + 15 = 37. A pane of 500 by 400 with axes of 68 and 36 leaves it 392
  // by 327.
  const double mapTop = titleStripTop + titleStripHeight + mapBelowTitleStrip;
  frames.map =
      Rect{yAxisWidth, mapTop, nonNegative(paneWidth - yAxisWidth - mapRightMargin), nonNegative(xAxisTop - mapTop)};
  return frames;
}

int fittingLabelCount(double extent, double spacing) {
  // The negated comparisons also turn away NaN, which must not reach the conversion to int.
  if (!(spacing > 0.0) || !(extent > 0.0)) return 0;
  return static_cast<int>(std::floor(extent / spacing));
}

double xLabelSpacing(LabelSize labels) {
  return labels.width + 25.0;
}

bool axisLabelsNeedRedraw(int fittingLabels, int maximumLabels) {
  // With a maximum of 10 the axis keeps its labels for 8 to 15 fitting ones, both included.
  return fittingLabels > 1.5 * maximumLabels || fittingLabels < 0.8 * maximumLabels;
}

bool titleStripHidden(double mapHeight, double titleTextWidth, double paneWidth) {
  return mapHeight == 1.0 || titleTextWidth + 25.0 + 20.0 > paneWidth;
}

}  // namespace tessivane
