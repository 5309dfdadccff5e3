/*
 * Turns a dragged point into what a drop would do: paneContaining finds the pane, sideOfDrop picks
 * a side of it, and that side selects the operation, the indicator and the destination. The
 * functions are pure and share no state. Frames and points run y up, while the Points of
 * copyPosition and moveOf are (column, row) with rows counted downwards.
 */
#include "tessivane/windows/collection/rules/PaneDropRules.h"

#include <algorithm>
#include <cmath>

namespace tessivane::PaneDropRules {
namespace {

double truncated(double value) { return std::trunc(value); }

// NaN fails these comparisons and is refused too. Below 1e15 a double holds whole numbers exactly,
// so moveOf can add or take 1 without loss.
bool isGridLocation(Point location) {
  return location.x >= 0.0 && location.y >= 0.0 && location.x < 1e15 && location.y < 1e15;
}

}  // namespace

std::optional<GridIndex> paneContaining(const std::vector<std::vector<Rect>>& frames, Point point) {
  for (std::size_t row = 0; row < frames.size(); ++row)
    for (std::size_t column = 0; column < frames[row].size(); ++column)
      if (rectContainsPoint(frames[row][column], point)) return GridIndex{row, column};
  return std::nullopt;
}

Rect middleThird(const Rect& frame) {
  return Rect{frame.x + frame.width / 3.0, frame.y + frame.height / 3.0, frame.width / 3.0, frame.height / 3.0};
}

DropSide sideOfDrop(const Rect& target, Point point, bool overlayPossible) {
  if (overlayPossible && rectContainsPoint(middleThird(target), point)) return DropSide::onto;
  const double left = point.x - target.x;
  const double right = target.maxX() - point.x;
  const double top = target.maxY() - point.y;
  const double bottom = point.y - target.y;
  // The strict comparisons below leave a tie with the side found earlier. In a 90 by 60 target at
  // the origin, the point (45, 10) has left and right 45, top 50 and bottom 10: the tie first
  // gives right, then 10 makes it below.
  DropSide side = right <= left ? DropSide::right : DropSide::left;
  if (top < std::min(left, right)) side = DropSide::above;
  if (bottom < std::min({top, left, right})) side = DropSide::below;
  return side;
}

std::uint32_t operationOnEntering(const DragSituation& drag) {
  std::uint32_t operation = Operation::none;
  if (drag.fromThisWindow) {
    if (!drag.gridHoldsOnePane && drag.side) operation = *drag.side == DropSide::onto ? Operation::copy : Operation::move;
  } else if (drag.transferable) {
    operation = Operation::copy;
  }
  return operation & drag.sourceOperationMask;
}

std::uint32_t operationOnUpdating(const DragSituation& drag) {
  if (!drag.side) return Operation::none;
  const bool onto = *drag.side == DropSide::onto;
  std::uint32_t allowed = Operation::none;
  if (onto || !drag.fromThisWindow) {
    allowed = onto || drag.transferable ? Operation::copy : Operation::none;
  } else {
    allowed = drag.gridHoldsOnePane ? Operation::copy : Operation::copy | Operation::move;
  }
  const std::uint32_t offered = allowed & drag.sourceOperationMask;
  // Option returns before the tests below, so a copy beside the dragged pane itself, or beside the
  // only pane, is still offered.
  if (drag.optionHeld) return offered & Operation::copy;
  if (onto) return offered;
  // A plain drop on the pane's own edge would leave it where it is.
  if (drag.ontoDraggedPane) return Operation::none;
  // Copy is among the bits cleared: 17 becomes 16, a move, while the 1 allowed for another
  // window's pane or for a grid of one pane becomes 0.
  return offered & ~Operation::lowestFour;
}

IndicatorPath indicatorPath(DropSide side, const Rect& target, const Rect& viewBounds) {
  const double lowestY = truncated(std::max(target.y, viewBounds.y));
  switch (side) {
    case DropSide::left: {
      const double x = truncated(std::max(target.x, viewBounds.x)) + 1.0;
      return IndicatorPath{.from = {x, lowestY}, .to = {x, lowestY + target.height}};
    }
    case DropSide::right: {
      const double x = truncated(std::min(viewBounds.maxX(), target.maxX())) - 1.0;
      return IndicatorPath{.from = {x, lowestY}, .to = {x, target.maxY()}};
    }
    case DropSide::below:
      return IndicatorPath{.from = {viewBounds.x, lowestY + 1.0}, .to = {viewBounds.maxX(), lowestY + 1.0}};
    case DropSide::above: {
      const double y = truncated(std::min(viewBounds.maxY(), target.maxY())) - 1.0;
      return IndicatorPath{.from = {viewBounds.x, y}, .to = {viewBounds.maxX(), y}};
    }
    case DropSide::onto:
      return IndicatorPath{.rectangle = middleThird(target)};
  }
  return {};
}

Rect pathBounds(const IndicatorPath& path) {
  if (path.rectangle) return *path.rectangle;
  return Rect{std::min(path.from.x, path.to.x), std::min(path.from.y, path.to.y), std::abs(path.to.x - path.from.x),
              std::abs(path.to.y - path.from.y)};
}

Rect repaintedArea(const Rect& bounds) {
  // A line from (201, 0) to (201, 60) has bounds of width 0 and grows to (197, -4, 8, 68). Without
  // this test the zero rect would grow to an 8 by 8 square around the origin.
  if (isZeroRect(bounds)) return zeroRect;
  return Rect{bounds.x - 4.0, bounds.y - 4.0, bounds.width + 8.0, bounds.height + 8.0};
}

std::optional<Point> copyPosition(DropSide side, Point target) {
  switch (side) {
    case DropSide::left:
      return target;
    case DropSide::right:
      return Point{target.x + 1.0, target.y};
    case DropSide::below:
      return Point{-1.0, target.y + 1.0};
    case DropSide::above:
      return Point{-1.0, target.y};
    case DropSide::onto:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Move> moveOf(DropSide side, Point source, Point target) {
  if (!isGridLocation(source) || !isGridLocation(target)) return std::nullopt;
  // Within its own row the pane leaves a gap before the columns to its right.
  const double shift = source.y == target.y && source.x < target.x ? 1.0 : 0.0;
  switch (side) {
    case DropSide::left:
      return Move{{target.x - shift, target.y}, false};
    case DropSide::right:
      // From column 0 to the right of column 2 in the same row, shift is 1 and the destination
      // column is 2 + 1 - 1 = 2.
      return Move{{target.x + 1.0 - shift, target.y}, false};
    case DropSide::below:
      // A new row takes no shift: move in PaneGridPlacement inserts the row before it takes the
      // pane out, so this index counts the rows as they stood.
      return Move{{target.x, target.y + 1.0}, true};
    case DropSide::above:
      return Move{target, true};
    case DropSide::onto:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tessivane::PaneDropRules
