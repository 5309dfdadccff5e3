// IonGroup_Display - the ion group pane.
#include "tessivane/displays/ions/IonGroup_Display.h"

#include <algorithm>
#include <set>

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "tessivane/displays/common/GroupRuns.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/displays/ions/IonGroup_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

// Shows an ion group as a table between a title strip and a strip with add and delete buttons, and
// turns clicks, commands, clipboard data and dropped labels into calls on the pane's manager,
// which holds the rows. The constructor builds only the widgets; awakeFromNib attaches the
// manager's model and adds the run columns, so many methods test for a missing manager or table
// model first. Commands arrive as selector strings in performAction. Presses in the table pass
// through eventFilter, which records the clicked cell before an action reads it. Drags come in
// through event and are decoded on hover and again on drop.
constexpr int headerFontPixelSize = 11;
// Gap in pixels between the right edge of the pane control and that of the table's viewport, used
// in placePaneControl.
constexpr double paneControlInset = 2.0;
// Used in paste both to read text items and to write the split lines back to the clipboard, so the
// two have to name the same type.
constexpr std::string_view pastedTextTypeName = "public.utf8-plain-text";

// The length comes from the view, so the text needs no terminating zero.
QString paneTextOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// These come first in the context menu, ahead of ionGroupCommands. Each title is paired with the
// selector that performAction later compares.
constexpr MenuCommand ionTableCommands[] = {
    {"Copy", DisplayPane::copySelector},
    {"m/z Chromatogram", IonGroup_DisplayManager::displayMZChromatogramSelector},
};

// The span only borrows the bytes for the duration of the call. An empty result is handed on, not
// dropped, so that the list built in paste keeps one entry per clipboard item.
std::optional<std::vector<double>> columnValuesOf(const QByteArray& bytes) {
  return columnValuesFromData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

}  // namespace

// Runs before any manager is attached: the table has no model yet, and the handlers connected here
// look the model or manager up when they fire.
IonGroup_Display::IonGroup_Display(QWidget* parent)
    : SingleTable_Display(parent, titleLabelTag, QStringLiteral("ionTable")) {
  table().view().setMouseTracking(true);  // the hover border of button cells
  table().view().horizontalHeader()->setSectionsMovable(true);
  // The view does not take ownership of an item delegate; as a child of the view it is deleted
  // with it.
  delegate_ = new CellDelegate(&table().view());
  table().view().setItemDelegate(delegate_);
  // Qt delivers the mouse and context menu events of a scroll area to its viewport, so the filter
  // sits there and eventFilter compares against the viewport, not the view.
  table().view().viewport()->installEventFilter(this);
  // Becomes null once the pane is destroyed; each handler holds its own copy and tests it before
  // touching the pane.
  QPointer<IonGroup_Display> self(this);
  // A press on a header selects its column (a press in the rows selects rows again).
  connect(table().view().horizontalHeader(), &QHeaderView::sectionPressed, this, [self](int logical) {
    if (self == nullptr) return;
    // The signal carries only the section number, so the modifiers are read from the application.
    // Shift adds the one pressed column, not a range: column 2, then Shift and column 5, selects 2
    // and 5 but not 3 and 4.
    const bool adding = (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
    QItemSelectionModel* selection = self->table().view().selectionModel();
    // With no rows the last row would be -1 and the range below would have no valid end.
    if (selection == nullptr || self->tableModel() == nullptr || self->tableModel()->rowCount() == 0) return;
    const QItemSelection column(self->tableModel()->index(0, logical), self->tableModel()->index(self->tableModel()->rowCount() - 1, logical));
    selection->select(column, (adding ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                                  QItemSelectionModel::Columns);
  });
  connect(table().view().verticalScrollBar(), &QScrollBar::valueChanged, this, [self] {
    if (self != nullptr) self->placePaneControl();
  });

  buttons_ = new QWidget(this);
  buttons_->setObjectName(QStringLiteral("ionButtons"));
  // Makes the strip paint the window colour that setBackgroundColor puts in its palette; a plain
  // child widget would let the pane show through.
  buttons_->setAutoFillBackground(true);
  auto* addButton = new QToolButton(buttons_);
  addButton->setText(QStringLiteral("+"));
  addButton->setObjectName(QStringLiteral("addIon"));
  // The tags are how resetToolTipRects and setBackgroundColor find the buttons again through
  // findByTag.
  setTag(*addButton, addButtonTag);
  auto* deleteButton = new QToolButton(buttons_);
  deleteButton->setText(QStringLiteral("\u2212"));
  deleteButton->setObjectName(QStringLiteral("deleteIons"));
  setTag(*deleteButton, deleteButtonTag);
  // The first button covers x 2 to 25 and the second starts at 28, which leaves two pixels between
  // them; both keep one pixel free at the top and bottom of the strip.
  addButton->setGeometry(2, 1, 24, buttonStripHeight - 2);
  deleteButton->setGeometry(28, 1, 24, buttonStripHeight - 2);
  connect(addButton, &QToolButton::clicked, this, [self] {
    if (self != nullptr) self->add();
  });
  // The true argument picks the branch of cut that deletes the selected rows; without it the call
  // would go to the base class.
  connect(deleteButton, &QToolButton::clicked, this, [self] {
    if (self != nullptr) self->cut(true);
  });

  raisePaneControlsBelowTitle(titleHeight);
}

IonGroup_Display::~IonGroup_Display() = default;

RestorableTableView* IonGroup_Display::ionTable() const { return &table().view(); }

// Null when no manager is set and also when the manager is of another kind, so callers test the
// result before use.
IonGroup_DisplayManager* IonGroup_Display::ionGroupManager() const {
  return dynamic_cast<IonGroup_DisplayManager*>(displayManager());
}

// The table has to be shown first, because appendColumn does nothing while there is no table
// model. Quantity columns follow, then the charge state column, then the sort order, tips, colours
// and layout.
void IonGroup_Display::awakeFromNib(IonGroup_DisplayManager& manager) {
  showTable(manager);
  if (IonGroup* group = manager.ionGroup()) {
    // Each run is kept once, in the order first met; null or deleted quantity groups and those
    // without a run are passed over. Quantity groups of runs A, B, A give the columns A, B.
    std::vector<Chromatogram*> runs;
    for (IonVolumeGroup* quantities : group->ionVolumeGroups())
      if (Chromatogram* run = quantities != nullptr && !quantities->isDeleted() ? quantities->chromatogram() : nullptr;
          run != nullptr && std::find(runs.begin(), runs.end(), run) == runs.end())
        runs.push_back(run);
    for (Chromatogram* run : runs) manager.addIonTableColumnForChromatogram(run);
    const ChromatographicIonSet& ions = group->ionSet();
    // The charge state column appears only if the group has a run and at least one ion has a
    // charge other than 0; a group whose charges are all 0 starts without it.
    if (group->chromatogram() != nullptr &&
        std::any_of(ions.begin(), ions.end(), [](const auto& ion) { return ion->chargeState() != 0; }))
      manager.quantities().addIonTableColumnForChargeStateFromChromatogram(group->chromatogram());
  }
  // The rows start in ascending retention time until a header click asks the manager for another
  // order.
  manager.ionTableController().setSortDescriptors({IonGroup_DisplayManager::Rows::SortDescriptor{
      .key = std::string(ionRetentionTimeColumn),
      .ascending = true,
      .compare = [](const std::shared_ptr<ChromatographicIon>& a, const std::shared_ptr<ChromatographicIon>& b) {
        // A three-way result: 3.2 against 4.1 gives -1, the reverse 1, and equal times 0.
        return a->retentionTime() < b->retentionTime() ? -1 : a->retentionTime() > b->retentionTime() ? 1 : 0;
      }}});
  generateAssistantInfoText();
  resetToolTipRects();
  setBackgroundColor(inactiveBackgroundColor());
  addStaticConstraints();
  displayTitleOfContent();
}

// Connects the manager's rows and fixed columns to the table. The callback passed along marks the
// pane's restorable state as out of date.
void IonGroup_Display::showTable(IonGroup_DisplayManager& manager) {
  ArrayControllerModel& model =
      table().show(manager.ionTableController(), manager.fixedColumns(), [this] { invalidateRestorableState(*this); });
  QPointer<IonGroup_Display> self(this);
  // A header click does not sort here: the column's key and direction go to the manager's
  // sortRows, so the rows the manager holds and the rows on screen stay in one order.
  model.sortOnHeaderClicks(*table().view().horizontalHeader(), [self](const std::string& key, bool ascending) {
    if (self == nullptr) return;
    IonGroup_DisplayManager* owner = self->ionGroupManager();
    if (owner == nullptr) return;
    owner->sortRows(key, ascending);
  });
}

// Does nothing before showTable has made the model. The new column gets the last logical index.
void IonGroup_Display::appendColumn(ColumnDescriptor column) {
  if (tableModel() == nullptr) return;
  QFont font = table().view().font();
  font.setPixelSize(headerFontPixelSize);
  // Measured before the descriptor is moved into the model, since its title may no longer be read
  // afterwards.
  const int titleWidth = QFontMetrics(font).horizontalAdvance(column.title);
  const int logical = tableModel()->appendColumn(std::move(column));
  // Title width plus 12, but at least 60: a title of 40 pixels gives 52 and so 60, one of 90 gives
  // 102.
  table().view().horizontalHeader()->resizeSection(logical, std::max(titleWidth + 12, 60));
}

// Only the place on screen changes. In a table of five columns, position 2 gives the new column
// logical index 5 at visual place 2, so code that needs the order the user sees must go through
// visualIndex.
void IonGroup_Display::insertColumn(ColumnDescriptor column, int position) {
  if (tableModel() == nullptr) return;
  appendColumn(std::move(column));
  QHeaderView* header = table().view().horizontalHeader();
  const int logical = tableModel()->columnCount() - 1;
  // A position past the end becomes the last place and a negative one the first, since moveSection
  // needs a place that exists.
  header->moveSection(header->visualIndex(logical), std::clamp(position, 0, header->count() - 1));
}

void IonGroup_Display::removeColumn(const std::string& identifier) {
  if (tableModel() != nullptr) tableModel()->removeColumn(tableModel()->columnIndex(identifier));
}

// The indexes are logical, in the model's order, and do not change when the user drags columns to
// other places. Columns count by their identifier, not their title.
std::vector<int> IonGroup_Display::indexSetOfColumnsWithQuantityValuesOfTableView() const {
  std::vector<int> indexes;
  if (tableModel() == nullptr) return indexes;
  const std::vector<ColumnDescriptor>& columns = tableModel()->columns();
  for (std::size_t index = 0; index < columns.size(); ++index)
    if (parseQuantityColumnIdentifier(columns[index].identifier)) indexes.push_back(static_cast<int>(index));
  return indexes;
}

// While a column selection exists this gives no rows. copy asks for rows first and so goes on to
// the columns, and the delete button finds nothing to remove.
std::vector<std::size_t> IonGroup_Display::selectedRows() const {
  // A selected column is no selected row, even in a table of one column.
  if (tableModel() == nullptr || !selectedColumnsInTableOrder().empty()) return {};
  return table().selectedRows();
}

// The identifiers come in the order shown on screen, so values copied or pasted by column follow
// what the user sees after moving columns. An empty table has no selected columns.
std::vector<std::string> IonGroup_Display::selectedColumnsInTableOrder() const {
  std::vector<std::string> identifiers;
  if (table().view().selectionModel() == nullptr || tableModel() == nullptr || tableModel()->rowCount() == 0) return identifiers;
  const QHeaderView* header = table().view().horizontalHeader();
  std::vector<std::pair<int, int>> byPlace;
  for (const QModelIndex& index : table().view().selectionModel()->selectedColumns())
    byPlace.emplace_back(header->visualIndex(index.column()), index.column());
  // A row selection of a table with one column is no column selection.
  if (tableModel()->columnCount() == 1 && byPlace.size() == 1 && table().view().selectionBehavior() == QAbstractItemView::SelectRows)
    return identifiers;
  // Pairs sort by visual place first. If logical column 1 stands at place 3 and logical column 4
  // at place 0, the result names column 4, then column 1.
  std::sort(byPlace.begin(), byPlace.end());
  for (const auto& [place, logical] : byPlace)
    identifiers.push_back(tableModel()->columns()[static_cast<std::size_t>(logical)].identifier);
  return identifiers;
}

// Identifiers without a column are skipped. If none is known the selection ends up cleared,
// whereas an empty table returns early and leaves it as it was.
void IonGroup_Display::selectColumns(const std::vector<std::string>& identifiers) {
  QItemSelectionModel* selection = table().view().selectionModel();
  if (selection == nullptr || tableModel() == nullptr || tableModel()->rowCount() == 0) return;
  QItemSelection wanted;
  for (const std::string& identifier : identifiers)
    if (const int column = tableModel()->columnIndex(identifier); column >= 0)
      wanted.select(tableModel()->index(0, column), tableModel()->index(tableModel()->rowCount() - 1, column));
  selection->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
}

void IonGroup_Display::invalidateRestorableStateOfPane() { invalidateRestorableState(*this); }

// ---- Assistant, menu and tips

std::vector<AssistantEntry> IonGroup_Display::generateAssistantInfoText() {
  // The base class's entries come first and the pane's own are appended to them.
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  const std::string option = "\u2325 ";
  const std::string command = "\u2318 ";
  entries.emplace_back("View Linker", "Click-drag",
                       "Dragging onto a chromatogram quantifies the unquantified ions and relates the retention time of the "
                       "ions to the time axis of the chromatogram.\nDragging onto a chromatogram group quantifies the ions "
                       "in all chromatograms if the ion group related chromatogram is part of the group.");
  entries.emplace_back("View Linker", option + "Drag",
                       "Dragging onto a chromatogram or related chromatogram group requantifies all ions.");
  entries.emplace_back("Ion Table", "Mouse click onto a quantity figure",
                       "Display of the quantitative ion chromatogram which allows to edit the quantitative figure when "
                       "generated by integration.");
  entries.emplace_back("Ion Table", option + "Mouse click onto a quantity figure",
                       "Display of the quantitative ion chromatogram by changing the mode of quantification.");
  entries.emplace_back("Ion Table", option + command + "Click on a row", "Display of the ion chromatogram.");
  entries.emplace_back("Ion Table", command + "C", "Copies the selected rows.");
  entries.emplace_back("Ion Table", command + "V", "Pastes copied rows.");
  // The entries are stored before the tips are reset, as resetToolTipRects composes the table's
  // tip for the region "Ion Table", the name used in the entries above.
  setAssistantInfo(entries);
  resetToolTipRects();
  generateContextMenu();
  return entries;
}

QMenu* IonGroup_Display::addToContextMenu(QMenu* menu) {
  if (menu == nullptr) return nullptr;
  // A separator is added only if the menu already has items, so that it never opens with one. The
  // pane's commands go in before those of the base class.
  if (!menu->actions().isEmpty()) menu->addSeparator();
  paneCommandItems().add(*menu, ionTableCommands);
  // The pane's own actions, which no other control reaches; those of a pane built on this one come
  // in its own place.
  paneCommandItems().add(*menu, ionGroupCommands());
  return DisplayPane::addToContextMenu(menu);
}

// The array is static, so the returned span stays valid after the call; a plain local array would
// leave it dangling.
std::span<const MenuCommand> IonGroup_Display::ionGroupCommands() {
  static constexpr MenuCommand commands[] = {
      {"Determine Charge States", chargeStateDeterminationSelector},
      {"Unlink Ion Group", unlinkIonGroupSelector},
      {"Export Ions as Text...", exportChromatographicIonsSelector},
  };
  return commands;
}

std::vector<MenuCommand> IonGroup_Display::paneCommands() const {
  // Both calls view the same static array, which is what makes the two iterators a valid range.
  // The caller gets its own copy.
  return {ionGroupCommands().begin(), ionGroupCommands().end()};
}

// Unlinking needs a group that is tied to a run, and the m/z chromatogram is decided by the
// manager. Every other selector is enabled here.
bool IonGroup_Display::validateMenuItem(std::string_view selector) const {
  IonGroup_DisplayManager* manager = ionGroupManager();
  IonGroup* group = manager != nullptr ? manager->ionGroup() : nullptr;
  if (selector == unlinkIonGroupSelector) return group != nullptr && group->chromatogram() != nullptr;
  if (selector == IonGroup_DisplayManager::displayMZChromatogramSelector)
    return manager != nullptr && manager->validateMenuItem(selector);
  return true;
}

// Three cases: with messages on and a column for the group's run, the table gets its tip and the
// copyable columns are listed; with messages off and that column present, the header tips are
// cleared; without that column nothing is copyable or cleared and the titles remain.
void IonGroup_Display::resetToolTipRects() {
  const bool shows = UserDefaults::standard().boolForKey(displayInfoMessagesKey);
  IonGroup_DisplayManager* manager = ionGroupManager();
  IonGroup* group = manager != nullptr ? manager->ionGroup() : nullptr;
  // Emptied first, so that a tip from an earlier call does not stay when the condition below no
  // longer holds.
  table().view().setToolTip(QString());
  int primary = -1;
  // A run's column carries the run's URI as identifier. The result stays -1 when the group has no
  // run or that run has no column.
  if (group != nullptr && group->chromatogram() != nullptr && tableModel() != nullptr)
    primary = tableModel()->columnIndex(uriOfObject(*group->chromatogram()));
  std::set<std::string> copyable;
  if (shows && primary >= 0) {
    table().view().setToolTip(QString::fromStdString(composeInfoTextForRegion("Ion Table")));
    copyable.insert(uriOfObject(*group->chromatogram()));
    // Other runs of the chromatogram group join only if they have a column. The group's own run
    // may turn up again here; the set keeps it once.
    if (ChromatogramGroup* runs = group->chromatogramGroup())
      for (Chromatogram* run : runs->chromatograms())
        if (tableModel()->columnIndex(uriOfObject(*run)) >= 0) copyable.insert(uriOfObject(*run));
  }
  // Off, the tips of a group with a column for its run go; the others keep their titles.
  if (manager != nullptr) manager->quantities().setHeaderToolTips(std::move(copyable), !shows && primary >= 0);
  if (QWidget* add = findByTag(this, addButtonTag)) add->setToolTip(shows ? QStringLiteral("Adds empty row") : QString());
  if (QWidget* remove = findByTag(this, deleteButtonTag))
    remove->setToolTip(shows ? QStringLiteral("Deletes selected rows") : QString());
}

// ---- Layout and colours

void IonGroup_Display::addStaticConstraints() {
  if (buttons_ == nullptr) return;
  titleStrip().setGeometry(0, 0, width(), titleHeight);
  // The table takes what the two strips leave. In a pane lower than both strips together this is 0
  // instead of negative, and the button strip starts right below the title.
  const int tableHeight = std::max(height() - titleHeight - buttonStripHeight, 0);
  table().view().setGeometry(0, titleHeight, width(), tableHeight);
  buttons_->setGeometry(0, titleHeight + tableHeight, width(), buttonStripHeight);
  DisplayPane::addStaticConstraints();
  // Placed last, because it reads the viewport geometry that the lines above have just changed.
  placePaneControl();
}

void IonGroup_Display::placePaneControl() {
  DrawContainer* controls = paneControls().view();
  if (controls == nullptr) return;
  // At the right end of the title strip, above the table, so that it hides no quantity.
  const QRect visible(table().view().viewport()->mapTo(this, QPoint(0, 0)), table().view().viewport()->size());
  // QRect::right() is the last pixel inside, hence the 1. For a viewport from 0 to 299 and a
  // control 40 wide, x is 299 + 1 - 2 - 40 = 258, so the control ends two pixels before the edge.
  const int x = visible.right() + 1 - static_cast<int>(paneControlInset) - controls->width();
  // In a pane narrower than the control it starts at the left edge and does not move out of view.
  controls->move(std::max(x, 0), 0);
  controls->raise();
}

void IonGroup_Display::setBackgroundColor(const QColor& color) {
  // The delete button and the strip get the label colour derived from the background, not the
  // background itself. One that is not there yet is skipped.
  for (QWidget* labelled : {findByTag(this, deleteButtonTag), buttons_}) {
    if (labelled == nullptr) continue;
    QPalette labelPalette = labelled->palette();
    labelPalette.setColor(QPalette::Window, labelColourOn(color));
    labelled->setPalette(labelPalette);
  }
  SingleTable_Display::setBackgroundColor(color);
}

// ---- Window state

Value::Dictionary IonGroup_Display::encodeRestorableState() const {
  // The selection is stored as row positions in the arranged order, not as ions, so restoring
  // marks the same places in the table. Without a manager the array is empty.
  Value::Array rows;
  if (IonGroup_DisplayManager* manager = ionGroupManager())
    for (std::size_t row : manager->ionTableController().selectionIndexes()) rows.emplace_back(static_cast<std::int64_t>(row));
  return Value::Dictionary{{std::string(rowSelectionKey), Value(std::move(rows))}};
}

// Entries that are no integers, are negative or lie past the last row are dropped: 1, -1 and 9 in
// a table of five rows give row 1. If none is left the present selection stays.
void IonGroup_Display::restoreState(const Value::Dictionary& state) {
  IonGroup_DisplayManager* manager = ionGroupManager();
  auto entry = state.find(rowSelectionKey);
  if (manager == nullptr || entry == state.end() || entry->second.arrayValue() == nullptr) return;
  std::set<std::size_t> rows;
  for (const Value& row : *entry->second.arrayValue())
    if (const std::optional<std::int64_t> index = row.integerValue();
        index && *index >= 0 && static_cast<std::size_t>(*index) < manager->numberOfRowsInTableView())
      rows.insert(static_cast<std::size_t>(*index));
  if (!rows.empty()) manager->ionTableController().setSelectionIndexes(std::move(rows));
}

// ---- Table and edit actions

void IonGroup_Display::mouseClickedInIonTable(bool optionCommand) {
  PaneGridHost* host = gridHost();
  // A click in a pane that is not active only activates it, even with Option and Command held. A
  // pane without a grid host counts as active.
  if (host != nullptr && host->activeView() != this) {
    host->setActiveView(this);
    return;
  }
  // The action works on the cell that eventFilter recorded just before this call.
  if (optionCommand) performAction(IonGroup_DisplayManager::displayMZChromatogramSelector, &table().view());
}

// The delete button removes the selected rows at once, while a cut command from elsewhere is
// handled by the base class.
void IonGroup_Display::cut(bool fromButton) {
  IonGroup_DisplayManager* manager = ionGroupManager();
  if (!fromButton) {
    DisplayPane::cut();
    return;
  }
  const std::vector<std::size_t> rows = selectedRows();
  if (manager != nullptr && !rows.empty()) manager->removeObjectsAtArrangedObjectIndexes({rows.begin(), rows.end()});
}

void IonGroup_Display::add() {
  IonGroup_DisplayManager* manager = ionGroupManager();
  // The manager makes the row with m/z and time 0 and may return null, in which case nothing is
  // selected or opened.
  const std::shared_ptr<ChromatographicIon> ion = manager != nullptr ? manager->addIonWithMzAndTime(0.0, 0.0) : nullptr;
  if (ion == nullptr || tableModel() == nullptr) return;
  // The empty row is selected with its m/z open for typing.
  IonGroup_DisplayManager::Rows& rows = manager->ionTableController();
  // The current sort decides where the new row lands, so it is searched for. The comparison is by
  // pointer, so another ion that also has m/z 0 and time 0 is not mistaken for it.
  for (std::size_t row = 0; row < rows.count(); ++row) {
    if (rows.objectAtArrangedIndex(row) != ion) continue;
    rows.setSelectionIndexes({row});
    const QModelIndex cell = tableModel()->index(static_cast<int>(row), tableModel()->columnIndex(ionMzColumn));
    // Without an m/z column the index is invalid; the row then stays selected but no editor opens.
    if (!cell.isValid()) return;
    table().view().scrollTo(cell);
    table().view().setCurrentIndex(cell);
    table().view().edit(cell);
    return;
  }
}

// Selected rows come first, then selected columns, then whatever the base class copies.
void IonGroup_Display::copy() {
  IonGroup_DisplayManager* manager = ionGroupManager();
  if (manager == nullptr) return;
  if (const std::vector<std::size_t> rows = selectedRows(); !rows.empty()) {
    manager->copyObjectsAtArrangedObjectIndexes({rows.begin(), rows.end()});
  } else if (const std::vector<std::string> columns = selectedColumnsInTableOrder(); !columns.empty()) {
    manager->copyArrangedObjectValuesAtColumns(columns);
  } else {
    DisplayPane::copy();
  }
}

// Takes one of three routes: column values into the selected columns, a single text item split
// into lines, or several items read as ion archives or, failing those, as text.
void IonGroup_Display::paste(const QMimeData* data) {
  IonGroup_DisplayManager* manager = ionGroupManager();
  IonGroup* group = manager != nullptr ? manager->ionGroup() : nullptr;
  if (group == nullptr || data == nullptr) return;
  const PasteboardItems items(data);
  if (items.count() == 0) return;
  const QString columnType = pasteboardType(columnValuesPasteboardName);
  // Column values win over any other type on offer. This route returns at its end, so such data is
  // never read as ions, even if no column is selected to receive it.
  if (items.offers(columnType)) {
    const std::vector<std::string> columns = selectedColumnsInTableOrder();
    std::vector<std::optional<std::vector<double>>> values;
    for (const QByteArray& bytes : items.allOfType(columnType)) values.push_back(columnValuesOf(bytes));
    // Needs a selected column and a readable first item. Later items that could not be decoded are
    // passed on as empty entries, so each item keeps its position.
    if (!columns.empty() && !values.empty() && values.front()) manager->replaceArrangedObjectValuesAtColumns(columns, values);
    group->refreshMembersCount();
    displayTitleOfContent();
    return;
  }
  const QString textType = pasteboardType(pastedTextTypeName);
  const QString ionType = pasteboardType(ChromatographicIon::fileContentsType);
  std::vector<std::string> lines;
  // A single item that carries an ion archive takes the other branch, like several items do.
  if (items.count() == 1 && !items.offers(ionType)) {
    const std::optional<QByteArray> text = items.firstOfType(textType);
    // If the item lacks the text type, the text Qt finds in the mime data is used.
    const QByteArray bytes = text ? *text : data->text().toUtf8();
    lines = pastedTextLines(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The clipboard keeps one item per line, as ions are read from it.
    std::vector<PasteboardItems::PromisedItem> lineItems;
    for (const std::string& line : lines) {
      // The promise may be asked for its bytes after this function has returned, so it captures
      // its own copy and not the line.
      const QByteArray lineBytes(line.data(), static_cast<qsizetype>(line.size()));
      lineItems.push_back({{textType, [lineBytes] { return lineBytes; }}});
    }
    // The clipboard takes ownership, hence the release. When data is the clipboard's own content,
    // replacing it may delete it, so nothing may read data or items after this; lines holds its
    // own strings. Text without lines leaves the clipboard alone.
    if (!lineItems.empty()) QGuiApplication::clipboard()->setMimeData(PasteboardItems::promisedMimeData(std::move(lineItems)).release());
  } else {
    // Several items: each an ion's archive or one line of text.
    ChromatographicIonSet ions;
    for (const QByteArray& archive : items.allOfType(ionType)) {
      const Data bytes(archive.begin(), archive.end());
      // An archive that gives no ion is skipped and the others are still added.
      if (auto ion = manager->pastedIon(bytes, ChromatographicIon::fileContentsType))
        ions.push_back(std::move(ion));
    }
    // An item can offer an archive and text for the same ion. Text is read only if no archive gave
    // an ion, as otherwise the ion would be added twice.
    if (!ions.empty()) group->addIons(ions);
    else
      for (const QByteArray& text : items.allOfType(textType))
        for (std::string& line : pastedTextLines(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))))
          lines.push_back(std::move(line));
  }
  // Both branches end here. After ions were added from archives, lines is empty.
  manager->addIonsFromTextLines(lines);
}

void IonGroup_Display::unlinkIonGroup() {
  if (IonGroup_DisplayManager* manager = ionGroupManager()) manager->unlinkIonGroup();
}

void IonGroup_Display::chargeStateDetermination() {
  IonGroup_DisplayManager* manager = ionGroupManager();
  IonGroup* group = manager != nullptr ? manager->ionGroup() : nullptr;
  if (group == nullptr) return;
  // The determination needs the run tied to the group; without one the user gets the alert below
  // and no charge state changes.
  if (Chromatogram* run = group->chromatogram()) {
    manager->determineChargeStatesFromChromatogram(run);
    return;
  }
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::critical);
  alert->setMessageText(QStringLiteral("Could not determine charge states of the ions."));
  alert->setInformativeText(QStringLiteral("First the ion group must be associated to a chromatogram to allow charge "
                                           "state determination of the ions in this chromatogram."));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window(), nullptr);
}

void IonGroup_Display::exportChromatographicIons() {
  IonGroup_DisplayManager* manager = ionGroupManager();
  IonGroup* group = manager != nullptr ? manager->ionGroup() : nullptr;
  // Does nothing when the environment offers no export actions or the pane has no group.
  if (ExportActions* actions = paneEnvironment().exportActions; actions != nullptr && group != nullptr)
    actions->exportIonGroupInTextFormat(group);
}

// ---- Label drops

std::uint32_t IonGroup_Display::draggingEntered(const DragInfo& info) {
  // Decides on hover whether the label can be dropped. Data of another type closes the popover and
  // is refused.
  const QString type = pasteboardType(labelPasteboardTypeName);
  if (info.mimeData == nullptr || !info.mimeData->hasFormat(type)) {
    closePopover();
    return DragOperation::none;
  }
  const QByteArray bytes = info.mimeData->data(type);
  const LabelDrop drop = labelDropOf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
                                     pasteboardType(dataPointPasteboardTypeName).toStdString());
  // Only a label that yields a data point is accepted, with the hint shown while it hovers.
  if (drop.point) {
    displayPopoverInfoWith(paneTextOf(dropHoverText));
    return DragOperation::copy;
  }
  // Only this refusal closes the popover; for the other refusals it stays as it is.
  if (drop.refusal == LabelDropRefusal::otherData) closePopover();
  return DragOperation::none;
}

bool IonGroup_Display::performDragOperation(const DragInfo& info) {
  // Closed before any test, so that the hint from the hover goes away even when the drop is
  // refused.
  closePopover();
  const QString type = pasteboardType(labelPasteboardTypeName);
  IonGroup_DisplayManager* manager = ionGroupManager();
  if (manager == nullptr || manager->ionGroup() == nullptr || info.mimeData == nullptr || !info.mimeData->hasFormat(type))
    return false;
  // Hovering keeps no result, so the data is decoded again with the same rules, and a label
  // refused there is refused here too.
  const QByteArray bytes = info.mimeData->data(type);
  const LabelDrop drop = labelDropOf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
                                     pasteboardType(dataPointPasteboardTypeName).toStdString());
  if (!drop.point) return false;
  manager->addIonFromDataPoint(*drop.point);
  return true;
}

// ---- Script

IonGroup_Display::ScriptOutcome IonGroup_Display::showIonQuantificationChromatogram(bool ionGiven, ChromatographicIon* ion,
                                                                                   ManagedObject* chromatogram) {
  IonGroup_DisplayManager* manager = ionGroupManager();
  IonGroup* group = manager != nullptr ? manager->ionGroup() : nullptr;
  // A missing object and one of another kind both become null, so the check below treats either as
  // having no chromatogram.
  auto* run = dynamic_cast<Chromatogram*>(chromatogram);
  // hasIon tells that an argument was given and isIon that it really is an ion, which lets the
  // check tell a missing argument from a wrong one.
  IonQuantityScriptFacts facts{.hasIon = ionGiven, .isIon = ion != nullptr, .hasChromatogram = run != nullptr};
  if (run != nullptr) {
    facts.chromatogramName = run->chromatogramName().value_or(std::string());
    if (group != nullptr) facts.chromatogramLinked = isGroupRun(group->chromatogram(), group->chromatogramGroup(), run);
  }
  // The arguments are judged before the manager is looked at, so a wrong call gets its error even
  // in a pane without a manager. With valid arguments and no manager the outcome holds neither an
  // error nor a pane.
  if (std::optional<std::string> error = ionQuantityScriptError(facts)) return ScriptOutcome{.error = std::move(error)};
  if (manager == nullptr) return {};
  return ScriptOutcome{.shown = manager->quantities().displayQuantityFor(ion, run)};
}

// ---- Actions

bool IonGroup_Display::respondsToAction(std::string_view selector) const {
  return selector == addSelector || selector == pasteSelector || selector == copySelector || selector == cutSelector ||
         selector == unlinkIonGroupSelector || selector == chargeStateDeterminationSelector ||
         selector == exportChromatographicIonsSelector || selector == IonGroup_DisplayManager::displayMZChromatogramSelector ||
         DisplayPane::respondsToAction(selector);
}

// Unlinking and the m/z chromatogram depend on the group's state and share the menu's test. Cut is
// not listed here, so the base class decides on it.
bool IonGroup_Display::validateAction(std::string_view selector) const {
  if (selector == unlinkIonGroupSelector || selector == IonGroup_DisplayManager::displayMZChromatogramSelector)
    return validateMenuItem(selector);
  if (selector == addSelector || selector == pasteSelector || selector == copySelector ||
      selector == chargeStateDeterminationSelector || selector == exportChromatographicIonsSelector)
    return true;
  return DisplayPane::validateAction(selector);
}

void IonGroup_Display::performAction(std::string_view selector, QObject* sender) {
  // The cast gives null for a missing sender and for one that is no button, such as a menu action;
  // cut then takes its base class route and not the deletion.
  if (selector == cutSelector) cut(qobject_cast<QAbstractButton*>(sender) != nullptr);
  else if (selector == addSelector) add();
  else if (selector == copySelector) copy();
  else if (selector == pasteSelector) paste(QGuiApplication::clipboard()->mimeData());
  else if (selector == unlinkIonGroupSelector) unlinkIonGroup();
  else if (selector == chargeStateDeterminationSelector) chargeStateDetermination();
  else if (selector == exportChromatographicIonsSelector) exportChromatographicIons();
  else if (selector == IonGroup_DisplayManager::displayMZChromatogramSelector) {
    if (IonGroup_DisplayManager* manager = ionGroupManager()) manager->quantities().displayMZChromatogram();
  } else DisplayPane::performAction(selector, sender);
}

// ---- Events

void IonGroup_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  // Restoring is tried on each show until it succeeds or a manager is present. A pane shown before
  // its manager exists thus gets another try later, while one that has a manager is not restored
  // again on every show.
  if (!restoredFromWindow_) restoredFromWindow_ = restoreFromWindowState(*this, *this) || ionGroupManager() != nullptr;
}

// Only button cells have a menu. False tells eventFilter to let the context menu event go on.
bool IonGroup_Display::showCellMenu(QPoint viewportPosition) {
  const QModelIndex index = table().view().indexAt(viewportPosition);
  if (!index.isValid() || static_cast<CellKind>(index.data(CellKindRole).toInt()) != CellKind::button) return false;
  QMenu* menu = CellDelegate::makeCellMenu(index, table().view().viewport());
  if (menu == nullptr) return false;
  menu->setFont(QApplication::font("QMenu"));
  // popup returns at once while the menu stays open, so the menu must not be deleted here.
  menu->popup(table().view().viewport()->mapToGlobal(viewportPosition));
  return true;
}

// Returning true keeps the event from the table; false lets the table handle it as usual.
bool IonGroup_Display::eventFilter(QObject* watched, QEvent* event) {
  if (watched != table().view().viewport()) return DisplayPane::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      IonGroup_DisplayManager* manager = ionGroupManager();
      // Row and column are looked up separately, so a press below the last row still records its
      // column. Both give -1 where there is none, which becomes an empty row or identifier.
      const int row = table().view().rowAt(static_cast<int>(press->position().y()));
      const int column = table().view().columnAt(static_cast<int>(press->position().x()));
      // Recorded before any branch below, since the actions take their row and column from it.
      // columnAt gives a logical index, which matches the model's columns even after the user has
      // moved them.
      if (manager != nullptr && tableModel() != nullptr)
        manager->quantities().setClickedCell(row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt,
                                column >= 0 ? tableModel()->columns()[static_cast<std::size_t>(column)].identifier : std::string());
      const LogicalModifiers held = ModifierMap::fromQt(press->modifiers());
      PaneGridHost* host = gridHost();
      if (host != nullptr && host->activeView() != this) {
        mouseClickedInIonTable(false);
        return false;  // the table selects the row as usual
      }
      if (held.option && held.command && row >= 0) {
        mouseClickedInIonTable(true);
        // The table never sees this press, so its selection stays as it was.
        return true;
      }
      return false;
    }
    // A context menu acts on the cell under it, so that cell is recorded here as well. The
    // position is already in viewport coordinates, because the viewport receives the event.
    case QEvent::ContextMenu: {
      const QPoint position = static_cast<QContextMenuEvent*>(event)->pos();
      if (IonGroup_DisplayManager* manager = ionGroupManager(); manager != nullptr && tableModel() != nullptr) {
        const int row = table().view().rowAt(position.y());
        const int column = table().view().columnAt(position.x());
        manager->quantities().setClickedCell(row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt,
                                column >= 0 ? tableModel()->columns()[static_cast<std::size_t>(column)].identifier : std::string());
      }
      // True stops the event once a cell's menu is open; elsewhere it travels on as an ordinary
      // context menu request.
      return showCellMenu(position);
    }
    // The viewport can change size while the pane does not, for instance when a scroll bar
    // appears, so the control is placed again here and not only on layout.
    case QEvent::Resize:
      placePaneControl();
      return false;
    default:
      return false;
  }
}

bool IonGroup_Display::event(QEvent* event) {
  // The pane claims only drags that carry the label type, and nothing remains to be done after a
  // drop.
  const PaneDropHandlers handlers{
      .offersPaneType =
          [](const DragInfo& info) {
            return info.mimeData != nullptr && info.mimeData->hasFormat(pasteboardType(labelPasteboardTypeName));
          },
      .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
      .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
      .concludeDragOperation = {}};
  // Routing comes before the base class, which sees just the events that the handlers did not
  // take.
  if (routePaneDragEvent(*event, *this, handlers)) return true;
  return DisplayPane::event(event);
}

}  // namespace tessivane
