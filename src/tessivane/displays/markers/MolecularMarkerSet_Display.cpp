/*
 * Puts the table of marker sets above the marker pane's own tables and turns user actions into
 * calls on the manager, whose controller owns the rows. Once awakeFromNib has wired the model to
 * that controller, a changed selection goes from the table to the manager, which reads the marker
 * rows of the new current set. Actions that concern sets are handled here and the rest go on to
 * MolecularMarker_Display. The model reads the manager's controller by reference, so
 * detachSetTable has to run before either of the two is gone.
 */
#include "tessivane/displays/markers/MolecularMarkerSet_Display.h"

#include <algorithm>

#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"
#include "tessivane/displays/markers/MarkerPaneParts.h"
#include "tessivane/displays/markers/MolecularMarkerSet_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {
namespace {

// Pixels between the control and the right and top edges it is placed against, before the offsets
// of paneControls are added.
constexpr int setControlInset = 2;
constexpr int setMenuFontPixelSize = 13;
constexpr int setDetectionIconSide = 18;

}  // namespace

MolecularMarkerSet_Display::MolecularMarkerSet_Display(MainQueue& mainQueue, QWidget* parent)
    : MolecularMarker_Display(mainQueue, parent) {
  setTable_ = MarkerPaneParts::makeTable(splitView(), QStringLiteral("markerSetTable"));
  setTable_->setIconSize(QSize(setDetectionIconSide, setDetectionIconSide));
  // The mouse, context menu and resize events of a scroll area arrive at its viewport, so the
  // filter sits there and eventFilter compares with the viewport, not with the table.
  setTable_->viewport()->installEventFilter(this);
  splitView()->insertWidget(0, setTable_);
  splitView()->setChildrenCollapsible(false);
  QPointer<MolecularMarkerSet_Display> self(this);
  const auto place = [self] {
    if (self != nullptr) self->placePaneControl();
  };
  connect(setTable_->verticalScrollBar(), &QScrollBar::valueChanged, this, place);
  connect(setTable_->horizontalScrollBar(), &QScrollBar::valueChanged, this, place);
  connect(splitView(), &QSplitter::splitterMoved, this, place);
}

// The table is a child widget and outlives the members of this class, being deleted only in the
// base destructors. It therefore has to give up setModel_ here, before that model is destroyed.
MolecularMarkerSet_Display::~MolecularMarkerSet_Display() { detachSetTable(); }

MolecularMarkerSet_DisplayManager* MolecularMarkerSet_Display::markerSetManager() const {
  // Gives nullptr when there is no manager or one of another class, so callers test the result
  // before they use it.
  return dynamic_cast<MolecularMarkerSet_DisplayManager*>(displayManager());
}

void MolecularMarkerSet_Display::detachSetTable() {
  // Reached from the manager's destructor as well as from this pane's, whichever comes first. The
  // order matters: the controller stops reporting changes, the table drops the model, and only
  // then is the model destroyed.
  if (MolecularMarkerSet_DisplayManager* manager = markerSetManager()) stopListening(manager->markerSetsController());
  if (setTable_ != nullptr) releaseMirroredModel(*setTable_);
  setModel_.reset();
}

void MolecularMarkerSet_Display::awakeFromNib(MolecularMarkerSet_DisplayManager& manager) {
  MolecularMarkerSet_DisplayManager::SetRows& sets = manager.markerSetsController();
  // The row count is asked of the controller each time, through a reference. Rows the manager
  // reads later need no new model, but the model must not outlive the manager.
  setModel_ = std::make_unique<ArrayControllerModel>([&sets] { return sets.count(); });
  setModel_->setColumns(manager.markerSetColumns());
  showArrangedObjects(*setModel_, sets);
  setTable_->setModel(setModel_.get());
  QPointer<MolecularMarkerSet_Display> self(this);
  // setModel above has to come first, because it gives the table the selection model that is
  // passed here. The callback holds a QPointer, so a call that arrives after the pane is gone does
  // nothing.
  mirrorSelection(sets, *setTable_->selectionModel(), [self] {
    if (self == nullptr) return;
    self->invalidateRestorableState(*self);
    if (MolecularMarkerSet_DisplayManager* owner = self->markerSetManager()) owner->markerSetSelectionDidChange();
  });
  setModel_->sortOnHeaderClicks(*setTable_->horizontalHeader(), [self](const std::string& key, bool ascending) {
    if (self == nullptr) return;
    if (MolecularMarkerSet_DisplayManager* owner = self->markerSetManager()) owner->sortMarkerSets(key, ascending);
  });
  if (setTable_->autosaveName().empty())
    setTable_->setColumnAutosave(&UserDefaults::standard(), std::string(MolecularMarkerSet_DisplayManager::setTableAutosaveName));
  // The marker pane's set-up: its two tables, help texts, menus (the set table's too), colours,
  // title and layout.
  MolecularMarker_Display::awakeFromNib(manager);
  // QSplitter takes these as relative weights, so the set table and the marker pane's two tables
  // start with equal shares of the space.
  splitView()->setSizes({1, 1, 1});
}

// ---- Run columns of the set table

bool MolecularMarkerSet_Display::hasSetColumn(std::string_view identifier) const {
  return setModel_ != nullptr && setModel_->columnIndex(identifier) >= 0;
}

void MolecularMarkerSet_Display::appendSetColumn(ColumnDescriptor column) {
  if (setModel_ == nullptr || hasSetColumn(column.identifier)) return;
  // The identifier is copied because the descriptor is moved into the model on the next line,
  // while the lookup after it still needs the name. That lookup yields the logical index, which
  // resizeSection expects even when the user has dragged columns into another visual order.
  const std::string identifier = column.identifier;
  TablePaneParts::insertColumn(*setTable_, *setModel_, std::move(column), setModel_->columnCount());
  const int logical = setModel_->columnIndex(identifier);
  if (logical < 0) return;
  QHeaderView* header = setTable_->horizontalHeader();
  header->resizeSection(logical, header->sectionSizeHint(logical));
}

void MolecularMarkerSet_Display::removeSetColumn(std::string_view identifier) {
  if (setModel_ == nullptr) return;
  if (const int column = setModel_->columnIndex(identifier); column >= 0) setModel_->removeColumn(column);
}

void MolecularMarkerSet_Display::setColumnsDidChange() {
  setTable_->setColumnAutosave(&UserDefaults::standard(), setTable_->autosaveName());
  placePaneControl();
}

MarkerSet* MolecularMarkerSet_Display::currentMarkerSet() const {
  MolecularMarkerSet_DisplayManager* manager = markerSetManager();
  return manager != nullptr ? manager->currentMarkerSet() : nullptr;
}

// ---- Editing

void MolecularMarkerSet_Display::add(const RestorableTableView* focused) {
  // The focused table decides first, and the current marker and set only when the focus is
  // elsewhere. With an empty current set and no table focused, for example, the last branch makes
  // a marker and then adds a fragment to it. The reload at the end runs in each of these cases,
  // since a new marker changes the count shown for its set.
  MolecularMarkerSet_DisplayManager* manager = markerSetManager();
  if (manager == nullptr || manager->molecularMarkerGroup() == nullptr) return;
  if (focused == setTable_) {
    manager->addMarkerSet();
  } else if (focused == molecularMarkerTable()) {
    manager->addMarkerToCurrentSet();
  } else if (currentMolecularMarker() != nullptr || currentMarkerSet() == nullptr) {
    // A fragment of the current marker; without a set there is nothing to add to.
    if (currentMarkerSet() != nullptr) MolecularMarker_Display::add(focused);
  } else if (manager->addMarkerToCurrentSet() != nullptr) {
    // A set without markers gets its first marker, which takes the fragment.
    MolecularMarker_Display::add(focused);
  }
  if (setModel_ != nullptr) setModel_->reloadData();
}

void MolecularMarkerSet_Display::cut(QObject* sender, const RestorableTableView* focused) {
  // Both conditions are needed: a cut that does not come from a button goes to the marker pane
  // even when the set table has the focus. With no set selected the button does nothing, and the
  // early return keeps the cut from reaching the marker pane.
  if (qobject_cast<QAbstractButton*>(sender) != nullptr && focused == setTable_) {
    MolecularMarkerSet_DisplayManager* manager = markerSetManager();
    if (manager != nullptr && !manager->markerSetsController().selectionIndexes().empty())
      manager->removeMarkerSetsAtArrangedIndexes(manager->markerSetsController().selectionIndexes());
    return;
  }
  MolecularMarker_Display::cut(sender, focused);
}

void MolecularMarkerSet_Display::pasteIntoCurrentSet() {
  MolecularMarkerSet_DisplayManager* manager = markerSetManager();
  MolecularMarkerGroup* group = manager != nullptr ? manager->molecularMarkerGroup() : nullptr;
  if (group == nullptr) return;
  // A copy taken before the paste, against which the group is compared afterwards. If the group
  // held A and B and now holds A, B and C, only C is put into the current set. Without a current
  // set the pasted markers belong to the group alone.
  const std::vector<MolecularMarker*> before = group->molecularMarkers();
  paste();
  // The pasted markers join the current set, so that the marker table shows them.
  if (MarkerSet* set = manager->currentMarkerSet()) {
    for (MolecularMarker* marker : group->molecularMarkers())
      if (std::ranges::find(before, marker) == before.end())
        ignoreResult(set->mutableMolecularMarkers().insert(marker), "a pasted marker of the set's own group joins the set");
    manager->readMarkerRows();
    displayTitleOfContent();
  }
}

void MolecularMarkerSet_Display::createMolecularMarkerView() {
  MolecularMarkerSet_DisplayManager* manager = markerSetManager();
  MolecularMarkerGroup* group = manager != nullptr ? manager->molecularMarkerGroup() : nullptr;
  PaneGridHost* host = gridHost();
  if (group != nullptr && host != nullptr) {
    const Point place = viewLocationInWindow();
    const Value::Dictionary context{{"position", Value(Value::Array{Value(place.x), Value(place.y)})}};
    // The replacement is opened while this pane still stands, because its position, its neighbour
    // and the links to recreate are all taken from here. DisplayPane::cut comes last for that
    // reason, and naming the class bypasses the cut of the marker pane.
    const auto replacement = paneEnvironment().requests().openPane(
        {.nextTo = this, .dataObject = RepresentedObject{.storedObject = group}, .context = context});
    if (replacement == nullptr)
      logWarning(displaysLogCategory, "The marker pane of \"" + group->objectName() + "\" could not be made.");
    else
      recreateLinksOf(*manager, *replacement);
  }
  DisplayPane::cut();
}

// ---- Menus, information, colours

void MolecularMarkerSet_Display::generateContextMenu() {
  MolecularMarker_Display::generateContextMenu();
  // The menu is built anew on each call. Without the delete, every earlier menu would stay a child
  // of the pane until the pane itself is destroyed.
  delete setMenu_;
  setMenu_ = new QMenu(this);
  QFont font = QApplication::font("QMenu");
  font.setPixelSize(setMenuFontPixelSize);
  setMenu_->setFont(font);
  DisplayPane::addToContextMenu(setMenu_);
  paneCommandItems().validateOnShow(*setMenu_);
}

std::vector<MenuCommand> MolecularMarkerSet_Display::paneCommands() const {
  std::vector<MenuCommand> commands = MolecularMarker_Display::paneCommands();
  // The command is replaced where it stands, so the menu keeps the order of the marker pane's
  // commands.
  for (MenuCommand& command : commands)
    if (command.selector == displayMarkerSetViewSelector) command = markerViewCommand;
  return commands;
}

std::vector<MenuCommand> MolecularMarkerSet_Display::menuCommands() {
  return {markerGroupCommands().begin(), markerGroupCommands().end()};
}

CreationInfo MolecularMarkerSet_Display::creationInfo() const {
  CreationInfo info = MolecularMarker_Display::creationInfo();
  // Overwrites whatever the marker pane stored under this key, so that the info names this pane's
  // view and not the plain marker pane's.
  info.context[std::string(PaneFactoryTable::typeOfViewKey)] = Value(std::string(MolecularMarkerSet_DisplayManager::viewNib));
  return info;
}

void MolecularMarkerSet_Display::setBackgroundColor(const QColor& color) {
  if (setTable_ != nullptr) colourTable(*setTable_, color);
  MolecularMarker_Display::setBackgroundColor(color);
}

// The control keeps to the top right corner of the set table's visible rows, the control offset
// below the table's top.
void MolecularMarkerSet_Display::placePaneControl() {
  DrawContainer* controls = paneControls().view();
  if (controls == nullptr || setTable_ == nullptr) return;
  // The horizontal place comes from the viewport and the vertical one from the table's top edge,
  // both in pane coordinates. QRect::right() is left + width - 1, hence the + 1. With a viewport
  // at 0 that is 300 wide, an offset of 5 and a control 40 wide, x is 299 + 1 - 2 - 5 - 40 = 253.
  // A table narrower than the control would give a negative x, which is raised to 0.
  const QRect visible(setTable_->viewport()->mapTo(this, QPoint(0, 0)), setTable_->viewport()->size());
  const QSize size = controls->size();
  const int x = visible.right() + 1 - setControlInset - static_cast<int>(paneControls().offsetSize().width) - size.width();
  const int y = setTable_->mapTo(this, QPoint(0, 0)).y() + setControlInset + static_cast<int>(controlOffsetHeight);
  controls->move(std::max(x, 0), y);
  controls->raise();
}

// ---- Actions

bool MolecularMarkerSet_Display::respondsToAction(std::string_view selector) const {
  return selector == createMolecularMarkerViewSelector || MolecularMarker_Display::respondsToAction(selector);
}

bool MolecularMarkerSet_Display::validateAction(std::string_view selector) const {
  if (selector == createMolecularMarkerViewSelector) {
    MolecularMarkerSet_DisplayManager* manager = markerSetManager();
    return manager != nullptr && manager->molecularMarkerGroup() != nullptr;
  }
  // This pane is the set view already.
  if (selector == displayMarkerSetViewSelector) return false;
  return MolecularMarker_Display::validateAction(selector);
}

void MolecularMarkerSet_Display::performAction(std::string_view selector, QObject* sender) {
  // Null when the focus is on anything but a RestorableTableView; add and cut then act as for
  // focus outside the tables.
  const auto* focused = dynamic_cast<const RestorableTableView*>(QApplication::focusWidget());
  if (selector == addSelector) add(focused);
  else if (selector == cutSelector || selector == pasteSelector) {
    // Cut may remove the pane.
    const QPointer<MolecularMarkerSet_Display> self(this);
    if (selector == cutSelector) cut(sender, focused);
    else pasteIntoCurrentSet();
    // The sets' marker counts follow markers added or deleted.
    if (self != nullptr && self->setModel_ != nullptr) self->setModel_->reloadData();
  }
  else if (selector == createMolecularMarkerViewSelector) createMolecularMarkerView();
  else if (selector == displayMarkerSetViewSelector) return;
  else MolecularMarker_Display::performAction(selector, sender);
}

// ---- Window state

Value::Dictionary MolecularMarkerSet_Display::encodeRestorableState() const {
  Value::Dictionary state = MolecularMarker_Display::encodeRestorableState();
  MolecularMarkerSet_DisplayManager* manager = markerSetManager();
  if (manager == nullptr) return state;
  const auto& sets = manager->markerSetsController();
  // Of several selected sets only the one in the lowest row is kept. It is stored as a URI because
  // its row depends on the sort order and on the other sets.
  if (!sets.selectionIndexes().empty())
    if (const MarkerSet* set = manager->markerSetAtRow(*sets.selectionIndexes().begin()))
      state[std::string(selectedMarkerSetURIKey)] = Value(uriOfObject(*set));
  return state;
}

void MolecularMarkerSet_Display::restoreState(const Value::Dictionary& state) {
  MolecularMarkerSet_DisplayManager* manager = markerSetManager();
  if (manager == nullptr) return;
  // The very set named, when it is a row; a set gone (or of another store) selects nothing.
  if (const auto entry = state.find(std::string(selectedMarkerSetURIKey)); entry != state.end() && entry->second.stringValue() != nullptr) {
    // A URI that leads to no object or to one of another class becomes nullptr here, for which
    // rowOfMarkerSet finds no row. The set is selected before the marker pane restores its part,
    // since the marker table lists the markers of the current set.
    const auto* set = dynamic_cast<const MarkerSet*>(paneEnvironment().objectOfURI(*entry->second.stringValue()));
    if (const std::optional<std::size_t> row = manager->rowOfMarkerSet(set))
      manager->markerSetsController().setSelectionIndexes({*row});
  }
  MolecularMarker_Display::restoreState(state);
}

// ---- Events

bool MolecularMarkerSet_Display::eventFilter(QObject* watched, QEvent* event) {
  if (setTable_ != nullptr && watched == setTable_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        // The manager is only told of the click; returning false lets the table handle the press
        // too, so selecting rows still works.
        if (MolecularMarkerSet_DisplayManager* manager = markerSetManager()) manager->mouseClickedInTable();
        return false;
      case QEvent::ContextMenu:
        if (setMenu_ != nullptr) {
          // popup returns at once instead of waiting for a choice. Returning true ends the event
          // here, so the table does not handle it as well.
          setMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
          return true;
        }
        return false;
      case QEvent::Resize:
        // The viewport also changes size when a scroll bar appears or goes, which moves the edge
        // the control is aligned to.
        placePaneControl();
        return false;
      default:
        return false;
    }
  }
  return MolecularMarker_Display::eventFilter(watched, event);
}

}  // namespace tessivane
