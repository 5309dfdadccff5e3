// ArrayControllerModel - a table model over the rows an array controller keeps (ArrangedObjects):
// one model row per arranged index, one column per ColumnDescriptor. Every change of the rows is
// bracketed for the views, and the view's selection mirrors the rows' selection, which stays the
// one source of truth.
//
// Cells answer CellKindRole with their kind, which the CellDelegate draws and edits: text, a pop-up
// of choices, a button that calls its column's action with the row, a pull-down whose click opens
// the cell's menu, or a picture button over a check box (the picture from the DecorationRole, the
// box from the CheckStateRole). Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QAbstractTableModel>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtWidgets/QAbstractItemView>

class QHeaderView;

#include "tessivane/ui/rules/ArrangedObjects.h"
#include "tessivane/ui/rules/CellValue.h"

namespace tessivane {

// A sequence cell is text typed as a residue sequence, edited under the shared sequence editor.
enum class CellKind { text, popUp, button, pullDown, pictureWithCheckBox, sequence };

inline constexpr int CellKindRole = Qt::UserRole + 1;
inline constexpr int PopUpChoicesRole = Qt::UserRole + 2;
// Of the horizontal header: the column's identifier (a QString).
inline constexpr int ColumnIdentifierRole = Qt::UserRole + 3;

// An item of a cell's menu: its title and what choosing it does. An item with an alternate modifier
// stands for the item the platform shows while that key is held; here it is a second visible item.
struct CellMenuItem {
  QString title{};
  std::function<void()> action{};
  Qt::KeyboardModifiers alternateModifiers = Qt::NoModifier;
  bool enabled = true;
  // The selector of the action, carried by the menu's item as its property "selector"; empty for
  // items that stand for no selector (a choice among the cell's objects).
  std::string selector{};
};

struct ColumnDescriptor {
  std::string identifier{};
  QString title{};
  // The column's tool tip, asked each time one is shown; empty: none.
  std::function<QString()> toolTip{};
  // The text of the cell at a row (the button's title for button cells).
  std::function<QString(std::size_t row)> value{};
  // The typed value of the cell at a row, as the text form and the filter of a table read it; unset:
  // the text of value, for columns that are text throughout (no cellKind).
  std::function<CellValue(std::size_t row)> objectValue{};
  // Sets a new value chosen in the cell; the column is editable when set.
  std::function<void(std::size_t row, const QString& value)> setValue{};
  // Whether the cell at a row takes edits; unset: every cell of a column with setValue.
  std::function<bool(std::size_t row)> isEditable{};
  // Further roles of the cell at a row (a tool tip, a background, the choices of a pop-up); an
  // invalid answer leaves the role to the column.
  std::function<QVariant(std::size_t row, int role)> roleValue{};
  // The kind of the cell at a row; text when unset.
  std::function<CellKind(std::size_t row)> cellKind{};
  QStringList choices{};  // of pop-up cells
  // The action of button cells (and of the picture of a picture cell), with the row clicked.
  std::function<void(std::size_t row)> action{};
  // What a click on the check box of a picture cell sets, with the row and the box's new state.
  std::function<void(std::size_t row, bool on)> setChecked{};
  int width = 0;  // 0: the view's choice
  // The key a click on the column's header sorts the rows by; empty: the column does not sort.
  std::string sortKey{};
  // The first click on the header sorts descending (largest first) rather than ascending.
  bool sortsDescendingFirst = false;
  // The colour of the cell's text at a row; unset or invalid: the view's.
  std::function<QColor(std::size_t row)> foreground{};
  // The menu of the cell at a row: what a pull-down cell opens, and what a right click on the cell
  // shows; unset or empty: none.
  std::function<std::vector<CellMenuItem>(std::size_t row)> menu{};
};

class ArrayControllerModel final : public QAbstractTableModel {
public:
  // Sorts the rows by a column's sort key, ascending or not (ArrangedObjects::setSortDescriptors).
  using SortHandler = std::function<void(const std::string& sortKey, bool ascending)>;

  // rowCount answers the number of arranged rows.
  explicit ArrayControllerModel(std::function<std::size_t()> rowCount, QObject* parent = nullptr);

  void setColumns(std::vector<ColumnDescriptor> columns);
  const std::vector<ColumnDescriptor>& columns() const { return columns_; }
  // Adds column after the others (the views keep their sections' order and widths); answers its index.
  int appendColumn(ColumnDescriptor column);
  // Removes the column at index (nothing for an index out of range).
  void removeColumn(int column);
  // The menu of the cell at index (empty without one).
  std::vector<CellMenuItem> cellMenu(const QModelIndex& index) const;
  // The index of the column with identifier, or -1.
  int columnIndex(std::string_view identifier) const;

  // The listener to give the ArrangedObjects this model shows.
  std::function<void(const ArrangedObjectsChange& change, bool done)> changeListener();
  // Clicks on the header's sortable sections sort the rows through handler, the first ascending (or
  // descending, for columns that sort descending first) and each further one on the same column the
  // other way; other sections keep the indicator where it was.
  void sortOnHeaderClicks(QHeaderView& header, SortHandler handler);
  void sort(int column, Qt::SortOrder order) override;
  // What drops the filter of the array controller behind the rows, so that every object shows.
  void setFilterClearer(std::function<void()> clearer) { filterClearer_ = std::move(clearer); }
  void clearFilter() const {
    if (filterClearer_) filterClearer_();
  }
  // A test of a row by its index in the present arrangement.
  using RowFilter = std::function<bool(std::size_t arrangedRow)>;
  // What keeps only the rows that pass a test on the array controller behind the rows.
  void setRowFilterer(std::function<void(const RowFilter& test)> filterer) { rowFilterer_ = std::move(filterer); }
  bool canFilterRows() const { return static_cast<bool>(rowFilterer_); }
  void filterRows(const RowFilter& test) const {
    if (rowFilterer_) rowFilterer_(test);
  }
  // The typed value of a cell (see ColumnDescriptor::objectValue); nil for a column without values
  // or whose cells are not all text.
  CellValue objectValue(std::size_t column, std::size_t row) const;
  bool hasObjectValues(std::size_t column) const;
  // Tells the views that every cell of one column changed (its format did); nothing for a column
  // out of range or a model without rows.
  void reloadColumn(int column);
  // Tells the views that every cell changed (what they show is computed anew); nothing for a model
  // without rows or columns.
  void reloadData();
  // Calls the button action of the cell at index, when it is a button cell.
  void performButtonAction(const QModelIndex& index) const;
  // Whether rows may be dragged: a view starts a drag from a row only when its cells say so, and
  // else takes the press and move as a selection.
  void setRowsDragEnabled(bool enabled) { rowsDragEnabled_ = enabled; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Sets a column's title (DisplayRole of the horizontal header).
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

private:
  CellKind kindAt(const QModelIndex& index) const;
  void applyChange(const ArrangedObjectsChange& change, bool done);

  std::function<std::size_t()> rowCount_;
  std::vector<ColumnDescriptor> columns_;
  SortHandler sortHandler_;
  std::function<void()> filterClearer_;
  std::function<void(const RowFilter&)> rowFilterer_;
  bool rowsDragEnabled_ = false;
};

// Shows rows in model: their changes bracketed, their filter cleared and set through the model.
template <class T>
void showArrangedObjects(ArrayControllerModel& model, ArrangedObjects<T>& rows) {
  rows.setListener(model.changeListener());
  model.setFilterClearer([&rows] {
    if (rows.isFiltered()) rows.setFilterPredicate({});
  });
  model.setRowFilterer([&rows](const ArrayControllerModel::RowFilter& test) { rows.setRowFilter(test); });
}

// Keeps selection (a view's) and the selection of rows the same, whichever changes; calls
// selectionDidChange after each change of the rows' selection.
template <class T>
void mirrorSelection(ArrangedObjects<T>& rows, QItemSelectionModel& selection, std::function<void()> selectionDidChange) {
  auto syncing = std::make_shared<bool>(false);
  QObject::connect(&selection, &QItemSelectionModel::selectionChanged, &selection, [&rows, &selection, syncing] {
    if (*syncing) return;
    // A row counts as selected with any of its cells: a column added or removed leaves selected rows
    // selected in part only.
    std::set<std::size_t> indexes;
    for (const QItemSelectionRange& range : selection.selection())
      for (int row = range.top(); row <= range.bottom(); ++row) indexes.insert(static_cast<std::size_t>(row));
    *syncing = true;
    rows.setSelectionIndexes(std::move(indexes));
    *syncing = false;
  });
  rows.setSelectionListener([&rows, &selection, syncing, selectionDidChange = std::move(selectionDidChange)] {
    if (!*syncing) {
      *syncing = true;
      QItemSelection wanted;
      const QAbstractItemModel* model = selection.model();
      for (std::size_t row : rows.selectionIndexes()) {
        const int modelRow = static_cast<int>(row);
        wanted.select(model->index(modelRow, 0), model->index(modelRow, std::max(model->columnCount() - 1, 0)));
      }
      selection.select(wanted, QItemSelectionModel::ClearAndSelect);
      if (auto single = rows.singleSelectionIndex())
        selection.setCurrentIndex(model->index(static_cast<int>(*single), 0), QItemSelectionModel::NoUpdate);
      *syncing = false;
    }
    if (selectionDidChange) selectionDidChange();
  });
}

// Before a view lets go of rows: they no longer call the view's model or selection.
template <class T>
void stopListening(ArrangedObjects<T>& rows) {
  rows.setListener({});
  rows.setSelectionListener({});
}

// The view shows no model any more; the selection model that mirrored its rows goes with it.
inline void releaseMirroredModel(QAbstractItemView& view) {
  QItemSelectionModel* mirroring = view.selectionModel();
  view.setModel(nullptr);
  delete mirroring;
}

}  // namespace tessivane
