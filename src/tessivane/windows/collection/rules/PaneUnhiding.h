// PaneUnhiding - where hidden panes go when they are shown again, and which pane becomes active
// when the active one is hidden. Rows run from top to bottom, each from left to right; items stand
// once, by identity, and no row is left empty.
//
// Showing again (unhide): the items are taken in the order given; one that is visible, not hidden
// or already taken is skipped. In a grid with rows, a first row of fewer than three lets them join
// the last row while a count, started at the first row's length, stays below 3. From then on (and in
// an empty grid from the start) they form new rows of up to three, each filled from the right to
// the left: a completed row goes below the last row, the final incomplete one on top.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane::PaneUnhiding {

// A row built from unhidden items is full at this length; so is a first row that lets no more join.
inline constexpr std::size_t panesOfAnUnhiddenRow = 3;

template <typename T>
struct Unhidden {
  std::vector<std::vector<T>> rows;
  std::vector<T> hidden;
  // The items that left the hidden list, in the order they were placed.
  std::vector<T> shown;
};

template <typename T>
Unhidden<T> unhide(std::vector<std::vector<T>> rows, std::vector<T> hidden, std::span<const T> wanted) {
  const auto holds = [](const std::vector<T>& items, const T& item) { return std::find(items.begin(), items.end(), item) != items.end(); };
  std::vector<T> visible;
  for (const auto& row : rows) visible.insert(visible.end(), row.begin(), row.end());

  Unhidden<T> result;
  bool pending = rows.empty();
  std::vector<T> pendingRow;
  std::size_t count = rows.empty() ? 0 : rows.front().size();
  const auto placePending = [&](auto where) {
    if (pendingRow.empty()) return;
    rows.insert(where, pendingRow);
    result.shown.insert(result.shown.end(), pendingRow.begin(), pendingRow.end());
    pendingRow.clear();
  };
  for (const T& item : wanted) {
    if (holds(visible, item) || !holds(hidden, item) || holds(result.shown, item) || holds(pendingRow, item)) continue;
    if (count < panesOfAnUnhiddenRow) {
      if (pending) {
        pendingRow.insert(pendingRow.begin(), item);
      } else {
        rows.back().push_back(item);
        result.shown.push_back(item);
      }
      ++count;
      continue;
    }
    if (pending) placePending(rows.end());
    pending = true;
    pendingRow = {item};
    count = 1;
  }
  placePending(rows.begin());
  std::erase_if(hidden, [&](const T& item) { return holds(result.shown, item); });
  result.rows = std::move(rows);
  result.hidden = std::move(hidden);
  return result;
}

// The pane to make active once the active pane at location (column, row) was hidden from rows of
// rowLengthsBefore: in its row when that keeps panes (its column, or the row's last), else the first
// pane of the row above it (or of the first row) when the grid keeps one; none: the active pane
// stays as it is. The answer is a location in the rows after the hiding.
std::optional<Point> activeLocationAfterHiding(std::span<const std::size_t> rowLengthsBefore, Point location);

}  // namespace tessivane::PaneUnhiding
