// RowsGrid - a pane grid for tests of panes that open other panes: it keeps its panes' managers in
// rows, answers their locations and notes where each new pane was added. Main thread only.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/UndoManager.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"

namespace tessivane::testing {

// A grid of panes in rows that notes where panes were added.
class RowsGrid final : public PaneGridHost {
public:
  using Manager = std::shared_ptr<DisplayPane_DisplayManager>;
  DataCollection* representedCollection() const override { return nullptr; }
  // A reference has no null to answer with, so a caller that needs the arrangement ends the
  // process here instead of going on with a made-up one.
  PaneArrangement& arrangement() const override { std::abort(); }
  UndoManager& undoManager() const override { return undo_; }
  DisplayPane* activeView() const override { return nullptr; }
  void setActiveView(DisplayPane*) override {}
  void activatePaneOfView(QWidget*) override {}
  DisplayPane* paneOfView(QWidget*) const override { return nullptr; }
  // A location is an index pair, not view points: x is the column and y the row, so the second
  // pane of the first row is at (1, 0).
  Point viewLocation(const DisplayPane& pane) const override {
    for (std::size_t row = 0; row < rows.size(); ++row)
      for (std::size_t column = 0; column < rows[row].size(); ++column)
        if (rows[row][column]->viewIfLoaded() == &pane) return Point{static_cast<double>(column), static_cast<double>(row)};
    return Point{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation};
  }
  Managers visibleViewControllersArray() const override { return {}; }
  Managers hiddenViewControllers() const override { return {}; }
  std::vector<DisplayPane*> visibleViews() const override {
    std::vector<DisplayPane*> panes;
    for (const auto& row : rows)
      for (const Manager& manager : row) panes.push_back(manager->view());
    return panes;
  }
  void hideView(DisplayPane&) override {}
  void unhideViews(const std::vector<DisplayPane*>&) override {}
  void focusView(DisplayPane&) override {}
  void unfocusView(DisplayPane&) override {}
  void removeView(DisplayPane&) override {}
  void addViewOfViewControllerAsColumnBeforeColumnInRow(const Manager& manager, std::size_t column, std::size_t row) override {
    added.push_back("column " + std::to_string(column) + " of row " + std::to_string(row));
    // A row past the end grows the grid, and the rows between stay empty: with one row held, row 3
    // gives four rows, of which 1 and 2 are empty.
    if (row >= rows.size()) rows.resize(row + 1);
    // The column is cut to the row's length, since an iterator past end() is undefined: column 5
    // in a row of two appends. The note in added keeps the column that was asked for.
    rows[row].insert(rows[row].begin() + static_cast<std::ptrdiff_t>(std::min(column, rows[row].size())), manager);
  }
  void addViewOfViewControllerAsRowBeforeRow(const Manager& manager, std::size_t row) override {
    added.push_back("row before " + std::to_string(row));
    // Here a row past the end only appends: row 9 with two rows held becomes the third, with no
    // empty rows between.
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(row, rows.size())), std::vector<Manager>{manager});
  }
  bool respondsToAction(std::string_view) const override { return false; }
  void performAction(std::string_view, QObject*) override {}

  // A place that is not filled throws std::out_of_range. The pointer is borrowed; rows keeps the
  // ownership.
  DisplayPane_DisplayManager* managerAt(std::size_t column, std::size_t row) const { return rows.at(row).at(column).get(); }

  std::vector<std::vector<Manager>> rows;
  std::vector<std::string> added;

private:
  // Mutable because undoManager() is const but hands out a reference through which undo steps are
  // registered.
  mutable UndoManager undo_;
};

}  // namespace tessivane::testing
