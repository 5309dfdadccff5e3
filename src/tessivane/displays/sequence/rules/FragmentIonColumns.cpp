/*
 * Works out the fragment ion table's columns, their widths, and the cells to colour or label, as
 * free functions over plain column and row indexes. The functions agree on one layout: the three
 * fixed columns take indexes 0 to 2, and the chosen series follow in the order of the series
 * table. The colour and label functions therefore recognise an ion column by its index alone.
 * Nothing is kept between calls except that constant table.
 */
#include "tessivane/displays/sequence/rules/FragmentIonColumns.h"

#include <algorithm>
#include <cmath>

namespace tessivane::FragmentIonColumns {

// Written as a negated less-than, so a pane exactly 173 wide still shows them, and so does a width
// that is not a number.
bool showsEntryAndTermini(double paneWidth) { return !(paneWidth < entryMinimumPaneWidth); }

const std::vector<IonSeriesColumn>& allSeries() {
  static const std::vector<IonSeriesColumn> series = {
      {"a", "a-ions"},        {"b18", "b-ions - 18"}, {"b17", "b-ions - 17"}, {"b", "b-ions"},
      {"c", "c-ions"},        {"y18", "y-ions - 18"}, {"y17", "y-ions - 17"}, {"z1", "z-ions + 1"},
      {"y", "y-ions"},        {"x", "x-ions"},
  };
  return series;
}

bool isIonColumn(std::string_view identifier) {
  const auto& series = allSeries();
  return std::any_of(series.begin(), series.end(), [identifier](const IonSeriesColumn& s) { return s.identifier == identifier; });
}

std::vector<std::string> columnIdentifiers(const std::function<bool(std::string_view identifier)>& isSwitchedOn) {
  // As many entries as fixedColumnCount; the two must change together, or index tests elsewhere
  // would take a fixed column for an ion column.
  std::vector<std::string> identifiers = {std::string(residueNumberColumn), std::string(codeColumn),
                                          std::string(residueMassColumn)};
  for (const IonSeriesColumn& series : allSeries())
    if (isSwitchedOn(series.identifier)) identifiers.emplace_back(series.identifier);
  return identifiers;
}

double ionColumnWidth(double headerTextWidth) {
  const double width = std::round(headerTextWidth) + 6.0;
  // A header 58.6 wide gives 59 + 6 = 65 and is kept; one of 58.4 gives 58 + 6 = 64, the minimum.
  return width >= 65.0 ? width : 64.0;
}

bool takesSelectedColour(std::size_t column, std::size_t columnCount, const std::set<std::size_t>& selectedColumns,
                         bool anyRowSelected) {
  if (column < fixedColumnCount || column >= columnCount) return false;
  return anyRowSelected || selectedColumns.contains(column);
}

std::vector<IonCell> labelledIonCells(const std::set<std::size_t>& selectedColumns, const std::set<std::size_t>& selectedRows,
                                      std::size_t columnCount, std::size_t rowCount) {
  std::vector<IonCell> cells;
  for (std::size_t column : selectedColumns) {
    if (column < fixedColumnCount || column >= columnCount) continue;
    for (std::size_t row = 0; row < rowCount; ++row) cells.push_back({row, column});
  }
  for (std::size_t row : selectedRows) {
    if (row >= rowCount) continue;
    for (std::size_t column = fixedColumnCount; column < columnCount; ++column) cells.push_back({row, column});
  }
  return cells;
}

// Only the upper end is cut, so saved indexes of fixed columns stay in the selection.
std::set<std::size_t> restorableColumnSelection(const std::set<std::size_t>& saved, std::size_t columnCount) {
  std::set<std::size_t> kept;
  for (std::size_t column : saved)
    if (column < columnCount) kept.insert(column);
  return kept;
}

}  // namespace tessivane::FragmentIonColumns
