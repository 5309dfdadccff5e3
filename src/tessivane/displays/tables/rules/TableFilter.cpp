// TableFilter - the filter sheet's choice applied to the rows.
#include "tessivane/displays/tables/rules/TableFilter.h"

namespace tessivane {

namespace {

// Puts the chosen entry of the filter list into effect on the array controller behind it. The old
// filter is cleared first; then the test from tableFilterTest is joined with the column's rowValue
// into a test of row numbers for filterRows.
void removeFilter(const std::shared_ptr<ArrayControllerHandle>& controller) {
  if (controller != nullptr && controller->clearFilterPredicate) controller->clearFilterPredicate();
}

}  // namespace

void applyTableFilter(const FilterableColumns& list, std::size_t choice, const TableFilterCriteria& criteria,
                      const TextFoldings& foldings) {
  if (choice == 0 || choice > list.columns.size()) {
    removeFilter(list.arrayController);
    return;
  }
  const ColumnDescription& column = list.columns[choice - 1];
  const std::shared_ptr<ArrayControllerHandle>& controller = column.arrayController;
  removeFilter(controller);  // each filter starts from every row
  const bool byKey = !column.objectValueKeyPath.empty();
  std::optional<CellValueTest> test =
      tableFilterTest(column.isNumber, criteria, byKey ? foldings.keyColumns : foldings.computedColumns);
  if (!test || controller == nullptr || !controller->filterRows || !column.rowValue) return;
  // The test and a copy of rowValue are held by the closure itself, so it does not depend on list
  // or criteria living on.
  controller->filterRows([test = std::move(*test), rowValue = column.rowValue](std::size_t row) { return test(rowValue(row)); });
}

}  // namespace tessivane
