// TableFilterController - the filter sheet of a restorable table: a column chooser (its first entry
// "No Filter", or empty for a table whose rows no array controller keeps) and, for the chosen
// column, a text field or two threshold fields (rows above the lower and below the upper bound
// stay). "Filter" ends the sheet with 1 and "Cancel" with 0; the table then calls filterTable, or
// removes the filter. Thresholds that are no finite number are refused: the field is marked, keeps
// its text and the sheet stays open. Fields start empty at each opening. Main thread only.
#pragma once

#include <optional>

#include <QtWidgets/QDialog>

#include "tessivane/displays/tables/rules/ColumnDescription.h"
#include "tessivane/displays/tables/rules/TableFilterTest.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tessivane {

class TableFilterController final : public QDialog {
public:
  static constexpr int resultFilter = 1;
  static constexpr int resultCancel = 0;

  TableFilterController(FilterableColumns columns, QWidget* parent = nullptr);

  const FilterableColumns& filterableColumns() const { return columns_; }
  QComboBox* columnChooser() const { return chooser_; }
  QWidget* textFilter() const { return textGroup_; }
  QWidget* numberFilter() const { return numberGroup_; }

  // Shows the input group of the chosen column and gives its first field the keyboard.
  void columnChosen(int index);
  // Ends the sheet with 1 when the thresholds read as numbers.
  void startFilteringTable();
  void cancelFiltering();
  // The criteria entered; none when a threshold is no finite number.
  std::optional<TableFilterCriteria> criteria() const;
  // Applies the chosen filter to the rows.
  void filterTable() const;
  // Removes the filter of the rows.
  void removeFilter() const;

private:
  FilterableColumns columns_;
  QComboBox* chooser_;
  QWidget* textGroup_;
  QWidget* numberGroup_;
  QLineEdit* text_;
  QLineEdit* lower_;
  QLineEdit* upper_;
};

}  // namespace tessivane
