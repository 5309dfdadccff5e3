/*
 * Builds the vertical split of a group pane and keeps the pane control in place over the protein
 * table. The constructor stacks the tables and connects divider and scroll bar moves to
 * placePaneControl(). Events of the protein table's viewport arrive through the pane's event
 * filter, which asks filterEvent(); from there a paint or click goes to the pane's manager, a
 * resize to placePaneControl() and a context menu request to the menu. That menu appears only once
 * makeMenu() has run.
 */
#include "tessivane/displays/groups/ProteinTableSplit.h"

#include <algorithm>

#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>

#include "tessivane/displays/search/PeptideTable_Display.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

// Where the pane control sits in the protein table's visible rows.
constexpr int proteinTableControlInset = 2;
constexpr int proteinTableControlOffset = 22;

}  // namespace

// The initialisers depend on the declaration order of the members: split_ must exist before
// tablesAbove fills it and before proteins_ makes its table in it.
ProteinTableSplit::ProteinTableSplit(PeptideTable_Display& pane, const QString& tableName,
                                     TablePaneParts::RowWriter writer, const TablesAbove& tablesAbove)
    : pane_(pane),
      split_(new QSplitter(Qt::Vertical, &pane)),
      tablesAbove_(tablesAbove ? tablesAbove(*split_) : std::vector<QWidget*>{}),
      proteins_(split_, tableName, std::move(writer)) {
  split_->setObjectName(QStringLiteral("splitView"));
  split_->setChildrenCollapsible(false);
  // addWidget() moves a widget that is already in the splitter to the end, so the order of these
  // calls fixes the order from top to bottom.
  for (QWidget* table : tablesAbove_) split_->addWidget(table);
  RestorableTableView* table = proteins_.view();
  table->viewport()->installEventFilter(&pane);
  table->setContextMenuPolicy(Qt::DefaultContextMenu);
  split_->addWidget(table);
  split_->addWidget(pane.peptideTable());
  // clampDivider() gets no context object, so follow checks for itself whether the split still
  // lives. connections_ is declared last and therefore destroyed first, which clears this pointer
  // before the other members go.
  QPointer<QObject> alive(&connections_);
  const auto follow = [this, alive] {
    if (alive != nullptr) placePaneControl();
  };
  TablePaneParts::clampDivider(*split_, follow);
  QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, &connections_, follow);
  QObject::connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, &connections_, follow);
}

void ProteinTableSplit::layOut(int titleHeight) {
  if (QWidget* title = pane_.findChild<QWidget*>(QStringLiteral("title"), Qt::FindDirectChildrenOnly))
    title->setGeometry(0, 0, pane_.width(), titleHeight);
  // With a pane 300 high and a title of 24, the split starts at 24 and is 276 high; a pane lower
  // than its title gives height 0, not a negative one.
  split_->setGeometry(0, titleHeight, pane_.width(), std::max(pane_.height() - titleHeight, 0));
}

void ProteinTableSplit::placePaneControl() {
  DrawContainer* controls = pane_.paneControls().view();
  RestorableTableView* table = proteins_.view();
  if (controls == nullptr || table == nullptr) return;
  // x is measured from the viewport, which leaves a vertical scroll bar uncovered, but y from the
  // table's own top edge. A viewport 400 wide at x 0 and a control 60 wide give x = 400 - 2 - 60 =
  // 338; a table at y 30 gives y = 30 + 2 + 22 = 54.
  const QPoint origin = table->viewport()->mapTo(&pane_, QPoint(0, 0));
  const int x = origin.x() + table->viewport()->width() - proteinTableControlInset - controls->width();
  const int y = table->mapTo(&pane_, QPoint(0, 0)).y() + proteinTableControlInset + proteinTableControlOffset;
  controls->move(std::max(x, 0), y);
  controls->raise();
}

void ProteinTableSplit::setBackgroundColor(const QColor& color) {
  if (RestorableTableView* table = proteins_.view()) colourTable(*table, color);
}

void ProteinTableSplit::makeMenu(std::span<const MenuCommand> own, std::span<const MenuCommand> paneCommands) {
  // The pane is the menu's parent and would keep the old menu until its own end, so that one is
  // deleted first; on the first call the pointer is null and nothing happens.
  delete menu_;
  menu_ = new QMenu(&pane_);
  menu_->setFont(QApplication::font("QMenu"));
  pane_.paneCommandItems().add(*menu_, own);
  menu_->addSeparator();
  pane_.paneCommandItems().add(*menu_, paneCommands);
  // The qualified name calls DisplayPane's own version, passing over an override in a derived
  // pane.
  pane_.DisplayPane::addToContextMenu(menu_);
}

// False lets the event go on to the table, true ends it here. The filter runs before the table
// handles the event, so beginRedraw() comes before any cell is painted.
std::optional<bool> ProteinTableSplit::filterEvent(QObject* watched, QEvent* event) {
  RestorableTableView* table = proteins_.view();
  if (table == nullptr || watched != table->viewport()) return std::nullopt;
  PeptideTable_DisplayManager* manager = pane_.peptideTableManager();
  switch (event->type()) {
    case QEvent::Paint:
      if (manager != nullptr) manager->beginRedraw();
      return false;
    case QEvent::MouseButtonPress:
      if (manager != nullptr) manager->mouseClickedInTable();
      return false;
    case QEvent::Resize:
      placePaneControl();
      return false;
    case QEvent::ContextMenu:
      if (menu_ == nullptr) return false;
      menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    default:
      return false;
  }
}

}  // namespace tessivane
