// DataGraphRules - the arithmetic of the generic graph pane: the colours its series take from the
// pane's own cycling stack, the total bounds of the data (the unit range for none), the ranges shown
// with 5 % margins, the zoom history, the label band, the bands of the axis drags and the ranges the
// axis double clicks go back to, and the order in which a click tries the parts of the series.
// Rectangles are data rectangles or view rectangles (y up) as each function says.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Color.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::DataGraphRules {

inline constexpr std::size_t zoomHistoryLength = 3;
inline constexpr double rangeMargin = 0.05;
// The label of a series starts this many view points right of its last point.
inline constexpr double labelGap = 5.0;
// The axes are drawn again when the labels that fit leave this band of the labels drawn.
inline constexpr double fewestLabelsFactor = 0.8;
inline constexpr double mostLabelsFactor = 1.5;
// A graph view narrower or lower than this is not laid out.
inline constexpr double smallestGraphSide = 5.0;

// ---- Colours
// The pane's stack: the colour manager's colours with system blue at the end.
std::vector<Color> initialColorStack(std::span<const Color> colorManagerStack);
// Takes the last colour and puts it in front, so that the stack cycles; none for an empty stack.
std::optional<Color> takeColorFromStack(std::vector<Color>& stack);

// ---- Ranges
// The union of the series' rectangles; for none (or only empty ones) the range 1/22 ... 21/22 on
// both axes, which the margins of fullRange turn into 0 ... 1.
Rect totalDataBounds(std::span<const Rect> seriesBounds);
// total with 5 % of its width and height beyond it on each side.
Rect fullRange(const Rect& total);
// x from x1 to x2 and the y of fullRange(total).
Rect rangeFromXToX(double x1, double x2, const Rect& total);
// The rectangle between the two pairs, each taken in either order.
Rect rangeBetween(double x1, double x2, double y1, double y2);
// What the shown range is overwritten with so that applying it again is not skipped as unchanged.
Rect reapplyPlaceholder(const Rect& shown);
// The range of an Option double click on the y axis: x kept, y from 0 to 105 % of the data's top.
Rect rangeFromZero(const Rect& shown, const Rect& total);

// ---- Zoom history: newest first, of fixed length; the zero rectangle marks an empty slot.
std::vector<Rect> emptyZoomHistory();
std::vector<Rect> pushedZoomHistory(std::span<const Rect> history, const Rect& shown);

// ---- Axis drags (view points of the front layer, which covers the pane)
// Along the x axis: from the smaller to the larger x, from the middle of the axis region to 2
// points below its top.
Rect xAxisBand(double anchorX, double currentX, const Rect& xAxisRegion);
// Along the y axis: from the middle of the axis region to 2 points left of its right edge, between
// the two y.
Rect yAxisBand(double anchorY, double currentY, const Rect& yAxisRegion);
// Whether a release zooms: after the click time, with a band that is not empty.
bool releaseZooms(double pressTime, double releaseTime, const Rect& band);

// ---- Layout
// Whether the labels that fit (labelRoom) leave the band of 0.8 to 1.5 times the labels drawn.
bool axisNeedsDrawing(int labelRoom, int labelsDrawn);
int xAxisLabelRoom(double graphWidth, double largestLabelWidth);
int yAxisLabelRoom(double graphHeight);

// ---- Presses: the x axis is tried before the y axis and the graph; a double click is a press
// with a click count of 2 or more; Option wins over Command.
enum class Region { xAxis, yAxis, graph, none };
Region regionOfPoint(Point point, const Rect& xAxisFrame, const Rect& yAxisFrame, const Rect& graphFrame);
enum class MouseAction {
  xAxisDoubleClick, xAxisDrag,
  yAxisOptionDoubleClick, yAxisDoubleClick, yAxisDrag,
  graphOptionDoubleClick, graphDoubleClick, graphOption, graphCommand, graphPlain,
  none,
};
MouseAction mouseAction(Region region, int clickCount, bool option, bool command);

// The text of a peak's label: x alone, or "(x; y)" with "ManualYLabeling".
std::string peakLabelText(std::string_view x, std::string_view y, bool manualYLabeling);
// The title line: "▸", a space and the title.
std::string titleLineText(std::string_view title);

// ---- Hits
enum class SeriesPart { label, points, curve };
// The first series (in content order) whose parts, tried label, points, curve, says hit; none when
// no series is hit. Hidden series are for isHit to refuse.
std::optional<std::size_t> firstSeriesHit(std::size_t seriesCount, const std::function<bool(std::size_t, SeriesPart)>& isHit);

}  // namespace tessivane::DataGraphRules
