// RestorableTableView: columns in their order, the restorable header titles, the context menu
// section and the actions; the column state kept in the user defaults and the column visibility
// panel; object table columns; the column descriptions, the text form and saving it.
#include "tessivane/displays/tables/RestorableTableView.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include "platform/core/Log.h"
#include "platform/io/AtomicFile.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/tables/ObjectTableColumnLookup.h"
#include "tessivane/displays/tables/TableCostumizerWindowController.h"
#include "tessivane/displays/tables/TableFilterController.h"
#include "tessivane/displays/tables/rules/ObjectTableColumnOrder.h"
#include "tessivane/displays/tables/rules/TableText.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/ColumnStateStore.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/ui/TableDataSource.h"

namespace tessivane {

namespace {

constexpr const char* tableSelectorProperty = sentActionProperty;

// The views are captured by the menu's closures, so they must refer to text that lives as long as
// the program, as the literals here do.
struct SectionItem {
  std::string_view title;
  std::string_view selector;
};

// The order here is the order in the menu. The titles also serve as keys: menuForEvent and
// aimTableSection find the items again by their text, so a title must not occur elsewhere in a
// pane's menu.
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

// Clears just the items that still point at this table; those another table has aimed at itself
// since then keep their target.
RestorableTableView::~RestorableTableView() {
  // A pane's menu outlives its tables: its section must not act on a table that is gone.
  if (aimedMenu_ != nullptr)
    for (QAction* action : aimedMenu_->actions())
      if (action->data().value<QObject*>() == this) action->setData(QVariant());
}

// ---- Columns

int RestorableTableView::columnCountInOrder() const { return model() != nullptr ? model()->columnCount() : 0; }

// A position is a column's place as shown, a logical index its place in the model. If the user
// drags the model's third column to the front, position 0 gives logical index 2. Model calls need
// the logical index, while moveSection takes positions.
int RestorableTableView::logicalColumnAt(int position) const { return horizontalHeader()->logicalIndex(position); }

std::string RestorableTableView::columnIdentifierAt(int position) const {
  if (model() == nullptr) return {};
  return model()->headerData(logicalColumnAt(position), Qt::Horizontal, ColumnIdentifierRole).toString().toStdString();
}

std::optional<std::string> RestorableTableView::columnTitleAt(int position) const {
  if (model() == nullptr) return std::nullopt;
  const QString title = model()->headerData(logicalColumnAt(position), Qt::Horizontal, Qt::DisplayRole).toString();
  // A null string means the model has no title for the column, which is kept apart from an empty
  // title.
  if (title.isNull()) return std::nullopt;
  return title.toStdString();
}

// ---- Restorable state

Value::Dictionary RestorableTableView::encodeRestorableState() const {
  Value::Dictionary titles;
  for (int position = 0; position < columnCountInOrder(); ++position) {
    std::string identifier = columnIdentifierAt(position);
    std::optional<std::string> title = columnTitleAt(position);
    // Titles are stored by identifier, so they find their columns again whatever the order.
    // Columns without an identifier or with an empty title are left out.
    if (!identifier.empty() && title && !title->empty()) titles[std::move(identifier)] = Value(std::move(*title));
  }
  return Value::Dictionary{{std::string(tableHeadersKey), Value(std::move(titles))}};
}

// Restores titles and nothing else; order and widths go through ColumnStateStore. Entries that are
// no text, are empty or name a column the model lacks are skipped, and without a model the call
// does nothing.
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
  // The nearest pane above the table decides, but what is returned is the pane it names through
  // tessivaneViewerDisplayPane, which may be another one.
  for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget())
    if (auto* pane = dynamic_cast<DisplayPane*>(widget)) return pane->tessivaneViewerDisplayPane();
  return nullptr;
}

// Prefers the pane's menu, asking the pane to generate it if there is none yet, and falls back to
// a menu owned by the table. Since tables can share a pane's menu, the section is added once but
// aimed anew at each opening.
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
  // The first item's title stands for the whole section: if it is found, nothing is added, which
  // prevents a second set of items.
  if (itemTitled(*menu, resizeTableTitle) == nullptr) addTableSection(*menu);
  aimTableSection(*menu);
  return menu;
}

void RestorableTableView::addTableSection(QMenu& menu) {
  if (!menu.actions().isEmpty()) menu.addSeparator();
  for (const SectionItem& item : sectionItems) {
    QAction* action = menu.addAction(qString(item.title));
    action->setProperty(tableSelectorProperty, QByteArray(item.selector.data(), static_cast<qsizetype>(item.selector.size())));
    // The closure captures the action and not the table. The target is read from the action's data
    // when it is triggered, so one item serves whichever table was aimed at last. A cleared target
    // makes the cast give null, and nothing happens.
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

// Has to run before the menu opens, because the aboutToShow handlers read the target to enable or
// disable the items.
void RestorableTableView::aimTableSection(QMenu& menu) {
  for (const SectionItem& item : sectionItems)
    if (QAction* action = itemTitled(menu, item.title)) action->setData(QVariant::fromValue(static_cast<QObject*>(this)));
  // Remembered so that the destructor can find the items and clear their target.
  aimedMenu_ = &menu;
}

void RestorableTableView::contextMenuEvent(QContextMenuEvent* event) {
  // popup returns at once, so the chosen action runs later, from the event loop.
  if (QMenu* menu = menuForEvent()) menu->popup(event->globalPos());
  event->accept();
}

// ---- Actions

void RestorableTableView::scrollRowToVisible(std::size_t row) {
  // The row is compared with the count before it is narrowed to int, so a row that is filtered
  // away or too large is ignored.
  if (model() == nullptr || row >= static_cast<std::size_t>(model()->rowCount())) return;
  scrollTo(model()->index(static_cast<int>(row), 0));
}

void RestorableTableView::resizeTable() {
  // The number is used as a logical index here. The loop covers the same columns in either
  // numbering, so their order does not matter.
  for (int column = 0; column < columnCountInOrder(); ++column)
    if (!isColumnHidden(column)) resizeColumnToContents(column);
}

void RestorableTableView::fitColumnsToTitles() {
  QHeaderView* header = horizontalHeader();
  // Widens columns that are too narrow for their title and leaves wider ones as they are: with a
  // hint of 80, a section of 50 grows to 80 and one of 120 stays.
  for (int column = 0; column < header->count(); ++column)
    if (header->sectionSize(column) < header->sectionSizeHint(column)) header->resizeSection(column, header->sectionSizeHint(column));
}



TableFilterController* RestorableTableView::tableFilterController() const { return tableFilterController_; }

void RestorableTableView::filterTable() {
  if (columnCountInOrder() == 0) return;
  FilterableColumns columns = filterableColumns(columnDescriptions());
  // A presenter, when set, replaces the sheet entirely, and tableFilterController_ is not touched.
  if (filterPanelPresenter_) {
    filterPanelPresenter_(*this, std::move(columns));
    return;
  }
  auto* sheet = new TableFilterController(std::move(columns), window());
  tableFilterController_ = sheet;
  // The sheet ends after this method has returned, and by then the sheet or the table may be gone.
  // Each is therefore held by a QPointer and checked separately.
  QPointer<TableFilterController> shown(sheet);
  QPointer<RestorableTableView> self(this);
  SheetQueue::forWindow(window()).enqueue(sheet, [shown, self](int resultCode) {
    if (shown != nullptr) {
      // Any result other than resultFilter takes the filter away, so cancelling does not keep an
      // earlier one.
      if (resultCode == TableFilterController::resultFilter) shown->filterTable();
      else shown->removeFilter();
    }
    if (self != nullptr) self->tableFilterController_ = nullptr;
  });
}

// Kind "Spectrum" and name "A" give "Spectrum-A"; if one of them is empty the other stands alone,
// without the hyphen. The result is empty outside a pane or when the pane has no manager, and
// saveAsText then proposes no file name.
std::string RestorableTableView::underlyingObjectDescription() const {
  DisplayPane* pane = containingDisplayPane();
  DisplayPane_DisplayManager* manager = pane != nullptr ? pane->displayManager() : nullptr;
  if (manager == nullptr) return {};
  const std::string kind = manager->kindOfObject();
  const std::string name = manager->objectName();
  if (kind.empty()) return name;
  return name.empty() ? kind : kind + "-" + name;
}

// Sorting is the one item that depends on the table's content; hasObjectTableColumn looks up the
// stored objects each time the menu is about to show.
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

// ---- The column state kept in the user defaults and the column visibility panel

void RestorableTableView::setColumnAutosave(UserDefaults* defaults, std::string autosaveName) {
  // Both are stored before the check, so a call that leaves autosaving off also stops later saves:
  // the header stays connected, but saveColumnState returns early.
  columnDefaults_ = defaults;
  autosaveName_ = std::move(autosaveName);
  if (!autosavesColumns()) return;
  // On a second call the header is already connected, and the moves and resizes made by restore
  // would reach saveColumnState. The flag holds them back until the state is fully applied.
  restoringColumns_ = true;
  ColumnStateStore(*columnDefaults_, autosaveName_).restore(*this);
  restoringColumns_ = false;
  // Qt refuses unique connections of lambdas, so the table remembers that it follows its header.
  if (followsHeader_) return;
  followsHeader_ = true;
  // The slots read the defaults and the name when they run, so a later change of name needs no new
  // connection.
  QObject::connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { saveColumnState(); });
  QObject::connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { saveColumnState(); });
}

void RestorableTableView::saveColumnState() {
  // The moves of a restore are not the user's: the state read is not overwritten half-way.
  if (!autosavesColumns() || restoringColumns_) return;
  // A failed save is logged and otherwise ignored; the columns stay as the user arranged them, and
  // the next move or resize tries again.
  if (Expected<void> saved = ColumnStateStore(*columnDefaults_, autosaveName_).save(*this); !saved)
    logWarning(displaysLogCategory, "The columns of the table \"" + autosaveName_ + "\" could not be kept: " + saved.error().description());
}

TableCostumizerWindowController* RestorableTableView::tableCostumizerWindowController() const {
  return tableCostumizerWindowController_;
}

void RestorableTableView::customizeTable() {
  if (columnVisibilityPresenter_) {
    columnVisibilityPresenter_(*this);
    return;
  }
  // The earlier panel is closed before the pointer takes the new one. columnVisibilityPanelClosed
  // sets that pointer to null, so in the reverse order a notice from the old panel could drop the
  // new one.
  if (tableCostumizerWindowController_ != nullptr) tableCostumizerWindowController_->close();
  auto* panel = new TableCostumizerWindowController(window());
  tableCostumizerWindowController_ = panel;
  panel->setRepresentedObject(this);
  panel->show();
  panel->raise();
  panel->activateWindow();
}

void RestorableTableView::columnVisibilityPanelClosed() {
  tableCostumizerWindowController_ = nullptr;
  invalidateRestorableState(*this);
}

// ---- Object table columns, found through the stored objects they stand for, and their ordering

ManagedObjectContext* RestorableTableView::objectContext() const {
  // A context set on the table itself wins over the one of the pane. Otherwise the nearest pane
  // above decides, even if its mainContext is null; panes further up are not asked.
  if (context_ != nullptr) return context_;
  for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget())
    if (const auto* pane = dynamic_cast<const DisplayPane*>(above)) return pane->paneEnvironment().mainContext;
  return nullptr;
}

bool RestorableTableView::hasObjectTableColumn() const {
  ManagedObjectContext* context = objectContext();
  if (context == nullptr) return false;
  // Stops at the first match, so the lookups run through all columns just when there is none.
  for (int position = 0; position < columnCountInOrder(); ++position)
    if (objectNameOfTableColumn(*context, columnIdentifierAt(position))) return true;
  return false;
}

void RestorableTableView::sortObjectTableColumns() {
  ManagedObjectContext* context = objectContext();
  // With fewer than two columns there is nothing to reorder.
  if (context == nullptr || columnCountInOrder() < 2) return;
  std::vector<std::string> identifiers;
  std::vector<ObjectTableColumn> objectColumns;
  for (int position = 0; position < columnCountInOrder(); ++position) {
    // Every column's identifier is collected, not just those of object columns, so that the moves
    // can be worked out against the full order shown.
    identifiers.push_back(columnIdentifierAt(position));
    if (std::optional<std::string> name = objectNameOfTableColumn(*context, identifiers.back()))
      objectColumns.push_back({.position = static_cast<std::size_t>(position),
                               .objectName = std::move(*name),
                               .columnTitle = columnTitleAt(position).value_or(std::string()),
                               .identifier = identifiers.back()});
  }
  if (objectColumns.empty()) return;
  // moveSection takes positions and shifts the sections in between, so the moves have to be
  // applied one after another in the order given. With autosaving on, each of them also saves the
  // column state through sectionMoved.
  for (const ColumnMove& move : objectTableColumnMoves(std::move(identifiers), std::move(objectColumns)))
    horizontalHeader()->moveSection(static_cast<int>(move.from), static_cast<int>(move.to));
}

// ---- The column descriptions, the text form and saving it

namespace {

constexpr std::string_view textExtension = ".txt";

// The proposed file name: a "/" in an object's name would make the name a path.
QString proposedFileName(std::string name) {
  // A name of "Spectrum-a/b" is proposed as "Spectrum-a-b.txt".
  for (char& character : name)
    if (character == '/') character = '-';
  return QString::fromStdString(name + std::string(textExtension));
}

std::filesystem::path withTextExtension(std::filesystem::path file) {
  // The extension is appended and does not replace another: "run.1" becomes "run.1.txt", so the
  // part after the last dot is not lost.
  if (file.extension() != textExtension) file += textExtension;
  return file;
}

}  // namespace

ArrayControllerModel* RestorableTableView::arrayControllerModel() const { return dynamic_cast<ArrayControllerModel*>(model()); }

TableDataSource* RestorableTableView::dataSource() const { return dynamic_cast<TableDataSource*>(model()); }

// Lets a filter count, filter and clear the rows without owning the model. The closures hold a
// QPointer: once the model is gone the count is 0 and the other calls do nothing. Without an
// ArrayControllerModel there is no handle at all.
std::shared_ptr<ArrayControllerHandle> RestorableTableView::arrayControllerHandle() {
  QPointer<ArrayControllerModel> rows(arrayControllerModel());
  if (rows == nullptr) return nullptr;
  return std::make_shared<ArrayControllerHandle>(ArrayControllerHandle{
      .arrangedCount = [rows]() -> std::size_t { return rows != nullptr ? static_cast<std::size_t>(rows->rowCount()) : 0; },
      .clearFilterPredicate =
          [rows] {
            if (rows != nullptr) rows->clearFilter();
          },
      .filterRows = !rows->canFilterRows() ? std::function<void(const std::function<bool(std::size_t)>&)>()
                                           : [rows](const std::function<bool(std::size_t)>& test) {
                                               if (rows != nullptr) rows->filterRows(test);
                                             },
  });
}

// Takes a position and describes the column from the array controller's object values where it has
// them. Otherwise it falls back to the data source, passing no controller handle.
std::optional<ColumnDescription> RestorableTableView::tableColumnDescription(int position) {
  if (position < 0 || position >= columnCountInOrder()) return std::nullopt;
  const int logical = logicalColumnAt(position);
  QPointer<ArrayControllerModel> rows(arrayControllerModel());
  if (rows == nullptr || !rows->hasObjectValues(static_cast<std::size_t>(logical)))
    return dataSourceBasedTableColumnDescription(position, nullptr);
  const ColumnDescriptor& column = rows->columns()[static_cast<std::size_t>(logical)];
  // The sort key is preferred as key path; a column without one uses its identifier.
  std::string keyPath = column.sortKey.empty() ? column.identifier : column.sortKey;
  // Captures the logical index and not the position, so the closure keeps reading the same column
  // after the user has moved it.
  auto rowValue = [rows, logical](std::size_t row) {
    return rows != nullptr ? rows->objectValue(static_cast<std::size_t>(logical), row) : CellValue::nil();
  };
  return describeArrangedObjectsColumn(static_cast<std::size_t>(position), columnTitle(columnTitleAt(position), static_cast<std::size_t>(position)),
                                       arrayControllerHandle(), std::move(keyPath), std::move(rowValue));
}

std::optional<ColumnDescription> RestorableTableView::dataSourceBasedTableColumnDescription(
    int position, std::shared_ptr<ArrayControllerHandle> controller) {
  TableDataSource* source = dataSource();
  if (source == nullptr || position < 0 || position >= columnCountInOrder()) return std::nullopt;
  const int logical = logicalColumnAt(position);
  // source is the model seen through another interface, and a plain pointer to it cannot tell when
  // it is gone. The QPointer to the same object can, so it is checked before source is used.
  QPointer<QAbstractItemModel> owner(model());
  auto rowValue = [owner, source, logical](std::size_t row) {
    return owner != nullptr ? source->objectValue(logical, row) : CellValue::nil();
  };
  return describeDataSourceColumn(static_cast<std::size_t>(position), columnTitle(columnTitleAt(position), static_cast<std::size_t>(position)),
                                  source->numberOfRows(), std::move(rowValue), std::move(controller));
}

// Follows the order shown, and hidden columns are described too. Columns with neither object
// values nor a data source behind them are left out, so an index in the result need not be a
// position.
std::vector<ColumnDescription> RestorableTableView::columnDescriptions() {
  std::vector<ColumnDescription> descriptions;
  for (int position = 0; position < columnCountInOrder(); ++position)
    if (std::optional<ColumnDescription> description = tableColumnDescription(position)) descriptions.push_back(std::move(*description));
  return descriptions;
}

std::string RestorableTableView::textRepresentation() {
  if (columnCountInOrder() == 0) return {};
  return tableText(columnDescriptions());
}

void RestorableTableView::saveAsText() {
  auto* panel = new QFileDialog(window());
  // Qt's own dialog is built from widgets in a grid layout, which the label below needs; a native
  // dialog would not show it.
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setNameFilter(QStringLiteral("Text (*.txt)"));
  panel->setDefaultSuffix(QStringLiteral("txt"));
  const QString message = QString::fromUtf8(saveMessage.data(), static_cast<qsizetype>(saveMessage.size()));
  panel->setWindowTitle(message);
  // A sheet has no title bar to show the title in: the message stands beneath the fields too.
  if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
    auto* label = new QLabel(message, panel);
    label->setObjectName(QStringLiteral("saveMessage"));
    // The row index equals the current row count, so the label gets a new last row and spans all
    // columns.
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
  }
  panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
  if (const std::string name = underlyingObjectDescription(); !name.empty()) panel->selectFile(proposedFileName(name));
  QPointer<RestorableTableView> self(this);
  QPointer<QFileDialog> chooser(panel);
  SheetQueue::forWindow(window()).enqueue(panel, [self, chooser](int resultCode) {
    // The dialog ends later, so nothing is written if the table or the dialog has gone by then or
    // the user cancelled.
    if (self == nullptr || chooser == nullptr || resultCode != QDialog::Accepted) return;
    const QStringList chosen = chooser->selectedFiles();
    if (chosen.isEmpty()) return;
    self->saveAsTextTo(withTextExtension(chosen.first().toStdString()));  // a failure shows its own sheet
  });
}

bool RestorableTableView::saveAsTextTo(const std::filesystem::path& file) {
  // The text is complete before writing starts, so the file operation does not depend on the
  // model.
  const std::string text = textRepresentation();
  Expected<void> written = writeFileAtomically(file, std::string_view(text));
  if (written) return true;
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QString::fromUtf8(saveErrorMessage.data(), static_cast<qsizetype>(saveErrorMessage.size())));
  // The reason is added just when the error has a description, which avoids a bare "Reason:" in
  // the alert.
  if (const std::string reason = written.error().description(); !reason.empty())
    alert->setInformativeText(QStringLiteral("Reason: %1").arg(QString::fromStdString(reason)));
  alert->beginSheetModalForWindow(window(), nullptr);
  return false;
}

}  // namespace tessivane
