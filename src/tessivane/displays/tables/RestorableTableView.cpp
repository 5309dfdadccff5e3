// RestorableTableView: columns in their order, the restorable header titles, the context menu
// section and the actions.
#include "tessivane/displays/tables/RestorableTableView.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/tables/TableFilterController.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

namespace {

constexpr const char* tableSelectorProperty = sentActionProperty;

struct SectionItem {
  std::string_view title;
  std::string_view selector;
};

constexpr SectionItem sectionItems[] = {
    {RestorableTableView::resizeTableTitle, RestorableTableView::resizeTableSelector},
    {"Column Visibility...", RestorableTableView::customizeTableSelector},
    {"Filter Table...", RestorableTableView::filterTableSelector},
    {"Save Table As Text...", RestorableTableView::saveAsTextSelector},
    {RestorableTableView::sortObjectTableColumnsTitle, RestorableTableView::sortObjectTableColumnsSelector},
};

QString qString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QAction* itemTitled(const QMenu& menu, std::string_view title) {
  const QString wanted = qString(title);
  for (QAction* action : menu.actions())
    if (!action->isSeparator() && action->text() == wanted) return action;
  return nullptr;
}

}  // namespace

RestorableTableView::RestorableTableView(QWidget* parent) : QTableView(parent) {}

RestorableTableView::~RestorableTableView() {
  // A pane's menu outlives its tables: its section must not act on a table that is gone.
  if (aimedMenu_ != nullptr)
    for (QAction* action : aimedMenu_->actions())
      if (action->data().value<QObject*>() == this) action->setData(QVariant());
}

// ---- Columns

int RestorableTableView::columnCountInOrder() const { return model() != nullptr ? model()->columnCount() : 0; }

int RestorableTableView::logicalColumnAt(int position) const { return horizontalHeader()->logicalIndex(position); }

std::string RestorableTableView::columnIdentifierAt(int position) const {
  if (model() == nullptr) return {};
  return model()->headerData(logicalColumnAt(position), Qt::Horizontal, ColumnIdentifierRole).toString().toStdString();
}

std::optional<std::string> RestorableTableView::columnTitleAt(int position) const {
  if (model() == nullptr) return std::nullopt;
  const QString title = model()->headerData(logicalColumnAt(position), Qt::Horizontal, Qt::DisplayRole).toString();
  if (title.isNull()) return std::nullopt;
  return title.toStdString();
}

// ---- Restorable state

Value::Dictionary RestorableTableView::encodeRestorableState() const {
  Value::Dictionary titles;
  for (int position = 0; position < columnCountInOrder(); ++position) {
    std::string identifier = columnIdentifierAt(position);
    std::optional<std::string> title = columnTitleAt(position);
    if (!identifier.empty() && title && !title->empty()) titles[std::move(identifier)] = Value(std::move(*title));
  }
  return Value::Dictionary{{std::string(tableHeadersKey), Value(std::move(titles))}};
}

void RestorableTableView::restoreState(const Value::Dictionary& state) {
  const auto entry = state.find(tableHeadersKey);
  if (entry == state.end() || entry->second.dictionaryValue() == nullptr || model() == nullptr) return;
  for (const auto& [identifier, title] : *entry->second.dictionaryValue()) {
    const std::string* text = title.stringValue();
    if (text == nullptr || text->empty()) continue;
    for (int position = 0; position < columnCountInOrder(); ++position) {
      if (columnIdentifierAt(position) != identifier) continue;
      model()->setHeaderData(logicalColumnAt(position), Qt::Horizontal, QString::fromStdString(*text), Qt::DisplayRole);
      break;
    }
  }
}

void RestorableTableView::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  // Tables made after their window was restored take their titles when first shown.
  if (!restoredFromWindow_) restoredFromWindow_ = restoreFromWindowState(*this, *this) || columnCountInOrder() > 0;
}

// ---- Context menu

DisplayPane* RestorableTableView::containingDisplayPane() const {
  for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget())
    if (auto* pane = dynamic_cast<DisplayPane*>(widget)) return pane->tessivaneViewerDisplayPane();
  return nullptr;
}

QMenu* RestorableTableView::menuForEvent() {
  QMenu* menu = nullptr;
  if (DisplayPane* pane = containingDisplayPane()) {
    menu = pane->contextMenu();
    if (menu == nullptr) {
      pane->generateContextMenu();
      menu = pane->contextMenu();
    }
  }
  if (menu == nullptr) {
    if (ownMenu_ == nullptr) {
      ownMenu_ = new QMenu(this);
      ownMenu_->setFont(QApplication::font("QMenu"));
    }
    menu = ownMenu_;
  }
  if (itemTitled(*menu, resizeTableTitle) == nullptr) addTableSection(*menu);
  aimTableSection(*menu);
  return menu;
}

void RestorableTableView::addTableSection(QMenu& menu) {
  if (!menu.actions().isEmpty()) menu.addSeparator();
  for (const SectionItem& item : sectionItems) {
    QAction* action = menu.addAction(qString(item.title));
    action->setProperty(tableSelectorProperty, QByteArray(item.selector.data(), static_cast<qsizetype>(item.selector.size())));
    QObject::connect(action, &QAction::triggered, action, [action, selector = item.selector] {
      if (auto* table = dynamic_cast<RestorableTableView*>(action->data().value<QObject*>())) table->performAction(selector, action);
    });
    // Enabled as the table the menu opens over validates it.
    QObject::connect(&menu, &QMenu::aboutToShow, action, [action, selector = item.selector] {
      auto* table = dynamic_cast<RestorableTableView*>(action->data().value<QObject*>());
      action->setEnabled(table != nullptr && table->validateMenuItem(selector));
    });
  }
}

void RestorableTableView::aimTableSection(QMenu& menu) {
  for (const SectionItem& item : sectionItems)
    if (QAction* action = itemTitled(menu, item.title)) action->setData(QVariant::fromValue(static_cast<QObject*>(this)));
  aimedMenu_ = &menu;
}

void RestorableTableView::contextMenuEvent(QContextMenuEvent* event) {
  if (QMenu* menu = menuForEvent()) menu->popup(event->globalPos());
  event->accept();
}

// ---- Actions

void RestorableTableView::scrollRowToVisible(std::size_t row) {
  if (model() == nullptr || row >= static_cast<std::size_t>(model()->rowCount())) return;
  scrollTo(model()->index(static_cast<int>(row), 0));
}

void RestorableTableView::resizeTable() {
  for (int column = 0; column < columnCountInOrder(); ++column)
    if (!isColumnHidden(column)) resizeColumnToContents(column);
}

void RestorableTableView::fitColumnsToTitles() {
  QHeaderView* header = horizontalHeader();
  for (int column = 0; column < header->count(); ++column)
    if (header->sectionSize(column) < header->sectionSizeHint(column)) header->resizeSection(column, header->sectionSizeHint(column));
}



TableFilterController* RestorableTableView::tableFilterController() const { return tableFilterController_; }

void RestorableTableView::filterTable() {
  if (columnCountInOrder() == 0) return;
  FilterableColumns columns = filterableColumns(columnDescriptions());
  if (filterPanelPresenter_) {
    filterPanelPresenter_(*this, std::move(columns));
    return;
  }
  auto* sheet = new TableFilterController(std::move(columns), window());
  tableFilterController_ = sheet;
  QPointer<TableFilterController> shown(sheet);
  QPointer<RestorableTableView> self(this);
  SheetQueue::forWindow(window()).enqueue(sheet, [shown, self](int resultCode) {
    if (shown != nullptr) {
      if (resultCode == TableFilterController::resultFilter) shown->filterTable();
      else shown->removeFilter();
    }
    if (self != nullptr) self->tableFilterController_ = nullptr;
  });
}

std::string RestorableTableView::underlyingObjectDescription() const {
  DisplayPane* pane = containingDisplayPane();
  DisplayPane_DisplayManager* manager = pane != nullptr ? pane->displayManager() : nullptr;
  if (manager == nullptr) return {};
  const std::string kind = manager->kindOfObject();
  const std::string name = manager->objectName();
  if (kind.empty()) return name;
  return name.empty() ? kind : kind + "-" + name;
}

bool RestorableTableView::validateMenuItem(std::string_view selector) const {
  if (selector == sortObjectTableColumnsSelector) return hasObjectTableColumn();
  return true;
}

bool RestorableTableView::respondsToAction(std::string_view selector) const {
  for (const SectionItem& item : sectionItems)
    if (item.selector == selector) return true;
  return selector == sortObjectTableColumnsSelector;
}

void RestorableTableView::performAction(std::string_view selector, QObject*) {
  if (selector == resizeTableSelector) resizeTable();
  else if (selector == customizeTableSelector) customizeTable();
  else if (selector == filterTableSelector) filterTable();
  else if (selector == saveAsTextSelector) saveAsText();
  else if (selector == sortObjectTableColumnsSelector) sortObjectTableColumns();
}

}  // namespace tessivane
