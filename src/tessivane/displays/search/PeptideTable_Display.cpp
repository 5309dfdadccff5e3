// PeptideTable_Display - the peptide panes of search results and groups.
#include "tessivane/displays/search/PeptideTable_Display.h"

#include <algorithm>
#include <set>

#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/framework/SharedSequenceEditor.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"
#include "tessivane/displays/search/PeptideTable_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

// These selectors are the manager's. performAction() answers two others itself and passes these on
// to DisplayPane.
constexpr MenuCommand peptideTableCommands[] = {
    {"Peptide Chromatogram", PeptideTable_DisplayManager::displayPeptideChromatogramSelector},
    {"m/z Chromatogram", PeptideTable_DisplayManager::displayMZChromatogramSelector},
    {"De Novo Retention Times", PeptideTable_DisplayManager::deNovoRetentionTimeDeterminationSelector},
    {"Reset Retention Times", PeptideTable_DisplayManager::resetDeterminedRetentionTimesSelector},
    {"Remove Quantifications", PeptideTable_DisplayManager::removeQuantificationsSelector},
    {"Unlink from Chromatogram Group", PeptideTable_DisplayManager::unlinkFromChromatogramGroupSelector},
};

}  // namespace

// Builds the widgets only. Model, columns and rows come with awakeFromNib(), so until then model_
// is null and the methods that use it have to test for that.
PeptideTable_Display::PeptideTable_Display(std::string_view viewType, const QString& tableName, QWidget* parent)
    : DisplayPane(parent), viewType_(viewType) {
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("title"));
  // A QLabel does not fill its background by default; without this the label colour set in
  // setBackgroundColor() would not show.
  title_->setAutoFillBackground(true);
  title_->setContentsMargins(6, 0, 6, 0);
  setTag(*title_, titleLabelTag);
  peptideTable_ = new RestorableTableView(this);
  peptideTable_->setObjectName(tableName);
  peptideTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  peptideTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  peptideTable_->setMouseTracking(true);  // the hover border of button cells
  peptideTable_->verticalHeader()->hide();
  peptideTable_->horizontalHeader()->setSectionsMovable(true);
  delegate_ = new CellDelegate(peptideTable_, sequenceCellsEditedInPane(*this));
  peptideTable_->setItemDelegate(delegate_);
  // In a Qt item view, paint, mouse and context menu events arrive at the viewport, not at the
  // table, so eventFilter() has to watch the viewport.
  peptideTable_->viewport()->installEventFilter(this);
  connect(delegate_, &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
            // Escape puts the old value back: nothing ended that the pane would take.
            if (hint != QAbstractItemDelegate::RevertModelCache) cellEditEnded(editor);
          });
  if (DrawContainer* controls = paneControls().view()) {
    controls->setHandleMouseDownEvent(true);  // a press on it reaches the pane through the parent chain
    controls->raise();
  }
  // Offset by the height that addStaticConstraints() gives the title, so the controls start below
  // it.
  paneControls().setOffsetSize(Size{0.0, static_cast<double>(titleHeight)});
}

// The table is a child widget and is deleted in the QWidget destructor, after the member model_ is
// gone, so it has to let go of the model here.
PeptideTable_Display::~PeptideTable_Display() { detachTable(); }

// Gives nullptr without a manager and for a manager of another kind, so callers test the result.
PeptideTable_DisplayManager* PeptideTable_Display::peptideTableManager() const {
  return dynamic_cast<PeptideTable_DisplayManager*>(displayManager());
}

// The order matters: first the rows stop reporting changes, then the table lets go of the model,
// and only then is the model destroyed. The other way round, a change or a repaint could reach a
// deleted model.
void PeptideTable_Display::detachTable() {
  if (PeptideTable_DisplayManager* manager = peptideTableManager()) {
    stopListening(manager->peptideTableController());
  }
  releaseMirroredModel(*peptideTable_);
  model_.reset();
}

// showTable() comes first because it makes the model, and insertColumn() drops a column while
// there is none.
void PeptideTable_Display::awakeFromNib(PeptideTable_DisplayManager& manager) {
  showTable(manager);
  if (DrawContainer* controls = paneControls().view()) controls->raise();
  addQuantityColumnsOfGroup(manager);
  addStaticConstraints();
  setBackgroundColor(inactiveBackgroundColor());
  generateAssistantInfoText();
  displayTitleOfContent();
}

void PeptideTable_Display::showTable(PeptideTable_DisplayManager& manager) {
  PeptideTable_DisplayManager::Rows& rows = manager.peptideTableController();
  // The rows are captured by reference and asked for their count on demand, so they have to
  // outlive the model; detachTable() ends the tie.
  model_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
  model_->setColumns(manager.peptideColumns());
  showArrangedObjects(*model_, rows);
  peptideTable_->setModel(model_.get());
  // Must follow setModel(), which gives the view a new selection model; one fetched earlier would
  // no longer be the table's.
  mirrorSelection(rows, *peptideTable_->selectionModel(), [this] { invalidateRestorableState(*this); });
  QPointer<PeptideTable_Display> self(this);
  // A header click sorts the manager's rows, not the view. The manager is looked up at each click,
  // and the QPointer covers a pane that has gone.
  model_->sortOnHeaderClicks(*peptideTable_->horizontalHeader(), [self](const std::string& key, bool ascending) {
    if (self == nullptr) return;
    if (PeptideTable_DisplayManager* owner = self->peptideTableManager()) owner->sortRows(key, ascending);
  });
}

// A column that comes before showTable() or after detachTable() is dropped.
void PeptideTable_Display::insertColumn(ColumnDescriptor column, int position) {
  if (model_ != nullptr) TablePaneParts::insertColumn(*peptideTable_, *model_, std::move(column), position);
}

void PeptideTable_Display::removeColumn(const std::string& identifier) {
  if (model_ != nullptr) model_->removeColumn(model_->columnIndex(identifier));
}

std::vector<int> PeptideTable_Display::indexSetOfColumnsWithQuantityValues() const {
  return model_ != nullptr ? TablePaneParts::quantityColumnIndexes(*model_) : std::vector<int>{};
}

void PeptideTable_Display::updateTables() {
  if (model_ != nullptr) model_->reloadData();
}

// Needs both a stored group and the window's sheet service, and ends quietly when either is
// missing.
void PeptideTable_Display::replaceAminoAcids() {
  PeptideTable_DisplayManager* manager = peptideTableManager();
  ManagedObject* group = manager != nullptr ? manager->representedObject().storedObject.get() : nullptr;
  WindowServices* services = paneEnvironment().windowServices;
  PaneSheetOpener* sheets = services != nullptr ? services->paneSheets() : nullptr;
  if (group == nullptr || sheets == nullptr) return;
  QPointer<PeptideTable_Display> self(this);
  // The callback comes later, when the pane may be gone or its table detached, so pane and model
  // are both tested again.
  sheets->beginAminoAcidReplacementSheet(window(), group, [self] {
    if (self == nullptr || self->model_ == nullptr) return;
    // As before a paint in eventFilter(), the manager is told of the redraw before cells are asked
    // for their values.
    if (PeptideTable_DisplayManager* owner = self->peptideTableManager()) owner->beginRedraw();
    self->model_->reloadData();
  });
}

// Has to agree with performAction(): the selectors handled there without the base class are named
// here.
bool PeptideTable_Display::respondsToAction(std::string_view selector) const {
  return selector == replaceAminoAcidsSelector ||
         selector == PeptideTable_DisplayManager::displayIsotopeDistributionWindowSelector ||
         DisplayPane::respondsToAction(selector);
}

// Replacing amino acids needs a group that still exists. The isotope distribution selector gets no
// rule of its own and is left to DisplayPane.
bool PeptideTable_Display::validateAction(std::string_view selector) const {
  if (selector == replaceAminoAcidsSelector) {
    const PeptideTable_DisplayManager* manager = peptideTableManager();
    return manager != nullptr && manager->representedObject().storedObject.get() != nullptr;
  }
  return DisplayPane::validateAction(selector);
}

void PeptideTable_Display::performAction(std::string_view selector, QObject* sender) {
  // Counts as handled even without a manager: the selector is not passed on to DisplayPane.
  if (selector == PeptideTable_DisplayManager::displayIsotopeDistributionWindowSelector) {
    if (PeptideTable_DisplayManager* manager = peptideTableManager()) manager->showIsotopeDistributionWindowForPeptides();
    return;
  }
  if (selector == replaceAminoAcidsSelector) replaceAminoAcids();
  else DisplayPane::performAction(selector, sender);
}

// The view type is written even without a manager; the represented object is then left at its
// default.
CreationInfo PeptideTable_Display::creationInfo() const {
  CreationInfo info;
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  info.context[std::string(PaneFactoryTable::typeOfViewKey)] = Value(viewType_);
  return info;
}

// ---- Layout and colours

void PeptideTable_Display::addStaticConstraints() {
  if (peptideTable_ == nullptr) return;
  title_->setGeometry(0, 0, width(), titleHeight);
  // The table takes what the title leaves. In a pane lower than the title it gets height 0 instead
  // of a negative one.
  peptideTable_->setGeometry(0, titleHeight, width(), std::max(height() - titleHeight, 0));
  DisplayPane::addStaticConstraints();
}

void PeptideTable_Display::displayTitleOfContent() {
  if (PeptideTable_DisplayManager* manager = peptideTableManager())
    title_->setText(QString::fromStdString(manager->titleOfContent()));
}

void PeptideTable_Display::setBackgroundColor(const QColor& color) {
  if (peptideTable_ != nullptr) {
    // Whether the pane is active is read from the colour itself: only the exact active colour
    // gives the title the active label colour, and every other one gives the inactive.
    const bool active = color == activeBackgroundColor();
    colourTable(*peptideTable_, color);
    QPalette labelPalette = title_->palette();
    labelPalette.setColor(QPalette::Window, active ? activeLabelColor() : inactiveLabelColor());
    title_->setPalette(labelPalette);
  }
  DisplayPane::setBackgroundColor(color);
}

// ---- Window state

Value::Dictionary PeptideTable_Display::encodeRestorableState() const {
  PeptideTable_DisplayManager* manager = peptideTableManager();
  // The key is written even without a manager, with an empty array, so the state has the same
  // shape in both cases.
  if (manager == nullptr) return Value::Dictionary{{std::string(peptideTableSelectedRowKey), Value(Value::Array{})}};
  return Value::Dictionary{{std::string(peptideTableSelectedRowKey), TablePaneParts::encodeSelection(manager->peptideTableController())}};
}

// Without a manager the state is not applied, which is why showEvent() keeps trying until there is
// one.
void PeptideTable_Display::restoreState(const Value::Dictionary& state) {
  if (PeptideTable_DisplayManager* manager = peptideTableManager())
    TablePaneParts::restoreSelection(manager->peptideTableController(), state, peptideTableSelectedRowKey);
}

// ---- Menu

QMenu* PeptideTable_Display::addToContextMenu(QMenu* menu) {
  // The shared commands come first, then the pane's own after a separator, which is added only
  // when there are any, and last whatever DisplayPane adds.
  if (menu == nullptr) return nullptr;
  paneCommandItems().add(*menu, peptideTableCommands);
  if (const std::vector<MenuCommand> own = paneCommands(); !own.empty()) {
    menu->addSeparator();
    paneCommandItems().add(*menu, own);
  }
  return DisplayPane::addToContextMenu(menu);
}

// ---- Events

void PeptideTable_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  // A pane made after its window was restored takes its selection when first shown.
  if (!restoredFromWindow_) restoredFromWindow_ = restoreFromWindowState(*this, *this) || peptideTableManager() != nullptr;
}

// Returns true only when a menu was opened. eventFilter() passes this on, so the context menu
// event stops here for a button cell with a menu and goes its usual way otherwise.
bool PeptideTable_Display::showCellMenu(QPoint viewportPosition) {
  const QModelIndex index = peptideTable_->indexAt(viewportPosition);
  if (!index.isValid() || static_cast<CellKind>(index.data(CellKindRole).toInt()) != CellKind::button) return false;
  QMenu* menu = CellDelegate::makeCellMenu(index, peptideTable_->viewport());
  if (menu == nullptr) return false;
  menu->setFont(QApplication::font("QMenu"));
  // popup() returns at once, unlike exec(), so the menu must outlive this call and cannot be a
  // local object.
  menu->popup(peptideTable_->viewport()->mapToGlobal(viewportPosition));
  return true;
}

bool PeptideTable_Display::eventFilter(QObject* watched, QEvent* event) {
  // Events of other objects pass through untouched.
  if (peptideTable_ == nullptr || watched != peptideTable_->viewport()) return false;
  switch (event->type()) {
    case QEvent::Paint:
      // The filter runs before the table paints, so the manager is told before the first cell is
      // drawn; returning false lets the table do the painting.
      if (PeptideTable_DisplayManager* manager = peptideTableManager()) manager->beginRedraw();
      return false;
    case QEvent::MouseButtonPress:
      // The table has not handled the press yet, so the selection is still the one from before the
      // click.
      if (PeptideTable_DisplayManager* manager = peptideTableManager()) manager->mouseClickedInTable();
      return false;  // the table selects the row as usual
    case QEvent::ContextMenu: {
      const QPoint position = static_cast<QContextMenuEvent*>(event)->pos();
      // The pane's menu acts on the row under it.
      if (PeptideTable_DisplayManager* manager = peptideTableManager()) {
        // rowAt() gives -1 below the last row. That becomes no clicked row, and the actions then
        // fall back to the selection. A click on the third row gives 2.
        const int row = peptideTable_->rowAt(position.y());
        manager->setClickedRow(row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt);
      }
      // Comes after the clicked row is set, so the row is known whichever menu opens.
      return showCellMenu(position);
    }
    default:
      return false;
  }
}

}  // namespace tessivane
