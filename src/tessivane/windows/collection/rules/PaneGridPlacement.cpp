/*
 * Works out positions in the grid from row lengths alone, without touching the panes. The slot
 * functions answer a GridSlot for placeAt to carry out, and columnsPerRow turns decoded location
 * records into the column lists that takeOutColumns expects. Nothing is kept between calls, so the
 * lengths must describe the grid as it stands at that moment.
 */
#include "tessivane/windows/collection/rules/PaneGridPlacement.h"

#include <cstring>
#include <set>

namespace tessivane::PaneGridPlacement {

bool isUsableLocation(Point location) { return std::isfinite(location.x) && std::isfinite(location.y); }

GridSlot slotForNewPane(std::span<const std::size_t> rowLengths, std::optional<Point> position) {
  const std::size_t rowCount = rowLengths.size();
  if (position) {
    const std::optional<std::size_t> row = detail::indexBelow(position->y, rowCount);
    if (!row) return GridSlot{.newRow = true, .row = 0};
    // Truncation comes before the sign test, so -0.5 counts as column 0 and only -1 or less opens
    // a new row.
    const double x = std::trunc(position->x);
    if (x < 0.0) return slotForRowBeforeRow(rowCount, static_cast<std::int64_t>(*row));
    const std::size_t length = rowLengths[*row];
    const std::size_t column = x < static_cast<double>(length) ? static_cast<std::size_t>(x) : length;
    return GridSlot{.newRow = false, .row = *row, .column = column};
  }
  if (rowCount == 0 || rowLengths[0] >= panesOfAFullRow) return GridSlot{.newRow = true, .row = 0};
  return GridSlot{.newRow = false, .row = 0, .column = 0};
}

GridSlot slotForRowBeforeRow(std::size_t rowCount, std::int64_t row) {
  if (row == notFoundIndex || row > static_cast<std::int64_t>(rowCount)) return GridSlot{.newRow = true, .row = rowCount};
  return GridSlot{.newRow = true, .row = static_cast<std::size_t>(std::max<std::int64_t>(0, row))};
}

GridSlot slotForColumnInRow(std::span<const std::size_t> rowLengths, std::int64_t column, std::int64_t row) {
  const std::size_t rowCount = rowLengths.size();
  // Must come before the cast, which would wrap a negative row to a huge index.
  if (row < 0) return GridSlot{.newRow = true, .row = 0};
  std::size_t target = static_cast<std::size_t>(row);
  if (row == notFoundIndex) {
    if (rowCount == 0) return GridSlot{.newRow = true, .row = 0};
    // rowCount is no existing row and falls into the test below as a new last row. Lengths {3, 2}
    // give row 1, while {2, 3} give a new row 2.
    target = rowLengths.back() < panesOfAFullRow ? rowCount - 1 : rowCount;
  }
  if (target >= rowCount) return GridSlot{.newRow = true, .row = rowCount};
  const std::size_t length = rowLengths[target];
  const std::size_t clamped = column < 0 ? 0 : std::min(length, static_cast<std::size_t>(column));
  return GridSlot{.newRow = false, .row = target, .column = clamped};
}

std::optional<std::vector<Point>> decodeLocationRecords(std::span<const std::uint8_t> data) {
  if (data.empty() || data.size() % locationRecordSize != 0) return std::nullopt;
  std::vector<Point> records(data.size() / locationRecordSize);
  for (std::size_t index = 0; index < records.size(); ++index) {
    const std::uint8_t* record = data.data() + index * locationRecordSize;
    // Copied bytewise because the data need not be aligned for a double.
    std::memcpy(&records[index].x, record, sizeof(double));
    std::memcpy(&records[index].y, record + sizeof(double), sizeof(double));
  }
  return records;
}

std::vector<std::uint8_t> encodeLocationRecords(std::span<const Point> locations) {
  std::vector<std::uint8_t> data(locations.size() * locationRecordSize);
  for (std::size_t index = 0; index < locations.size(); ++index) {
    std::memcpy(data.data() + index * locationRecordSize, &locations[index].x, sizeof(double));
    std::memcpy(data.data() + index * locationRecordSize + sizeof(double), &locations[index].y, sizeof(double));
  }
  return data;
}

std::vector<std::vector<std::size_t>> columnsPerRow(std::span<const std::size_t> rowLengths, std::span<const Point> records) {
  // Sets give ascending columns without repeats. takeOutColumns relies on both: it reads the last
  // column as the largest and erases from the back.
  std::vector<std::set<std::size_t>> sets(rowLengths.size());
  for (const Point& record : records) {
    // A not-found column is a large finite number; without this test it would be kept as a column
    // past the end and block the whole row's removal.
    if (record.x == notFoundLocation || record.y == notFoundLocation) continue;
    const std::optional<std::size_t> row = detail::indexBelow(record.y, rowLengths.size());
    if (!row || !(record.x >= 0.0) || !std::isfinite(record.x)) continue;
    // For lengths {3, 1}, the records (2, 0), (0, 0), (2, 0) and (5, 1) give {0, 2} and {5};
    // takeOutColumns then leaves row 1 whole.
    sets[*row].insert(static_cast<std::size_t>(std::min(record.x, 1e15)));
  }
  std::vector<std::vector<std::size_t>> columns;
  columns.reserve(sets.size());
  for (const auto& set : sets) columns.emplace_back(set.begin(), set.end());
  return columns;
}

std::optional<Point> activeLocationAfterRemoval(std::span<const std::size_t> rowLengths, std::size_t column, std::size_t row) {
  if (rowLengths.empty()) return std::nullopt;
  if (row < rowLengths.size() && rowLengths[row] > 0)
    return Point{static_cast<double>(std::min(column, rowLengths[row] - 1)), static_cast<double>(row)};
  // With lengths {3, 2} after row 2 has gone, this is min(1, 1) = 1 and the answer (0, 1). Row 0
  // is kept from wrapping below zero.
  const std::size_t above = std::min(row > 0 ? row - 1 : 0, rowLengths.size() - 1);
  return Point{0.0, static_cast<double>(above)};
}

}  // namespace tessivane::PaneGridPlacement
