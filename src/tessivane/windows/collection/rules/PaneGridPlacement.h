// PaneGridPlacement - where the pane grid of a collection window puts, moves and takes out panes.
// Rows run from top to bottom, each from left to right; a location is (column, row). The rows are
// those of PaneRows<T>: items stand once, by identity, and no row is ever left empty.
//
// A new pane without a location fills the first row from the left up to three panes; the fourth
// opens a new first row above. With a location (x, y): a row y of the grid takes it before column
// x (at its end when x is past it; as a new row before row y when x is negative); any other row
// gives a new first row. Row and column indices given as integers take notFoundIndex for "no row"
// or "no column".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "tessivane/displays/framework/rules/PaneGeometry.h"

namespace tessivane::PaneGridPlacement {

// The platform's not-found index, and the same held in a location's double.
inline constexpr std::int64_t notFoundIndex = std::numeric_limits<std::int64_t>::max();
inline constexpr double notFoundLocation = PaneGeometry::notFoundLocation;
// A row holding this many panes is full for a pane placed without a row.
inline constexpr std::size_t panesOfAFullRow = 3;
// A location record: column and row as two native doubles.
inline constexpr std::size_t locationRecordSize = 16;

// Either a new row inserted at row holding the pane, or the pane inserted into row at column.
struct GridSlot {
  bool newRow = false;
  std::size_t row = 0;
  std::size_t column = 0;
  friend bool operator==(const GridSlot&, const GridSlot&) = default;
};

// A location both of whose coordinates are finite; any other names no place.
bool isUsableLocation(Point location);

// A new pane at position, or without one (position must be usable when given).
GridSlot slotForNewPane(std::span<const std::size_t> rowLengths, std::optional<Point> position);
// A new row before row: notFoundIndex means after the last; clamped to the rows.
GridSlot slotForRowBeforeRow(std::size_t rowCount, std::int64_t row);
// Before column of row: a negative row gives a new first row; notFoundIndex the last row while it
// holds fewer than three panes, else a new last row; a row past the end a new last row. The column
// is clamped to the row.
GridSlot slotForColumnInRow(std::span<const std::size_t> rowLengths, std::int64_t column, std::int64_t row);

// The location records of data, in order; none when data is empty or not a whole number of records.
std::optional<std::vector<Point>> decodeLocationRecords(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> encodeLocationRecords(std::span<const Point> locations);
// For each row, the columns the records name in it (ascending, once each). A record naming no
// column of a row of the grid (not-found, a row outside the grid, a negative or non-finite column)
// is skipped; a column past its row's end is kept (the whole row's removal is then refused).
std::vector<std::vector<std::size_t>> columnsPerRow(std::span<const std::size_t> rowLengths, std::span<const Point> records);

// Where the active pane goes after the pane at (column, row) left: the same row when it is still
// there (its column, or its last), else the first pane of the row above (or of row 0); none when
// the grid is empty.
std::optional<Point> activeLocationAfterRemoval(std::span<const std::size_t> rowLengths, std::size_t column, std::size_t row);

template <typename T>
std::vector<std::size_t> rowLengths(const std::vector<std::vector<T>>& rows) {
  std::vector<std::size_t> lengths;
  lengths.reserve(rows.size());
  for (const auto& row : rows) lengths.push_back(row.size());
  return lengths;
}

template <typename T>
void placeAt(std::vector<std::vector<T>>& rows, const T& item, const GridSlot& slot) {
  if (slot.newRow) {
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(slot.row, rows.size())), std::vector<T>{item});
    return;
  }
  std::vector<T>& row = rows.at(slot.row);
  row.insert(row.begin() + static_cast<std::ptrdiff_t>(std::min(slot.column, row.size())), item);
}

namespace detail {
// floor(value) when it is an index below size.
inline std::optional<std::size_t> indexBelow(double value, std::size_t size) {
  if (!(value >= 0.0) || !(value < static_cast<double>(size))) return std::nullopt;
  return static_cast<std::size_t>(value);
}
}  // namespace detail

// Moves the pane at from to to: into a new row at to's row when asNewRow is set, when to's row is
// not-found (a new first row) or past the last row (a new last row); else into to's row before its
// column, counted after the pane left (appended past the end). False, changing nothing, when from
// names no pane or to is not usable.
template <typename T>
bool move(std::vector<std::vector<T>>& rows, Point from, Point to, bool asNewRow) {
  const std::optional<std::size_t> source = detail::indexBelow(from.y, rows.size());
  if (!source) return false;
  const std::optional<std::size_t> sourceColumn = detail::indexBelow(from.x, rows[*source].size());
  if (!sourceColumn) return false;
  const bool rowNotFound = to.y == notFoundLocation;
  if (!rowNotFound && !(to.y >= 0.0 && std::isfinite(to.y))) return false;
  const std::size_t target = rowNotFound ? 0 : std::min(rows.size(), static_cast<std::size_t>(std::min(to.y, 1e15)));
  const T item = rows[*source][*sourceColumn];

  std::size_t sourceRow = *source;
  if (asNewRow || rowNotFound || target >= rows.size()) {
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(target), std::vector<T>{item});
    if (target <= sourceRow) ++sourceRow;
    rows[sourceRow].erase(rows[sourceRow].begin() + static_cast<std::ptrdiff_t>(*sourceColumn));
  } else {
    if (!(to.x >= 0.0) || std::isnan(to.x)) return false;
    rows[sourceRow].erase(rows[sourceRow].begin() + static_cast<std::ptrdiff_t>(*sourceColumn));
    std::vector<T>& destination = rows[target];
    const std::size_t column = std::min(destination.size(), static_cast<std::size_t>(std::min(to.x, 1e15)));
    destination.insert(destination.begin() + static_cast<std::ptrdiff_t>(column), item);
  }
  if (rows[sourceRow].empty()) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(sourceRow));
  return true;
}

// Takes the items at the given columns of each row out together (columnsPerRow's answer); a row
// whose largest column lies past its end keeps all its items. Rows left empty go. The items taken,
// row by row.
template <typename T>
std::vector<T> takeOutColumns(std::vector<std::vector<T>>& rows, const std::vector<std::vector<std::size_t>>& columns) {
  std::vector<T> taken;
  for (std::size_t row = 0; row < rows.size() && row < columns.size(); ++row) {
    const std::vector<std::size_t>& indexes = columns[row];
    if (indexes.empty() || indexes.back() >= rows[row].size()) continue;
    for (const std::size_t index : indexes) taken.push_back(rows[row][index]);
    for (auto index = indexes.rbegin(); index != indexes.rend(); ++index)
      rows[row].erase(rows[row].begin() + static_cast<std::ptrdiff_t>(*index));
  }
  std::erase_if(rows, [](const std::vector<T>& row) { return row.empty(); });
  return taken;
}

}  // namespace tessivane::PaneGridPlacement
