// ProteinQuantityTable - the protein table of a group pane: a table over the manager's protein
// rows, counting the arranged rows (never a stored count, so a filter or a pending recount cannot
// make it ask past the end), sorted through the manager on header clicks, with its selection kept
// in step with the rows. Each quantity column the peptide table gets is followed here by the
// protein column made from it (same identifier); the columns of a chromatogram leave together.
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QString>
#include <QtGui/QColor>

#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/groups/rules/ProteinTableRules.h"

namespace tessivane {

class ProteinQuantityTable {
public:
  using Rows = TablePaneParts::Rows;
  using Sorter = std::function<void(const std::string& key, bool ascending)>;

  // The table is made in parent under name; its selected rows drag as writer makes them.
  ProteinQuantityTable(QWidget* parent, const QString& name, TablePaneParts::RowWriter writer);
  ~ProteinQuantityTable();
  ProteinQuantityTable(const ProteinQuantityTable&) = delete;
  ProteinQuantityTable& operator=(const ProteinQuantityTable&) = delete;

  RestorableTableView* view() const { return table_; }
  // Null until rows are shown, and again once they are let go.
  ArrayControllerModel* model() const { return model_.get(); }

  // Shows rows under columns; selectionDidChange runs after each change of the rows' selection.
  void show(Rows& rows, std::vector<ColumnDescriptor> columns, Sorter sort, std::function<void()> selectionDidChange);
  // The table lets go of rows (of the rows it showed, when they still exist).
  void detach(Rows* rows);

  // The protein column made from the peptide quantity column identifier, at position; nothing when
  // no rows are shown or the table has the column already.
  void addQuantityColumn(const std::string& identifier, const QString& title, const ProteinQuantityColumn& made,
                         std::function<QString(std::size_t row)> text, std::function<QColor(std::size_t row)> colour,
                         int position);
  void insertColumn(ColumnDescriptor column, int position);
  void removeColumn(const std::string& identifier);
  void removeColumnsOfChromatogram(const std::string& chromatogramURI);
  // The column widths kept under the table's autosave name (fallbackAutosave when it has none),
  // sized to their contents, and the quantity columns wide enough for their numbers.
  void layOutColumns(std::string_view fallbackAutosave);
  void widenQuantityColumns();
  std::vector<int> quantityColumnIndexes() const;
  void reloadQuantityColumns();
  void reloadData();
  // Redraws the cell of the column identifier at row; false (nothing redrawn) without that cell.
  bool redrawCell(const std::string& identifier, std::optional<std::size_t> row);

private:
  RestorableTableView* table_ = nullptr;
  std::unique_ptr<ArrayControllerModel> model_;
};

}  // namespace tessivane
