// PaneDropRules - where a pane dragged over a collection window's grid lands and what the drop
// does. Coordinates are the grid view's, y up; frames are given row by row from the top, each row
// from the left.
//
// A drop lands on the first pane whose frame holds the point (half-open). On the middle third of a
// spectrum pane that may take the dragged spectrum as an overlay it goes onto the pane; otherwise
// on its nearest edge, left or right first (a tie goes right), then the top when nearer than both,
// then the bottom when nearer than all three.
//
// Operations carry the system's values (copy 1, link 2, 4, 8, move 16). Within the window an edge
// moves and the middle third lays over; from another window only a few kinds of pane come, as
// copies; with Option held every drop copies. A drag that would do nothing (onto the only pane,
// onto itself, an edge from another window) gets no operation and no indicator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::PaneDropRules {

enum class DropSide : int { left = 0, below = 1, right = 2, above = 3, onto = 4 };

namespace Operation {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t copy = 1;
inline constexpr std::uint32_t move = 16;
// Copy, link and the two generic operations: what a plain edge drop leaves out.
inline constexpr std::uint32_t lowestFour = 0xF;
}  // namespace Operation

struct GridIndex {
  std::size_t row = 0;
  std::size_t column = 0;
  friend bool operator==(const GridIndex&, const GridIndex&) = default;
};

// The first pane whose frame holds point, rows from the top and panes from the left.
std::optional<GridIndex> paneContaining(const std::vector<std::vector<Rect>>& frames, Point point);
// The middle third of frame.
Rect middleThird(const Rect& frame);
// The side of target that point (inside it) lands on; overlayPossible: the target may take the
// dragged pane's spectrum.
DropSide sideOfDrop(const Rect& target, Point point, bool overlayPossible);

// What the drag over the grid is.
struct DragSituation {
  bool fromThisWindow = true;
  bool gridHoldsOnePane = false;
  bool transferable = false;  // a kind of pane other windows may drop here
  bool ontoDraggedPane = false;
  std::optional<DropSide> side{};  // none: no pane under the point
  std::uint32_t sourceOperationMask = Operation::none;
  bool optionHeld = false;
};

// The operation offered when the drag enters the grid.
std::uint32_t operationOnEntering(const DragSituation& drag);
// The operation offered as the drag moves over the grid; the indicator is drawn when it is not none.
std::uint32_t operationOnUpdating(const DragSituation& drag);

// The drop indicator: a line (from, to) or, onto a pane, the rectangle of its middle third.
struct IndicatorPath {
  std::optional<Rect> rectangle{};
  Point from{};
  Point to{};
  friend bool operator==(const IndicatorPath&, const IndicatorPath&) = default;
};

// The indicator for side of target within the view's bounds.
IndicatorPath indicatorPath(DropSide side, const Rect& target, const Rect& viewBounds);
// The rectangle of the path, before the line width.
Rect pathBounds(const IndicatorPath& path);
// What is repainted for an indicator: its bounds grown by 4 on every side (none for the zero rect).
Rect repaintedArea(const Rect& bounds);

// Where a copy dropped on side of the pane at target (column, row) goes: a column of that row, or
// a new row (column -1) before a row. None onto a pane.
std::optional<Point> copyPosition(DropSide side, Point target);

// A move of the pane at source to side of the pane at target: the location the grid moves it to,
// and whether into a new row. The location's column counts the row once the pane has left it, so a
// pane moved rightwards within its own row goes to the column before the target's. None onto a
// pane (that lays over) or for locations outside the grid.
struct Move {
  Point destination{};
  bool asNewRow = false;
  friend bool operator==(const Move&, const Move&) = default;
};
std::optional<Move> moveOf(DropSide side, Point source, Point target);

}  // namespace tessivane::PaneDropRules
