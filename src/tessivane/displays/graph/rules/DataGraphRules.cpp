/*
 * Holds the decisions of the graph pane as functions without state of their own; the caller keeps
 * the colour stack and the zoom history and passes them in. Data bounds flow from totalDataBounds
 * through fullRange into the ranges shown, and rangeBetween puts their corners in order. A press
 * is first given a region by regionOfPoint, which mouseAction then combines with click count and
 * keys.
 */
#include "tessivane/displays/graph/rules/DataGraphRules.h"

#include <algorithm>
#include <cmath>

#include "tessivane/displays/framework/rules/GestureTiming.h"
#include "tessivane/displays/graph/rules/AxisArithmetic.h"

namespace tessivane::DataGraphRules {

std::vector<Color> initialColorStack(std::span<const Color> colorManagerStack) {
  std::vector<Color> stack(colorManagerStack.begin(), colorManagerStack.end());
  // The end of the stack is taken first, so the first series gets system blue.
  stack.push_back(Color::named(NamedColor::systemBlue));
  return stack;
}

std::optional<Color> takeColorFromStack(std::vector<Color>& stack) {
  if (stack.empty()) return std::nullopt;
  const Color taken = stack.back();
  stack.pop_back();
  // From {red, green, blue} blue is taken and {blue, red, green} remains, so green comes next.
  stack.insert(stack.begin(), taken);
  return taken;
}

Rect totalDataBounds(std::span<const Rect> seriesBounds) {
  const Rect total = unionOfRects(seriesBounds);
  if (!isZeroRect(total)) return total;
  return Rect{1.0 / 22.0, 1.0 / 22.0, 10.0 / 11.0, 10.0 / 11.0};
}

Rect fullRange(const Rect& total) {
  // The upper edge is measured from the origin, hence 1 + margin: x = 100 with width 200 gives 90
  // to 310.
  return rangeBetween(total.x - rangeMargin * total.width, total.x + (1.0 + rangeMargin) * total.width,
                      total.y - rangeMargin * total.height, total.y + (1.0 + rangeMargin) * total.height);
}

Rect rangeFromXToX(double x1, double x2, const Rect& total) {
  const Rect full = fullRange(total);
  return rangeBetween(x1, x2, full.y, full.maxY());
}

Rect rangeBetween(double x1, double x2, double y1, double y2) {
  const double minX = std::min(x1, x2);
  const double minY = std::min(y1, y2);
  return Rect{minX, minY, std::max(x1, x2) - minX, std::max(y1, y2) - minY};
}

Rect reapplyPlaceholder(const Rect& shown) {
  return Rect{shown.x - 0.01 * shown.width, shown.y, shown.x + 0.99 * shown.width, shown.y + shown.height};
}

Rect rangeFromZero(const Rect& shown, const Rect& total) {
  // rangeBetween orders the two y values, so data whose top is -10 gives -10.5 to 0 rather than a
  // negative height.
  return rangeBetween(shown.x, shown.maxX(), 0.0, total.maxY() * (1.0 + rangeMargin));
}

std::vector<Rect> emptyZoomHistory() { return std::vector<Rect>(zoomHistoryLength, zeroRect); }

// {A, B, C} with S shown becomes {S, A, B}: the oldest entry drops out and the length stays. An
// empty history stays empty, and the early return also keeps end() - 1 valid.
std::vector<Rect> pushedZoomHistory(std::span<const Rect> history, const Rect& shown) {
  if (history.empty()) return {};
  std::vector<Rect> pushed{shown};
  pushed.insert(pushed.end(), history.begin(), history.end() - 1);
  return pushed;
}

Rect xAxisBand(double anchorX, double currentX, const Rect& region) {
  const double from = std::min(anchorX, currentX);
  const double middle = region.y + region.height / 2.0;
  // A region from y = 0 to 40 gives a band from 20 to 38.
  return Rect{from, middle, std::max(anchorX, currentX) - from, region.maxY() - 2.0 - middle};
}

Rect yAxisBand(double anchorY, double currentY, const Rect& region) {
  const double from = std::min(anchorY, currentY);
  const double middle = region.x + region.width / 2.0;
  return Rect{middle, from, region.maxX() - 2.0 - middle, std::max(anchorY, currentY) - from};
}

bool releaseZooms(double pressTime, double releaseTime, const Rect& band) {
  // A release after the click time without a band would zoom to a range of no width: it is ignored.
  return !isClickDuration(pressTime, releaseTime) && !isEmptyRect(band);
}

bool axisNeedsDrawing(int labelRoom, int labelsDrawn) {
  // With 10 labels drawn, room for 8 to 15 keeps the axis; 7 or 16 redraws it. With none drawn,
  // room for a single label is enough to redraw.
  return labelRoom > mostLabelsFactor * labelsDrawn || labelRoom < fewestLabelsFactor * labelsDrawn;
}

namespace {
int wholeCount(double room) {
  if (!std::isfinite(room) || room <= 0.0) return 0;
  // The cap comes before the cast because converting a double beyond the range of int is
  // undefined. Infinite or NaN room, as from a division by zero, has already returned 0.
  return static_cast<int>(std::min(std::floor(room), 32767.0));
}
}  // namespace

int xAxisLabelRoom(double graphWidth, double largestLabelWidth) {
  return wholeCount(graphWidth / (largestLabelWidth + AxisArithmetic::xLabelGap));
}

int yAxisLabelRoom(double graphHeight) { return wholeCount(graphHeight / AxisArithmetic::yLabelSpacing); }

Region regionOfPoint(Point point, const Rect& xAxisFrame, const Rect& yAxisFrame, const Rect& graphFrame) {
  // The x axis frame spans the whole pane width, so it can share the lower left corner with the y
  // axis frame; the order of the tests gives that corner to the x axis.
  if (rectContainsPoint(xAxisFrame, point)) return Region::xAxis;
  if (rectContainsPoint(yAxisFrame, point)) return Region::yAxis;
  if (rectContainsPoint(graphFrame, point)) return Region::graph;
  return Region::none;
}

MouseAction mouseAction(Region region, int clickCount, bool option, bool command) {
  // Option changes nothing on the x axis or for a single press on the y axis, and Command matters
  // only for a single press on the graph.
  const bool doubleClick = clickCount >= 2;
  switch (region) {
    case Region::xAxis: return doubleClick ? MouseAction::xAxisDoubleClick : MouseAction::xAxisDrag;
    case Region::yAxis:
      if (!doubleClick) return MouseAction::yAxisDrag;
      return option ? MouseAction::yAxisOptionDoubleClick : MouseAction::yAxisDoubleClick;
    case Region::graph:
      if (doubleClick) return option ? MouseAction::graphOptionDoubleClick : MouseAction::graphDoubleClick;
      if (option) return MouseAction::graphOption;
      return command ? MouseAction::graphCommand : MouseAction::graphPlain;
    case Region::none: return MouseAction::none;
  }
  return MouseAction::none;
}

std::string peakLabelText(std::string_view x, std::string_view y, bool manualYLabeling) {
  if (!manualYLabeling) return std::string(x);
  std::string text;
  // The 4 extra bytes are the two parentheses, the semicolon and the space.
  text.reserve(x.size() + y.size() + 4);
  text.append("(").append(x).append("; ").append(y).append(")");
  return text;
}

std::optional<std::size_t> firstSeriesHit(std::size_t seriesCount, const std::function<bool(std::size_t, SeriesPart)>& isHit) {
  // Series order outranks part order: a hit on the curve of series 0 wins over one on the label of
  // series 1. isHit is not called again after the first hit.
  for (std::size_t series = 0; series < seriesCount; ++series)
    for (const SeriesPart part : {SeriesPart::label, SeriesPart::points, SeriesPart::curve})
      if (isHit(series, part)) return series;
  return std::nullopt;
}

std::string titleLineText(std::string_view title) { return "\u25b8 " + std::string(title); }

}  // namespace tessivane::DataGraphRules
