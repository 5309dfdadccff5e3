// ProteinQuantityTable - the protein table of a group pane.
#include "tessivane/displays/groups/ProteinQuantityTable.h"

#include <QtWidgets/QHeaderView>

#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"

namespace tessivane {

// makeTable takes parent, so the view belongs to the widget tree, while the model is owned here
// and exists only between show() and detach().
ProteinQuantityTable::ProteinQuantityTable(QWidget* parent, const QString& name, TablePaneParts::RowWriter writer)
    : table_(TablePaneParts::makeTable(parent, name, std::move(writer))) {}

ProteinQuantityTable::~ProteinQuantityTable() = default;

// The column's text and colour callbacks take arranged row numbers, so rows must stay alive until
// detach() has run; the count below is read through a reference to it.
void ProteinQuantityTable::show(Rows& rows, std::vector<ColumnDescriptor> columns, Sorter sort,
                                std::function<void()> selectionDidChange) {
  model_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
  model_->setColumns(std::move(columns));
  showArrangedObjects(*model_, rows);
  table_->setModel(model_.get());
  // The selection model is made by setModel(), so mirroring can start only after that call; asked
  // earlier, the view would hand out none, or that of the former model.
  mirrorSelection(rows, *table_->selectionModel(), std::move(selectionDidChange));
  model_->sortOnHeaderClicks(*table_->horizontalHeader(), std::move(sort));
}

// A null rows means the rows are gone already, so there is nothing to stop listening to. The view
// gives up the model before reset() destroys it; afterwards the column methods do nothing until
// show() runs again.
void ProteinQuantityTable::detach(Rows* rows) {
  if (rows != nullptr) stopListening(*rows);
  releaseMirroredModel(*table_);
  model_.reset();
}

void ProteinQuantityTable::addQuantityColumn(const std::string& identifier, const QString& title,
                                             const ProteinQuantityColumn& made, std::function<QString(std::size_t row)> text,
                                             std::function<QColor(std::size_t row)> colour, int position) {
  // One column per identifier: removal and redrawing find a column by its identifier alone, so a
  // second one could not be reached.
  if (model_ == nullptr || model_->columnIndex(identifier) >= 0) return;
  ColumnDescriptor column{.identifier = identifier,
                          .title = title,
                          .toolTip = [title] { return title; },
                          .value = std::move(text),
                          .sortKey = made.sortKey,
                          .sortsDescendingFirst = made.sortsDescendingFirst,
                          .foreground = std::move(colour)};
  // Numbers are set flush right; for other roles the invalid QVariant supplies nothing.
  column.roleValue = [](std::size_t /*row*/, int role) -> QVariant {
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  };
  insertColumn(std::move(column), position);
}

void ProteinQuantityTable::insertColumn(ColumnDescriptor column, int position) {
  if (model_ != nullptr) TablePaneParts::insertColumn(*table_, *model_, std::move(column), position);
}

void ProteinQuantityTable::removeColumn(const std::string& identifier) {
  if (model_ != nullptr) model_->removeColumn(model_->columnIndex(identifier));
}

void ProteinQuantityTable::removeColumnsOfChromatogram(const std::string& chromatogramURI) {
  if (model_ == nullptr) return;
  // The identifiers are gathered before anything is removed, so the loop never walks a column list
  // that is shrinking. Removing by identifier also stays right when the remaining columns move to
  // lower indexes.
  std::vector<std::string> gone;
  for (const ColumnDescriptor& column : model_->columns())
    if (isColumnOfChromatogram(column.identifier, chromatogramURI)) gone.push_back(column.identifier);
  for (const std::string& identifier : gone) removeColumn(identifier);
}

// The table's own autosave name wins over the fallback. Widening comes last because it has to work
// on the widths resizeTable() leaves behind.
void ProteinQuantityTable::layOutColumns(std::string_view fallbackAutosave) {
  const std::string autosave = table_->autosaveName().empty() ? std::string(fallbackAutosave) : table_->autosaveName();
  table_->setColumnAutosave(&UserDefaults::standard(), autosave);
  table_->resizeTable();
  widenQuantityColumns();
}

void ProteinQuantityTable::widenQuantityColumns() {
  if (model_ != nullptr) TablePaneParts::widenQuantityColumns(*table_, *model_);
}

std::vector<int> ProteinQuantityTable::quantityColumnIndexes() const {
  return model_ != nullptr ? TablePaneParts::quantityColumnIndexes(*model_) : std::vector<int>{};
}

void ProteinQuantityTable::reloadQuantityColumns() {
  if (model_ == nullptr) return;
  for (int column : quantityColumnIndexes()) model_->reloadColumn(column);
}

void ProteinQuantityTable::reloadData() {
  if (model_ != nullptr) model_->reloadData();
}

bool ProteinQuantityTable::redrawCell(const std::string& identifier, std::optional<std::size_t> row) {
  if (model_ == nullptr || !row) return false;
  const int column = model_->columnIndex(identifier);
  if (column < 0) return false;
  // update() only schedules a repaint of this rectangle, so several calls can end in one paint.
  // The answer is true even when the cell is scrolled out of view.
  table_->viewport()->update(table_->visualRect(model_->index(static_cast<int>(*row), column)));
  return true;
}

}  // namespace tessivane
