// TableFilter - applies what the filter sheet asks to the array controller of the chosen entry:
// the head entry ("No Filter") and criteria that ask for nothing remove the filter; otherwise the
// controller keeps the rows whose value in the chosen column passes the test (TableFilterTest).
// Columns read by key fold case and diacritics, computed columns case alone. A controller that
// cannot filter has its filter removed.
#pragma once

#include <cstddef>

#include "tessivane/displays/tables/rules/ColumnDescription.h"
#include "tessivane/displays/tables/rules/TableFilterTest.h"

namespace tessivane {

struct TextFoldings {
  TextFolding keyColumns;       // case and diacritics
  TextFolding computedColumns;  // case alone
};

// choice: 0 for the head entry, k for columns[k - 1]; past the end counts as the head entry.
void applyTableFilter(const FilterableColumns& list, std::size_t choice, const TableFilterCriteria& criteria,
                      const TextFoldings& foldings);

}  // namespace tessivane
