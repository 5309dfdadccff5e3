// TableCostumizerWindowController - the column visibility panel.
#include "tessivane/displays/tables/TableCostumizerWindowController.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include "tessivane/displays/tables/RestorableTableView.h"

namespace tessivane {

namespace {

// The restorable table widget is, or lies in.
RestorableTableView* tableOf(QWidget* widget) {
  // The climb begins at the widget itself, so focus in the table, or in an editor within it, leads
  // to the same table.
  for (; widget != nullptr; widget = widget->parentWidget())
    if (auto* table = dynamic_cast<RestorableTableView*>(widget)) return table;
  return nullptr;
}

}  // namespace

TableCostumizerWindowController::TableCostumizerWindowController(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle(QStringLiteral("Column Visibility"));
  // Closing destroys the panel, so it cannot be shown again; the table creates a new one each
  // time.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  list_ = new QWidget(scroll);
  listLayout_ = new QVBoxLayout(list_);
  // The stretch stays the last item of the list and holds the boxes at the top. rebuild() counts
  // on it being there.
  listLayout_->addStretch(1);
  scroll->setWidget(list_);
  layout->addWidget(scroll, 1);
  auto* buttons = new QHBoxLayout();
  hideAll_ = new QPushButton(QStringLiteral("Hide All"), this);
  showAll_ = new QPushButton(QStringLiteral("Show All"), this);
  buttons->addWidget(hideAll_);
  buttons->addWidget(showAll_);
  layout->addLayout(buttons);
  connect(hideAll_, &QPushButton::clicked, this, [this] { hideAllColumns(); });
  connect(showAll_, &QPushButton::clicked, this, [this] { showAllColumns(); });
  // With this panel as context object, the connection ends when the panel is destroyed. A null
  // widget, as when the application loses focus, is passed on and empties the panel.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != nullptr && now->window() == window()) return;  // into the panel itself
    setRepresentedObject(now);
  });
  resize(240, 320);
}

void TableCostumizerWindowController::setRepresentedObject(QWidget* widget) {
  RestorableTableView* table = tableOf(widget);
  if (table != nullptr && !table->autosavesColumns()) table = nullptr;
  // Focus moving within the same table leaves the boxes alone.
  if (table == table_) return;
  table_ = table;
  rebuild();
}

void TableCostumizerWindowController::rebuild() {
  // Removes all but the stretch: with three boxes the count is 4, and the item at index 0 is taken
  // three times.
  while (listLayout_->count() > 1) {
    QLayoutItem* item = listLayout_->takeAt(0);
    // takeAt hands over only the layout item, so the check box has to be deleted separately, and
    // before the item that leads to it.
    delete item->widget();
    delete item;
  }
  const bool shown = table_ != nullptr && table_->model() != nullptr;
  hideAll_->setEnabled(shown);
  showAll_->setEnabled(shown);
  if (!shown) return;
  for (int position = 0; position < table_->columnCountInOrder(); ++position) {
    // Boxes are listed in header order but tied to the logical index, which stays with the column
    // when it is moved.
    const int logical = table_->logicalColumnAt(position);
    auto* box = new QCheckBox(QString::fromStdString(table_->columnTitleAt(position).value_or(std::string())), list_);
    // Set before the signal is connected; otherwise filling the list would itself change and save
    // columns.
    box->setChecked(!table_->isColumnHidden(logical));
    box->setProperty("column", logical);
    connect(box, &QCheckBox::toggled, this, [this, logical](bool checked) { setColumnHidden(logical, !checked); });
    // Inserted just before the stretch, so the boxes keep column order.
    listLayout_->insertWidget(listLayout_->count() - 1, box);
  }
}

void TableCostumizerWindowController::setColumnHidden(int logical, bool hidden) {
  if (table_ == nullptr) return;
  table_->setColumnHidden(logical, hidden);
  table_->saveColumnState();
}

// Works through the boxes, so that they and the table stay in step. Only a box that changes emits
// toggled: with four columns, one of them hidden, three are hidden, each followed by its own save.
void TableCostumizerWindowController::hideAllColumns() {
  for (QCheckBox* box : list_->findChildren<QCheckBox*>()) box->setChecked(false);
}

void TableCostumizerWindowController::showAllColumns() {
  for (QCheckBox* box : list_->findChildren<QCheckBox*>()) box->setChecked(true);
}

// The table is told while the panel still exists. customizeTable() relies on this happening during
// close(): the table's pointer is cleared before the new panel is stored in it.
void TableCostumizerWindowController::closeEvent(QCloseEvent* event) {
  if (table_ != nullptr) table_->columnVisibilityPanelClosed();
  QWidget::closeEvent(event);
}

}  // namespace tessivane
