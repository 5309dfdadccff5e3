// TabSeparatedTable - the columns of a table of the quantitation text exports, whose rows' columns
// may differ: the union of the rows' columns in the order in which they first appear (a header a
// row holds twice is two columns). Each row writes its cell of each column, empty where it has
// none, so that no row's cells shift against the header line. Every cell is followed by a tab.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "stored/identifications/QuantificationRow.h"

namespace tessivane {

class TabSeparatedTable {
public:
  explicit TabSeparatedTable(const std::vector<QuantificationRow>& rows);

  // Each header followed by a tab.
  void appendHeaderCells(std::string& text) const;
  // Each of row's cells under the columns (empty where it has none) followed by a tab.
  void appendCells(std::string& text, const QuantificationRow& row) const;

private:
  // A header and which of a row's cells of that header it is (0 for the first).
  using Column = std::pair<std::string, std::size_t>;

  std::vector<Column> columns_;
};

// The header line and one line per row, each ended by "\n"; nothing for no rows.
void appendTable(std::string& text, const std::vector<QuantificationRow>& rows);

}  // namespace tessivane
