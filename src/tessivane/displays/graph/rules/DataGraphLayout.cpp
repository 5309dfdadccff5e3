/*
 * Turns label sizes and a pane size into layer frames. The axis sizes come first, from xAxisHeight
 * and yAxisWidth; framesForPane takes them as given and leaves the graph what remains, and
 * isCollapsed then judges that graph frame.
 */
#include "tessivane/displays/graph/rules/DataGraphLayout.h"

#include <algorithm>
#include <cmath>

#include "tessivane/displays/graph/rules/DataGraphRules.h"

namespace tessivane::DataGraphLayout {
namespace {
double nonNegative(double value) { return std::isnan(value) ? 0.0 : std::max(0.0, value); }
}  // namespace

bool isUndrawnAxisLabelSize(Size largestLabel) { return largestLabel == undrawnAxisLabelSize; }

double xAxisHeight(double labelHeight) { return std::round(1.2 * labelHeight + 7.0 + labelHeight + 4.0 + 3.0); }

double yAxisWidth(Size largestLabel) { return 1.2 * largestLabel.width + 7.0 + largestLabel.height + 12.0 + 3.0; }

Frames framesForPane(Size pane, double yAxisWidth, double xAxisHeight) {
  const double width = nonNegative(pane.width);
  const double height = nonNegative(pane.height);
  Frames frames;
  // Worked down from the top: a pane 300 high puts the title at 278 and the graph's top at 263, so
  // an x axis 40 high leaves the graph 223.
  const double titleY = height - titleTopMargin - titleHeight;
  const double graphTop = titleY - titleGapBelow;
  frames.graph = {yAxisWidth, xAxisHeight, nonNegative(width - yAxisWidth - graphRightMargin), nonNegative(graphTop - xAxisHeight)};
  frames.xAxis = {0.0, 0.0, width, xAxisHeight};
  frames.yAxis = {0.0, yAxisBottomMargin, yAxisWidth, nonNegative(height - yAxisBottomMargin)};
  frames.titleLine = {yAxisWidth + titleGapLeft, titleY, 0.0, titleHeight};
  frames.front = {0.0, 0.0, width, height};
  return frames;
}

bool isCollapsed(const Rect& graph) {
  // Written as a negation so that a NaN side also counts as collapsed.
  return !(graph.width >= DataGraphRules::smallestGraphSide && graph.height >= DataGraphRules::smallestGraphSide);
}

}  // namespace tessivane::DataGraphLayout
