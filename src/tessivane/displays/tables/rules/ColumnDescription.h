// ColumnDescription - one column of a table described the same way whatever feeds it, so that the
// filter and the text form of the table can read any column: its place, its title, where its rows
// come from and whether its values are numbers or text.
//
// A column is described when its first value that is not nil is a number, text or attributed text
// (read as its plain text). Columns read from an array controller's arranged objects clear the
// controller's filter when described, so they describe every object; columns fed by a data source
// read its rows as they are. Columns whose values are all nil, or whose first value is of another
// kind, are not described.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/ui/rules/CellValue.h"

namespace tessivane {

// The array controller whose arranged objects are a table's rows, as column descriptions reach it.
// Descriptions of one controller share one handle.
struct ArrayControllerHandle {
  std::function<std::size_t()> arrangedCount;
  // Shows every object from now on (a filter set on the controller is dropped).
  std::function<void()> clearFilterPredicate;
  // Keeps only the objects whose row in the present arrangement passes a test; none when the
  // controller cannot filter.
  std::function<void(const std::function<bool(std::size_t row)>& test)> filterRows{};
};

struct ColumnDescription {
  using RowValue = std::function<CellValue(std::size_t row)>;

  std::size_t columnIndex = 0;  // in the table's current column order, hidden columns counted
  std::string tableHeader{};
  std::shared_ptr<ArrayControllerHandle> arrayController{};  // none for data-source columns without one
  // Of columns read from the arranged objects: the key a row's value is read by; empty otherwise.
  std::string objectValueKeyPath{};
  // The value of the column at a row (attributed text as its plain text).
  RowValue rowValue{};
  bool isNumber = false;
};

// What the filter panel is given: a head entry ("No Filter" with the controller found, or the empty
// title alone) and the descriptions in column order, each carrying the controller.
struct FilterableColumns {
  static constexpr std::string_view noFilterTitle = "No Filter";

  std::string headTitle{};
  std::shared_ptr<ArrayControllerHandle> arrayController{};
  std::vector<ColumnDescription> columns{};
};

// A column's title: its header's text, or "Column <index + 1>" when the header has none.
std::string columnTitle(const std::optional<std::string>& headerText, std::size_t columnIndex);

// The description of a column read by key from the arranged objects of controller; none when the
// controller has no objects or the column has no value of a described kind. Clears the controller's
// filter first.
std::optional<ColumnDescription> describeArrangedObjectsColumn(std::size_t columnIndex, std::string title,
                                                               std::shared_ptr<ArrayControllerHandle> controller,
                                                               std::string keyPath, ColumnDescription::RowValue rowValue);

// The description of a column fed by a data source with rowCount rows (the controller's arranged
// objects, when one is given, count instead); none without rows or a value of a described kind.
std::optional<ColumnDescription> describeDataSourceColumn(std::size_t columnIndex, std::string title,
                                                          std::size_t rowCount, ColumnDescription::RowValue rowValue,
                                                          std::shared_ptr<ArrayControllerHandle> controller);

// The list for the filter panel: every description without a controller takes the first one found,
// then all are ordered by column index under the head entry.
FilterableColumns filterableColumns(std::vector<ColumnDescription> descriptions);

}  // namespace tessivane
