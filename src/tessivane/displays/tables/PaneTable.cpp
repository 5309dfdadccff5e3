// PaneTable - the table of a pane that shows its manager's rows.
#include "tessivane/displays/tables/PaneTable.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtWidgets/QHeaderView>
#include <set>
#include <utility>

#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {
namespace {

// Table whose drag data comes from the writer and not from the model's own mimeData.
class DraggingTableView final : public RestorableTableView {
public:
  DraggingTableView(QWidget* parent, PaneTable::RowWriter writer)
      : RestorableTableView(parent), writer_(std::move(writer)) {
    // Without a writer the drag settings of the base class stay untouched, and startDrag returns
    // at once.
    if (writer_) {
      setDragEnabled(true);
      setDragDropMode(QAbstractItemView::DragOnly);
    }
  }

protected:
  void startDrag(Qt::DropActions /*supportedActions*/) override {
    if (!writer_) return;
    // The selection lists rows in the order they were selected; the set hands them to the writer
    // ascending and without duplicates.
    std::set<std::size_t> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
      rows.insert(static_cast<std::size_t>(index.row()));
    std::unique_ptr<QMimeData> data = writer_(std::vector<std::size_t>(rows.begin(), rows.end()));
    if (data == nullptr) return;  // no rows: no drag
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, hence the release.
    drag->setMimeData(data.release());
    // Runs until the drop or its cancellation; a link is the action proposed by default.
    drag->exec(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::LinkAction);
  }

private:
  PaneTable::RowWriter writer_;
};

}  // namespace

RestorableTableView* PaneTable::makeView(QWidget* parent, const QString& name, RowWriter writer) {
  auto* table = new DraggingTableView(parent, std::move(writer));
  table->setObjectName(name);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->verticalHeader()->hide();
  return table;
}

PaneTable::PaneTable(QWidget* parent, const QString& name, RowWriter writer)
    : view_(makeView(parent, name, std::move(writer))) {}

RestorableTableView& PaneTable::view() const {
  return *view_;
}

// setModel gives the view a new selection model, so show has to call this before it fetches
// selectionModelOfView for mirroring.
void PaneTable::setModelOfView() {
  view_->setModel(model_.get());
}

QItemSelectionModel& PaneTable::selectionModelOfView() const {
  return *view_->selectionModel();
}

void PaneTable::release() {
  // The exchange empties stopListening_ before the call, so a second release, such as the one from
  // the destructor, does not touch the rows again.
  if (stopListening_) std::exchange(stopListening_, {})();
  // view_ is null once the parent widget has deleted the table.
  if (view_ != nullptr) releaseMirroredModel(*view_);
  model_.reset();
}

void PaneTable::reload() {
  if (model_ != nullptr) model_->reloadData();
}

// Gives an empty list when the table is gone or has no selection model yet.
std::vector<std::size_t> PaneTable::selectedRows() const {
  std::set<std::size_t> rows;
  if (view_ != nullptr && view_->selectionModel() != nullptr)
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
      rows.insert(static_cast<std::size_t>(index.row()));
  return {rows.begin(), rows.end()};
}

}  // namespace tessivane
