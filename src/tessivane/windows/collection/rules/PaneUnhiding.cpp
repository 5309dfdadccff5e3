/*
 * Picks the location to activate after a pane is hidden. It starts from the row lengths before the
 * hiding, so it takes the leaving pane off the count itself.
 */
#include "tessivane/windows/collection/rules/PaneUnhiding.h"

#include <cmath>

namespace tessivane::PaneUnhiding {

std::optional<Point> activeLocationAfterHiding(std::span<const std::size_t> rowLengthsBefore, Point location) {
  if (!(location.x >= 0.0) || !(location.y >= 0.0) || !std::isfinite(location.x) || !std::isfinite(location.y)) return std::nullopt;
  const auto row = static_cast<std::size_t>(location.y);
  if (row >= rowLengthsBefore.size() || rowLengthsBefore[row] == 0) return std::nullopt;
  const std::size_t left = rowLengthsBefore[row] - 1;
  if (left > 0) {
    // Hiding column 2 of a row of 3 leaves 2 panes, so min(2, 1) gives column 1.
    const auto column = std::min(static_cast<std::size_t>(location.x), left - 1);
    return Point{static_cast<double>(column), static_cast<double>(row)};
  }
  // The row went with the pane; the rows below moved up by one.
  const std::size_t rowsAfter = rowLengthsBefore.size() - 1;
  const std::size_t above = row > 0 ? row - 1 : 0;
  // True only when the sole row went, which leaves an empty grid.
  if (above >= rowsAfter) return std::nullopt;
  return Point{0.0, static_cast<double>(above)};
}

}  // namespace tessivane::PaneUnhiding
