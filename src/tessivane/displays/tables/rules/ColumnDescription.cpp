// ColumnDescription - the uniform description of a table column.
#include "tessivane/displays/tables/rules/ColumnDescription.h"

#include <algorithm>

namespace tessivane {

namespace {

// The kind of the first value that is not nil among rowCount rows; nil when there is none.
CellValue::Kind firstValueKind(std::size_t rowCount, const ColumnDescription::RowValue& rowValue) {
  // Reading stops at the first value that is not nil: for nil, nil, 3.5 three rows are read and
  // the answer is number. Later values are not looked at, so a column may still hold other kinds
  // further down.
  for (std::size_t row = 0; row < rowCount; ++row) {
    const CellValue value = rowValue(row);
    if (!value.isNil()) return value.kind;
  }
  return CellValue::Kind::nil;
}

// Nil is not among these kinds, so this one check turns away columns without values as well as
// columns of other kinds.
bool isDescribedKind(CellValue::Kind kind) {
  return kind == CellValue::Kind::number || kind == CellValue::Kind::text || kind == CellValue::Kind::attributedText;
}

// The sort is stable, so descriptions with the same index stay in the order they were given.
void orderByColumnIndex(std::vector<ColumnDescription>& descriptions) {
  std::stable_sort(descriptions.begin(), descriptions.end(),
                   [](const ColumnDescription& a, const ColumnDescription& b) { return a.columnIndex < b.columnIndex; });
}

}  // namespace

std::string columnTitle(const std::optional<std::string>& headerText, std::size_t columnIndex) {
  // A header that is present but empty is kept as an empty title; only a missing one gets a
  // number, counted from 1, so index 0 gives "Column 1".
  if (headerText) return *headerText;
  return "Column " + std::to_string(columnIndex + 1);
}

std::optional<ColumnDescription> describeArrangedObjectsColumn(std::size_t columnIndex, std::string title,
                                                               std::shared_ptr<ArrayControllerHandle> controller,
                                                               std::string keyPath, ColumnDescription::RowValue rowValue) {
  // Checked before the filter is touched, so a call without a controller or a way to read values
  // changes nothing.
  if (controller == nullptr || !rowValue) return std::nullopt;
  // Has to precede the count and the reading of values, which both see the present arrangement:
  // with 3 of 100 objects showing, only those 3 would be examined. The filter stays cleared even
  // when no description comes out.
  if (controller->clearFilterPredicate) controller->clearFilterPredicate();
  const std::size_t rowCount = controller->arrangedCount ? controller->arrangedCount() : 0;
  if (rowCount == 0) return std::nullopt;
  const CellValue::Kind kind = firstValueKind(rowCount, rowValue);
  if (!isDescribedKind(kind)) return std::nullopt;
  // The controller and rowValue are moved from here on, so counting rows and finding the kind must
  // be finished before.
  return ColumnDescription{.columnIndex = columnIndex,
                           .tableHeader = std::move(title),
                           .arrayController = std::move(controller),
                           .objectValueKeyPath = std::move(keyPath),
                           .rowValue = std::move(rowValue),
                           .isNumber = kind == CellValue::Kind::number};
}

std::optional<ColumnDescription> describeDataSourceColumn(std::size_t columnIndex, std::string title,
                                                          std::size_t rowCount, ColumnDescription::RowValue rowValue,
                                                          std::shared_ptr<ArrayControllerHandle> controller) {
  if (!rowValue) return std::nullopt;
  // The controller's count replaces the one passed in, so rowValue must accept every row below it:
  // with 10 passed and 4 arranged, at most rows 0 to 3 are read here.
  if (controller != nullptr && controller->arrangedCount) rowCount = controller->arrangedCount();
  if (rowCount < 1) return std::nullopt;
  const CellValue::Kind kind = firstValueKind(rowCount, rowValue);
  if (!isDescribedKind(kind)) return std::nullopt;
  // The empty key path also marks the column as computed for applyTableFilter, which then picks
  // the folding that keeps diacritics.
  return ColumnDescription{.columnIndex = columnIndex,
                           .tableHeader = std::move(title),
                           .arrayController = std::move(controller),
                           .objectValueKeyPath = {},
                           .rowValue = std::move(rowValue),
                           .isNumber = kind == CellValue::Kind::number};
}

FilterableColumns filterableColumns(std::vector<ColumnDescription> descriptions) {
  FilterableColumns list;
  // The search runs in the order given, before the sorting below, so the controller found need not
  // belong to the leftmost column. Without any controller the head title stays empty and so do the
  // handles.
  auto withController = std::find_if(descriptions.begin(), descriptions.end(),
                                     [](const ColumnDescription& description) { return description.arrayController != nullptr; });
  if (withController != descriptions.end()) {
    list.arrayController = withController->arrayController;
    for (ColumnDescription& description : descriptions)
      if (description.arrayController == nullptr) description.arrayController = list.arrayController;
    list.headTitle = std::string(FilterableColumns::noFilterTitle);
  }
  orderByColumnIndex(descriptions);
  list.columns = std::move(descriptions);
  return list;
}

}  // namespace tessivane
