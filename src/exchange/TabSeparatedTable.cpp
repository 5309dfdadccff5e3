// TabSeparatedTable - tables of rows with differing columns.
#include "exchange/TabSeparatedTable.h"

#include <map>
#include <set>

namespace tessivane {

// Lines up rows with differing cells under one shared set of columns. The constructor collects the
// columns from all rows, and each row is then matched to them by header and occurrence. Rows with
// headers A, B, A and B, C give the columns A, B, A, C, and the second row is written as
// "\tb\t\tc\t".
TabSeparatedTable::TabSeparatedTable(const std::vector<QuantificationRow>& rows) {
  std::set<Column> known;
  for (const QuantificationRow& row : rows) {
    std::map<std::string, std::size_t, std::less<>> seen;
    for (const QuantificationCell& cell : row.cells()) {
      Column column{cell.header, seen[cell.header]++};
      if (known.insert(column).second) columns_.push_back(std::move(column));
    }
  }
}

void TabSeparatedTable::appendHeaderCells(std::string& text) const {
  for (const Column& column : columns_) {
    text += column.first;
    text += '\t';
  }
}

void TabSeparatedTable::appendCells(std::string& text, const QuantificationRow& row) const {
  std::map<Column, const std::optional<std::string>*> cells;
  std::map<std::string, std::size_t, std::less<>> seen;
  // Counts repeats as the constructor does, or the keys would not match. A cell whose column is
  // unknown to the table is not written.
  for (const QuantificationCell& cell : row.cells()) cells.emplace(Column{cell.header, seen[cell.header]++}, &cell.text);
  for (const Column& column : columns_) {
    auto found = cells.find(column);
    if (found != cells.end() && *found->second) text += **found->second;
    text += '\t';
  }
}

void appendTable(std::string& text, const std::vector<QuantificationRow>& rows) {
  if (rows.empty()) return;
  // Built from all rows before the header is written, since a late row can add a column.
  const TabSeparatedTable table(rows);
  table.appendHeaderCells(text);
  text += '\n';
  for (const QuantificationRow& row : rows) {
    table.appendCells(text, row);
    text += '\n';
  }
}

}  // namespace tessivane
