// DataCollectionTableView: help, menu, adding panes, sorting, following the parent's widths and
// dragging rows out.
#include "tessivane/windows/collection/DataCollectionTableView.h"

#include <QtCore/QItemSelectionModel>
#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <algorithm>

#include "foundations/ProcessServices.h"
#include "stored/DataCollection.h"
#include "stored/StoredObject.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/windows/collection/CollectionRowDeletion.h"
#include "tessivane/windows/collection/DataCollectionListViewController.h"
#include "tessivane/windows/collection/rules/CollectionListTables.h"
#include "tessivane/windows/library/AssistantViewController.h"
#include "tessivane/windows/library/FolderXMLExport.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/WindowContent.h"

namespace tessivane {

namespace {

// The length is passed along because a string_view need not end in a zero byte. fromUtf8 copies
// the characters, so the title does not depend on text afterwards.
QString menuTitle(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives null both when the handle yields no object and when the object is of another class, since
// dynamic_cast of a null pointer is null. The text comparisons below read either case as an empty
// string.
const StoredObject* storedObject(const ManagedObjectHandle& handle) {
  return dynamic_cast<const StoredObject*>(handle.get());
}

// Names and kinds read without regard to the case of ASCII letters first, so that "b" follows "A".
int compareTexts(const std::string& left, const std::string& right) {
  // Folds the bytes A to Z and leaves the rest as they are, so letters beyond ASCII keep their
  // case. Going through unsigned char keeps UTF-8 bytes from 0x80 up above the ASCII letters; as
  // signed values they would sort below them.
  const auto folded = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
  };
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t index = 0; index < common; ++index) {
    const unsigned char a = folded(left[index]);
    const unsigned char b = folded(right[index]);
    // The first differing byte decides. "a" against "B" compares a with b and gives -1, while the
    // raw bytes would put B (0x42) before a (0x61).
    if (a != b) return a < b ? -1 : 1;
  }
  // When one text begins the other, the shorter comes first: "Run" before "run 2".
  if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
  // Texts that differ in case alone still need a fixed order, so the raw bytes decide: "Data"
  // comes before "data", as D is 0x44 and d is 0x64. Zero is left for identical texts.
  return left.compare(right);
}

// Orders rows by the number read from the URI of their object ID; a handle without an ID counts as
// 0. The 64-bit numbers are compared and not subtracted, because a difference cut down to int
// could change its sign.
int compareRowNumbers(const ManagedObjectHandle& left, const ManagedObjectHandle& right) {
  const auto number = [](const ManagedObjectHandle& handle) {
    return handle.objectID() ? CollectionListSorting::sqlRowNumber(handle.objectID()->uriRepresentation()) : 0;
  };
  const std::int64_t a = number(left);
  const std::int64_t b = number(right);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The comparison of rows by key; none for a key the rows do not sort by. Rows of objects gone
// read as empty.
std::function<int(const ManagedObjectHandle&, const ManagedObjectHandle&)> comparisonFor(std::string_view key) {
  using Text = std::string (*)(const StoredObject&);
  // The lambdas below capture nothing and so convert to this plain function pointer. The
  // comparison returned holds a copy of the pointer and nothing of key, whose characters may be
  // gone when the rows are sorted.
  Text text = nullptr;
  if (key == CollectionListSorting::nameKey)
    text = [](const StoredObject& object) { return object.objectName(); };
  else if (key == CollectionListSorting::kindKey)
    text = [](const StoredObject& object) { return object.kindOfObject(); };
  else if (key == CollectionListTables::descriptionColumn)
    text = [](const StoredObject& object) { return object.shortObjectDescription(); };
  if (text != nullptr) {
    return [text](const ManagedObjectHandle& left, const ManagedObjectHandle& right) {
      const StoredObject* a = storedObject(left);
      const StoredObject* b = storedObject(right);
      // Both texts are read again for each comparison, so a sort goes by what the objects say at
      // that moment.
      return compareTexts(a != nullptr ? text(*a) : std::string(), b != nullptr ? text(*b) : std::string());
    };
  }
  if (key == CollectionListSorting::rowNumberKey) return compareRowNumbers;
  // An empty std::function: calling it would throw std::bad_function_call, so it has to be tested
  // before use.
  return {};
}

}  // namespace

DataCollectionTableView::DataCollectionTableView(QWidget* parent) : RestorableTableView(parent) {}

DataCollectionTableView::~DataCollectionTableView() {
  // Qt would drop the connection itself, but not before the QObject base is destroyed, when this
  // class's members are already gone. Ending it here keeps followParentColumn from running on
  // them.
  QObject::disconnect(parentResize_);
}

// ---- Following the parent's widths

void DataCollectionTableView::setParentTableView(QTableView* parent) {
  // The previous following ends first, or two parents would both set widths here. Disconnecting a
  // connection that was never made does nothing.
  QObject::disconnect(parentResize_);
  parent_ = parent;
  // Widths the parent has already are not taken over; a column changes here when the parent's
  // column is next resized.
  if (parent == nullptr) return;
  // The table is the connection's context: the following ends with either table.
  parentResize_ =
      QObject::connect(parent->horizontalHeader(), &QHeaderView::sectionResized, this,
                       [this](int logicalColumn, int, int newSize) { followParentColumn(logicalColumn, newSize); });
}

// Columns are matched by identifier and not by index, since the two tables may order them
// differently: the parent's column 3 can be column 0 here. A column that has no counterpart is
// passed over.
void DataCollectionTableView::followParentColumn(int logicalColumn, int newSize) {
  if (parent_ == nullptr || parent_->model() == nullptr || model() == nullptr) return;
  const QString identifier =
      parent_->model()->headerData(logicalColumn, Qt::Horizontal, ColumnIdentifierRole).toString();
  // Without this test a parent column that has no identifier would match the first column here
  // that has none either.
  if (identifier.isEmpty()) return;
  for (int column = 0; column < model()->columnCount(); ++column) {
    if (model()->headerData(column, Qt::Horizontal, ColumnIdentifierRole).toString() != identifier) continue;
    horizontalHeader()->resizeSection(column, newSize);
    return;
  }
}

// ---- Help and menu

std::vector<AssistantEntry> DataCollectionTableView::generateAssistantInfoText() {
  // assistantInfo() hands out this member by reference, so it has to be filled here before the
  // assistant has anything to show. The caller gets a copy.
  assistantInfo_ = CollectionListTables::tableAssistantInfo();
  generateContextMenu();
  return assistantInfo_;
}

void DataCollectionTableView::generateContextMenu() {
  // Deleting the menu deletes its actions too, which takes them out of a menu they were inserted
  // into by contextMenuForEvent. On the first call the pointer is null and the delete does
  // nothing.
  delete menu_.data();
  menu_ = new QMenu(this);
  menu_->setFont(QApplication::font("QMenu"));
  for (auto [title, selector] :
       {std::pair{addViewsTitle, addViewsForSelectedDataObjectsSelector}, {deleteTitle, cutSelector}}) {
    QAction* action = menu_->addAction(menuTitle(title));
    // The lambda keeps selector as a view, which holds because it points at a static constant of
    // the class. The action goes along as the sender and lives as long as the connection, since
    // its destruction ends it.
    QObject::connect(action, &QAction::triggered, this, [this, selector, action] { performAction(selector, action); });
  }
}

QMenu* DataCollectionTableView::ownMenu() const {
  return menu_;
}

QMenu* DataCollectionTableView::contextMenuForEvent() {
  QMenu* menu = menuForEvent();
  // With no menu from the base there is nothing to insert into, and before generateContextMenu has
  // run there is nothing to insert.
  if (menu == nullptr || menu_ == nullptr) return menu;
  const QList<QAction*> own = menu_->actions();
  const QList<QAction*> shown = menu->actions();
  // Guards against a menu that is handed out again on the next right click: once the own actions
  // are in it, a second pass would add another separator.
  const bool added = std::any_of(shown.begin(), shown.end(), [&own](QAction* action) { return own.contains(action); });
  if (!added) {
    // Inserting before the first action puts the own items on top: Add Views, Delete, separator,
    // then what was there. With an empty menu first is null, and Qt appends instead.
    QAction* first = shown.isEmpty() ? nullptr : shown.front();
    menu->insertActions(first, own);
    menu->insertSeparator(first);
  }
  // Set on each call, since the selection may have changed since the last one. The actions are
  // shared by both menus, so their state changes in both.
  const bool hasSelection = rows_ != nullptr && !rows_->selectionIndexes().empty();
  for (QAction* action : own) action->setEnabled(hasSelection);
  return menu;
}

void DataCollectionTableView::focusInEvent(QFocusEvent* event) {
  RestorableTableView::focusInEvent(event);
  if (WindowContent* content = WindowContent::ofWidget(this))
    if (UtilityViewController* utility = content->utilityViewController())
      utility->assistantViewController().setRepresentedObject(this);
}

void DataCollectionTableView::contextMenuEvent(QContextMenuEvent* event) {
  // popup returns at once and does not wait for a choice; a chosen item comes back later through
  // its triggered signal.
  if (QMenu* menu = contextMenuForEvent()) menu->popup(event->globalPos());
  // Accepted even when no menu is shown, so that the event does not travel on to the parent
  // widget.
  event->accept();
}

// ---- Adding panes

void DataCollectionTableView::addViewOfDataObject(long long clickedRow) {
  if (rows_ == nullptr || list_ == nullptr) return;
  // Turns the signed row into an index within the rows, or nothing. performAction passes -1 when
  // there is no current row.
  const std::optional<std::size_t> row = CollectionListTables::clickedRowWithin(clickedRow, rows_->count());
  if (!row) return;
  ManagedObject* object = rows_->objectAtArrangedIndex(*row).get();
  if (object == nullptr || object->isDeleted()) return;
  // The selection changes after the list has taken the pane, so a refused one leaves the selection
  // as it was.
  if (!list_->addViewForDataObject(*object)) return;
  rows_->setSelectionIndexes({*row});
  list_->panesAdded();
}

// Gathers the objects in the order of the selection indexes and skips those gone or marked
// deleted. The pointers are not owned, so callers use them at once and do not keep them.
std::vector<ManagedObject*> DataCollectionTableView::selectedObjects() const {
  std::vector<ManagedObject*> objects;
  if (rows_ == nullptr) return objects;
  for (std::size_t row : rows_->selectionIndexes())
    if (ManagedObject* object = rows_->objectAtArrangedIndex(row).get(); object != nullptr && !object->isDeleted())
      objects.push_back(object);
  return objects;
}

void DataCollectionTableView::addViewsForSelectedDataObjects() {
  if (list_ == nullptr) return;
  bool added = false;
  // The call stands before the || on purpose: with added first, the short circuit would stop
  // adding panes after the first success.
  for (ManagedObject* object : selectedObjects()) added = list_->addViewForDataObject(*object) || added;
  // The list is told once for the whole batch, and not at all when no pane was added.
  if (added) list_->panesAdded();
}

// ---- Sorting

void DataCollectionTableView::setSortDescriptors(std::vector<SortKey> keys) {
  // The keys are kept even without rows, so sortDescriptors() answers correctly; arranging needs
  // the table controller to be set before this call.
  sortKeys_ = CollectionListSorting::pairedKindAndNameSort(std::move(keys));
  if (rows_ == nullptr) return;
  std::vector<Rows::SortDescriptor> descriptors;
  for (const SortKey& key : sortKeys_)
    descriptors.push_back(Rows::SortDescriptor{key.key, key.ascending, comparisonFor(key.key)});
  rows_->setSortDescriptors(std::move(descriptors));
  // The indicator shows the first key, on its column when the table has one.
  auto* arrayModel = dynamic_cast<ArrayControllerModel*>(model());
  // -1 stands for no sort, for a model of another kind and for a key without a column; in these
  // cases the indicator is hidden and not left on an old column.
  const int column = arrayModel != nullptr && !sortKeys_.empty() ? arrayModel->columnIndex(sortKeys_.front().key) : -1;
  horizontalHeader()->setSortIndicatorShown(column >= 0);
  if (column >= 0)
    horizontalHeader()->setSortIndicator(column,
                                         sortKeys_.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Works out the new keys from the present ones and passes them to setSortDescriptors, which pairs,
// arranges and moves the indicator. A click outside the columns does nothing.
void DataCollectionTableView::headerClicked(int logicalColumn, bool optionHeld) {
  auto* arrayModel = dynamic_cast<ArrayControllerModel*>(model());
  if (arrayModel == nullptr || logicalColumn < 0 || logicalColumn >= arrayModel->columnCount()) return;
  const ColumnDescriptor& column = arrayModel->columns()[static_cast<std::size_t>(logicalColumn)];
  if (column.identifier == CollectionListTables::nameColumn) {
    CollectionListSorting::HeaderClickSorting sorting =
        CollectionListSorting::sortingForNameHeaderClick(sortKeys_, optionHeld);
    // A later click replaces the stored prototype; insert_or_assign is needed because insert would
    // keep the old one.
    if (sorting.prototype) prototypes_.insert_or_assign(column.identifier, *sorting.prototype);
    setSortDescriptors(std::move(sorting.keys));
    return;
  }
  if (column.sortKey.empty()) {
    setSortDescriptors(sortKeys_);  // the header's own indicator goes back to the sort shown
    return;
  }
  setSortDescriptors(CollectionListSorting::sortingForHeaderClick(sortKeys_, column.sortKey));
}

std::optional<DataCollectionTableView::SortKey> DataCollectionTableView::sortDescriptorPrototype(
    std::string_view identifier) const {
  // The map's std::less<> lets it be searched with a string_view, without building a string first.
  auto found = prototypes_.find(identifier);
  if (found == prototypes_.end()) return std::nullopt;
  return found->second;
}

// ---- Dragging rows out

void DataCollectionTableView::startDrag(Qt::DropActions supportedActions) {
  if (list_ == nullptr) return;
  const QModelIndex pressed = currentIndex();
  if (!pressed.isValid()) return;
  // The selected rows when the pressed one is among them, else the pressed row alone.
  std::vector<int> rows{pressed.row()};
  if (selectionModel() != nullptr && selectionModel()->isRowSelected(pressed.row())) {
    rows.clear();
    for (const QModelIndex& selected : selectionModel()->selectedRows()) rows.push_back(selected.row());
    // Qt promises no order for selectedRows, which may follow the order of clicking. Rows picked
    // as 7, 2, 4 are passed on as 2, 4, 7.
    std::sort(rows.begin(), rows.end());
  }
  std::unique_ptr<QMimeData> data = list_->pasteboardWriterForRows(this, rows);
  if (data == nullptr) return;
  auto* drag = new QDrag(this);
  // setMimeData takes ownership, hence the release: data must not delete the object as well.
  drag->setMimeData(data.release());
  // exec runs its own event loop and returns once the drag has ended. Copy is the action proposed
  // when the user holds no modifier key.
  drag->exec(supportedActions | Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::CopyAction);
}

// ---- Drops onto the rows

std::pair<long long, bool> DataCollectionTableView::proposedDropRow(int viewportY) const {
  const int row = rowAt(viewportY);
  // rowAt gives -1 below the last row and in an empty table. The row count then means the end of
  // the list, which is 0 when there are no rows.
  if (row < 0) return {model() != nullptr ? model()->rowCount() : 0, false};
  // The band where Qt draws a drop between rows.
  constexpr int betweenRowsMargin = 2;
  const int top = rowViewportPosition(row);
  const int bottom = top + rowHeight(row);
  // For a row from 40 to 60 this holds at 40 and 41 and at 58 and 59. The second test includes its
  // limit because bottom is already the first pixel of the next row.
  const bool betweenRows = viewportY - top < betweenRowsMargin || bottom - viewportY <= betweenRowsMargin;
  return {row, betweenRows};
}

void DataCollectionTableView::dragEnterEvent(QDragEnterEvent* event) {
  // An enter event is also a move event in Qt, so the same check already sets the drop action for
  // the entry point.
  dragMoveEvent(event);
  // Entering is taken so that moves follow; a move decides what the drop does.
  event->accept();
}

void DataCollectionTableView::dragMoveEvent(QDragMoveEvent* event) {
  if (list_ == nullptr) return event->ignore();
  const DragInfo info = dragInfoFromDropEvent(*event, *this);
  const auto [row, betweenRows] = proposedDropRow(event->position().toPoint().y());
  const std::uint32_t operation = list_->validateDrop(this, info, row, betweenRows);
  // Ignoring refuses the drop at this spot; later moves are still delivered and may be accepted
  // elsewhere.
  if (operation == DragOperation::none) return event->ignore();
  event->setDropAction(qtDropActionFromOperation(operation));
  // Plain accept keeps the action just set, while acceptProposedAction would put the proposed one
  // back.
  event->accept();
}

void DataCollectionTableView::dragLeaveEvent(QDragLeaveEvent* event) {
  if (list_ != nullptr) list_->closeDropHint();
  event->accept();
}

void DataCollectionTableView::dropEvent(QDropEvent* event) {
  if (list_ == nullptr) return event->ignore();
  const DragInfo info = dragInfoFromDropEvent(*event, *this);
  const auto [row, betweenRows] = proposedDropRow(event->position().toPoint().y());
  if (!list_->acceptDrop(this, info, row, betweenRows)) return event->ignore();
  // Reports a copy to the drag's source whatever operation was validated, so that a source which
  // removes its data after a move keeps it.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// ---- Responder

namespace {
bool isCreateAction(std::string_view selector) {
  return selector == DataCollectionListViewController::createChromatogramGroupViewSelector ||
         selector == DataCollectionListViewController::createDatabaseGroupViewSelector;
}
}  // namespace

void DataCollectionTableView::exportAsXML() {
  if (window() == nullptr || list_ == nullptr) return;
  // Both lists of the collection, the library objects' list first, each in ascending row order.
  std::vector<ManagedObjectID> ids;
  // Reads the list's two controllers and not rows_, so the result is the same whichever of the two
  // tables gets the action.
  for (Rows* rows : {&list_->libraryDataCollectionTableController(), &list_->dataCollectionTableController()}) {
    for (std::size_t row : rows->selectionIndexes()) {
      // A selection index past the present rows is skipped before it is used for access.
      if (row >= rows->count()) continue;
      ManagedObject* object = rows->objectAtArrangedIndex(row).get();
      if (object != nullptr && !object->isDeleted()) ids.push_back(object->objectID());
    }
  }
  DataCollection* collection = list_->representedCollection();
  const std::optional<ProcessServices> services =
      ProcessServices::of(collection != nullptr ? collection->managedObjectContext() : nullptr);
  // Without the services of the collection's context nothing is exported and no folder is asked
  // for.
  if (!services) return;
  FolderXMLExport::chooseFolderAndExport(window(), *services, std::move(ids));
}

bool DataCollectionTableView::respondsToAction(std::string_view selector) const {
  return selector == addViewsForSelectedDataObjectsSelector || selector == cutSelector ||
         selector == addViewOfDataObjectSelector || isCreateAction(selector) || selector == exportAsXMLSelector ||
         RestorableTableView::respondsToAction(selector);
}

bool DataCollectionTableView::validateAction(std::string_view selector) const {
  // The menu actions need a selection, the same condition by which contextMenuForEvent enables
  // them.
  if (selector == addViewsForSelectedDataObjectsSelector || selector == cutSelector)
    return rows_ != nullptr && !rows_->selectionIndexes().empty();
  if (isCreateAction(selector)) return list_ != nullptr && list_->representedCollection() != nullptr;
  if (selector == addViewOfDataObjectSelector) return true;
  return RestorableTableView::validateAction(selector);
}

void DataCollectionTableView::cut() {
  if (rows_ == nullptr || list_ == nullptr) return;
  // selectedObjects leaves out objects already deleted, so the deletion is not handed them a
  // second time.
  CollectionRowDeletion(*list_, *rows_).deleteSelected(selectedObjects());
}

// Runs the action for a selector, whether it comes from the own menu or along the responder chain.
// The two create actions need a list; without one they go to the base class, like a selector not
// named here.
void DataCollectionTableView::performAction(std::string_view selector, QObject* sender) {
  if (selector == addViewsForSelectedDataObjectsSelector)
    addViewsForSelectedDataObjects();
  else if (selector == cutSelector)
    cut();
  else if (selector == addViewOfDataObjectSelector)
    addViewOfDataObject(currentIndex().isValid() ? currentIndex().row() : -1);
  else if (selector == exportAsXMLSelector)
    exportAsXML();
  else if (selector == DataCollectionListViewController::createChromatogramGroupViewSelector && list_ != nullptr)
    list_->createChromatogramGroupView();
  else if (selector == DataCollectionListViewController::createDatabaseGroupViewSelector && list_ != nullptr)
    list_->createDatabaseGroupView();
  else
    RestorableTableView::performAction(selector, sender);
}

}  // namespace tessivane
