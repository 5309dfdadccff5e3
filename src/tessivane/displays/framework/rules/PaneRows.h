// PaneRows - the panes of a collection as identities: visible rows, top to bottom and each left to
// right, and the hidden list. A pane stands at (column, row) among the rows, at (-1, index) in the
// hidden list, or nowhere: (2^63, 2^63), the not-found index held in a double. No row is ever
// left empty.
//
// Placement of a new visible pane: with a position (column x, row y), an existing row y takes it at
// column x, or at its end when x is past it; a row at or past the end of the rows gives a new last
// row. Without one it joins the last row while that holds fewer than the row limit, else it starts
// a new row. A position that is not a finite point at or right of (0, 0) names no place: the pane
// goes into a new last row, and the answer says so, for the caller's log.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "tessivane/displays/framework/rules/PaneGeometry.h"

namespace tessivane {

enum class Placement { asAsked, asNewLastRow, positionUnusable };

template <typename T>
class PaneRows {
public:
  using Row = std::vector<T>;

  static constexpr double nowhere = PaneGeometry::notFoundLocation;

  PaneRows() = default;
  PaneRows(std::vector<Row> rows, Row hidden) : rows_(std::move(rows)), hidden_(std::move(hidden)) {
    std::erase_if(rows_, [](const Row& row) { return row.empty(); });
  }

  // The items in rows of perRow, the last one shorter.
  static std::vector<Row> packed(const std::vector<T>& items, std::size_t perRow) {
    std::vector<Row> rows;
    for (const T& item : items) {
      if (rows.empty() || rows.back().size() >= perRow) rows.emplace_back();
      rows.back().push_back(item);
    }
    return rows;
  }

  const std::vector<Row>& rows() const { return rows_; }
  const Row& hidden() const { return hidden_; }
  bool empty() const { return rows_.empty() && hidden_.empty(); }
  std::size_t visibleCount() const {
    std::size_t count = 0;
    for (const Row& row : rows_) count += row.size();
    return count;
  }
  // The visible items row by row, then the hidden ones.
  Row all() const {
    Row items;
    for (const Row& row : rows_) items.insert(items.end(), row.begin(), row.end());
    items.insert(items.end(), hidden_.begin(), hidden_.end());
    return items;
  }

  void setRows(std::vector<Row> rows) {
    std::erase_if(rows, [](const Row& row) { return row.empty(); });
    rows_ = std::move(rows);
  }
  void setHidden(Row hidden) { hidden_ = std::move(hidden); }

  Point location(const T& item) const {
    for (std::size_t row = 0; row < rows_.size(); ++row)
      for (std::size_t column = 0; column < rows_[row].size(); ++column)
        if (rows_[row][column] == item) return Point{static_cast<double>(column), static_cast<double>(row)};
    for (std::size_t index = 0; index < hidden_.size(); ++index)
      if (hidden_[index] == item) return Point{-1.0, static_cast<double>(index)};
    return Point{nowhere, nowhere};
  }

  // The item at location, or nothing; fractions are truncated, as the location table says.
  std::optional<T> at(Point location) const {
    if (location.x == -1.0) {
      const std::optional<std::size_t> index = indexBelow(location.y, hidden_.size());
      return index ? std::optional<T>(hidden_[*index]) : std::nullopt;
    }
    if (!(location.x >= 0.0)) return std::nullopt;
    const std::optional<std::size_t> row = indexBelow(location.y, rows_.size());
    if (!row) return std::nullopt;
    const std::optional<std::size_t> column = indexBelow(location.x, rows_[*row].size());
    return column ? std::optional<T>(rows_[*row][*column]) : std::nullopt;
  }

  struct Removal {
    bool fromRows = false;
    bool fromHidden = false;
    explicit operator bool() const { return fromRows || fromHidden; }
  };
  // Takes item out of every row (a row it leaves empty goes) and out of the hidden list.
  Removal remove(const T& item) {
    Removal removal;
    for (Row& row : rows_) removal.fromRows |= std::erase(row, item) > 0;
    std::erase_if(rows_, [](const Row& row) { return row.empty(); });
    removal.fromHidden = std::erase(hidden_, item) > 0;
    return removal;
  }
  // Takes out every item that matches; the items taken, rows first.
  template <typename Predicate>
  Row removeIf(Predicate matches) {
    Row removed;
    for (const T& item : all())
      if (matches(item)) removed.push_back(item);
    for (const T& item : removed) remove(item);
    return removed;
  }

  Placement place(const T& item, std::optional<Point> position, std::size_t rowLimit) {
    if (!position) {
      if (rows_.empty() || rows_.back().size() >= rowLimit) rows_.push_back(Row{item});
      else rows_.back().push_back(item);
      return Placement::asAsked;
    }
    if (!std::isfinite(position->x) || !std::isfinite(position->y) || position->x < 0.0 || position->y < 0.0) {
      rows_.push_back(Row{item});
      return Placement::positionUnusable;
    }
    const std::optional<std::size_t> row = indexBelow(position->y, rows_.size());
    if (!row) {
      rows_.push_back(Row{item});
      return Placement::asNewLastRow;
    }
    Row& target = rows_[*row];
    const std::size_t column = std::min(target.size(), static_cast<std::size_t>(std::min(position->x, 1e15)));
    target.insert(target.begin() + static_cast<std::ptrdiff_t>(column), item);
    return Placement::asAsked;
  }

  void hide(const T& item) {
    remove(item);
    hidden_.push_back(item);
  }

private:
  // floor(value) when it is an index below size.
  static std::optional<std::size_t> indexBelow(double value, std::size_t size) {
    if (!(value >= 0.0) || !(value < static_cast<double>(size))) return std::nullopt;
    return static_cast<std::size_t>(value);
  }

  std::vector<Row> rows_;
  Row hidden_;
};

}  // namespace tessivane
