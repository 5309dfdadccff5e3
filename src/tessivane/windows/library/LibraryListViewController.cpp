/*
 * Shows the objects of one source list entry in a sortable table and carries the user's actions on
 * them: renaming, dragging, deleting, exporting and joining search results. The entry's changes
 * arrive through an observation and are applied to rows_, which the model reads and the table
 * displays; the table's selection is mirrored back into rows_, where the actions find it. Sorting
 * works on texts kept per sort key in sortTexts_, shared with the active sort descriptors, so they
 * must be cleared or replaced when names are to be read anew. The view is built on first use, and
 * callbacks that come later are tied to the table or to alive_.
 */
#include "tessivane/windows/library/LibraryListViewController.h"

#include <optional>

#include <QtCore/QTimer>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

#include "foundations/ProcessServices.h"
#include "foundations/Sorting.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/StoredObject.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/application/TableOfContentEntries.h"
#include "tessivane/application/TableOfContentObject.h"
#include "tessivane/displays/framework/StoredObjectMimeData.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"
#include "tessivane/windows/collection/rules/CollectionListTables.h"
#include "tessivane/windows/library/FolderXMLExport.h"
#include "tessivane/windows/library/rules/LibraryTableActionRules.h"

namespace tessivane {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString listText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Null for a row past the end, for an object that is gone and for one that is no StoredObject, so
// the columns have a single case to check.
const StoredObject* listedObjectAt(const LibraryListViewController::Rows& rows, std::size_t row) {
  return row < rows.count() ? dynamic_cast<const StoredObject*>(rows.objectAtArrangedIndex(row).get()) : nullptr;
}

// The ordering of the rows by one of the lists' sort keys; none for an unknown key. Texts are read
// once per object into texts and sorted by their bytes.
std::optional<LibraryListViewController::Rows::SortDescriptor> listSortDescriptorFor(
    const LibraryListRules::SortKey& key, const std::shared_ptr<LibraryListViewController::SortTexts>& texts) {
  using Descriptor = LibraryListViewController::Rows::SortDescriptor;
  // The key is captured by reference, as it is used only while the descriptor is being made. The
  // reading function inside outlives this call and so holds texts and read by value.
  const auto byText = [&key, texts](auto read) {
    return Descriptor{.key = key.key, .ascending = key.ascending, .text = [texts, read](const ManagedObjectHandle& row) -> std::string_view {
                        // Without an object ID there is nothing to keep the text under; such a row
                        // sorts as an empty text.
                        if (!row.objectID()) return {};
                        // The entry is inserted empty and then filled, so an object that cannot be
                        // read keeps an empty text and is not tried again until the map is
                        // cleared. The returned view points into the map, which the descriptor
                        // keeps alive through its shared pointer.
                        auto [found, added] = texts->try_emplace(*row.objectID());
                        if (added) {
                          const auto* object = dynamic_cast<const StoredObject*>(row.get());
                          if (object != nullptr) found->second = read(*object);
                        }
                        return found->second;
                      }};
  };
  if (key.key == LibraryListRules::nameColumn || key.key == LibraryListRules::objectNameKey)
    return byText([](const StoredObject& object) { return object.objectName(); });
  if (key.key == LibraryListRules::kindColumn) return byText([](const StoredObject& object) { return object.kindOfObject(); });
  // Rows are ordered by their row number in the store, and a row whose object is gone counts as 0.
  if (key.key == LibraryListRules::creationKey)
    return Descriptor{.key = key.key, .ascending = key.ascending, .compare = [](const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
      const auto number = [](const ManagedObject* object) {
        return object != nullptr ? static_cast<std::uint64_t>(sqlRowNumber(*object)) : std::uint64_t{0};
      };
      const std::uint64_t first = number(a.get());
      const std::uint64_t second = number(b.get());
      // The numbers are compared, not subtracted, since an unsigned difference would wrap: 3
      // against 5 gives -1, 5 against 3 gives 1, equal numbers give 0.
      return first < second ? -1 : (second < first ? 1 : 0);
    }};
  return std::nullopt;
}

}  // namespace

// The entry is kept by reference and must outlive the controller. Nothing is read from it until
// the view is built.
LibraryListViewController::LibraryListViewController(TableOfContentObject& entry, std::string nibName,
                                                     std::function<bool(std::string_view key)> boolDefault)
    : entry_(entry), nibName_(std::move(nibName)), boolDefault_(std::move(boolDefault)) {}

// The observation ends first, as its callback changes rows_. The table is then parted from the
// model before its widgets are deleted; deleting view_ also deletes the table, its child.
LibraryListViewController::~LibraryListViewController() {
  displayedObjectsChanges_.cancel();
  if (table_ != nullptr) table_->setModel(nullptr);
  delete view_.data();
}

QWidget* LibraryListViewController::presentedView() {
  if (view_ == nullptr) buildView();
  return view_;
}

bool LibraryListViewController::isObjectStore() const { return entry_.identifier() == objectStoreIdentifier; }

// The order counts: columns are set before the table gets its model, the selection is mirrored
// after that, and the sort setter is in place before the first rows and the initial sorting
// arrive.
void LibraryListViewController::buildView() {
  view_ = new QWidget;
  view_->setObjectName(listText(nibName_));
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(0, 0, 0, 0);
  table_ = new LibraryTableView(view_);
  table_->setObjectName(QStringLiteral("libraryObjectsTable"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  table_->setWordWrap(false);
  table_->setDragEnabled(true);
  table_->setDragDropMode(QAbstractItemView::DragOnly);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->horizontalHeader()->setSectionsClickable(true);
  // The table is the delegate's parent and deletes it; the view itself does not take ownership of
  // a delegate.
  table_->setItemDelegate(new CellDelegate(table_));
  layout->addWidget(table_);

  model_ = std::make_unique<ArrayControllerModel>([this] { return rows_.count(); });
  std::vector<ColumnDescriptor> columns;
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(LibraryListRules::nameColumn),
      .title = QStringLiteral("Name"),
      .value = [this](std::size_t row) {
        const StoredObject* object = listedObjectAt(rows_, row);
        return object != nullptr ? QString::fromStdString(object->objectName()) : QString();
      },
      .setValue = [this](std::size_t row, const QString& name) {
        // The row is checked again when the edit is committed, since rows may have left while the
        // editor was open.
        if (row >= rows_.count()) return;
        auto* object = dynamic_cast<StoredObject*>(rows_.objectAtArrangedIndex(row).get());
        if (object == nullptr) return;
        object->setObjectName(name.toStdString());
        // The renamed row moves to its place, sorted by its new name.
        QTimer::singleShot(0, table_, [this] { table_->setSortDescriptors(table_->sortDescriptors()); });
      },
      .width = 260});
  // The object store lists objects of several kinds, so it alone gets this column; the initial
  // sorting below is told whether the column is there.
  if (isObjectStore())
    columns.push_back(ColumnDescriptor{.identifier = std::string(LibraryListRules::kindColumn),
                                       .title = QStringLiteral("Kind"),
                                       .value = [this](std::size_t row) {
                                         const StoredObject* object = listedObjectAt(rows_, row);
                                         return object != nullptr ? QString::fromStdString(object->kindOfObject()) : QString();
                                       },
                                       .width = 140});
  columns.push_back(ColumnDescriptor{.identifier = "objectDescription",
                                     .title = QStringLiteral("Description"),
                                     .value = [this](std::size_t row) {
                                       const StoredObject* object = listedObjectAt(rows_, row);
                                       return object != nullptr ? QString::fromStdString(object->objectDescription()) : QString();
                                     }});
  const bool hasKindColumn = isObjectStore();
  model_->setColumns(std::move(columns));
  model_->setRowsDragEnabled(true);
  showArrangedObjects(*model_, rows_);
  table_->setModel(model_.get());
  // Done after setModel, because a view gets a new selection model along with its model and a link
  // made earlier would follow the old one.
  mirrorSelection(rows_, *table_->selectionModel(), {});
  // A column without a width of its own, such as the description, keeps the header's size; the
  // last one stretches.
  for (int column = 0; column < model_->columnCount(); ++column)
    if (const int width = model_->columns()[static_cast<std::size_t>(column)].width; width > 0)
      table_->horizontalHeader()->resizeSection(column, width);
  table_->setRowWriter([this](int row) { return pasteboardWriterForRow(row); });
  table_->setSortSetter([this](const std::vector<LibraryListRules::SortKey>& keys) { sortRows(keys); });
  // Clicks on other headers do nothing. The Option key is read at the moment of the click and
  // passed on to choose the sorting.
  QObject::connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, table_, [this](int column) {
    if (model_->columns().at(static_cast<std::size_t>(column)).identifier == LibraryListRules::nameColumn)
      nameHeaderClicked(ModifierMap::current().option);
  });
  table_->setCutHandler([this] { cut(); });
  table_->setXMLExportHandler([this] { exportSelectedAsXML(); });
  // The entries are put together again at each request from the items the rules give for this
  // entry's identifier.
  table_->setMenuProvider([this] {
    std::vector<LibraryTableView::MenuEntry> entries;
    for (LibraryTableActionRules::MenuItem item : LibraryTableActionRules::menuItems(entry_.identifier())) {
      std::function<void()> action;
      switch (item) {
        case LibraryTableActionRules::MenuItem::exportObjects: action = [this] { exportSelected(); }; break;
        // Deleting from the menu and cutting share one path, so both clear the selection in the
        // same way.
        case LibraryTableActionRules::MenuItem::deleteObjects: action = [this] { cut(); }; break;
        case LibraryTableActionRules::MenuItem::joinSearchResults: action = [this] { joinSelectedDatabaseSearchResults(); }; break;
      }
      entries.push_back({listText(LibraryTableActionRules::menuTitle(item)), std::move(action)});
    }
    return entries;
  });
  // The rows are filled before the initial sorting is set, so the sort finds them and can load
  // their faults together.
  followDisplayedObjects();
  table_->setSortDescriptors(LibraryListRules::initialSorting(hasKindColumn));
  resetToolTipRects();
}

// The entry's objects are read once (which starts its fetch) and then followed change by change.
void LibraryListViewController::followDisplayedObjects() {
  // Observing starts before reloadRows reads the objects, so that changes brought by the fetch
  // which that reading starts are not missed.
  displayedObjectsChanges_ = entry_.observe(std::string(TableOfContentObject::displayedObjectsKey), [this](const Change& change) {
    if (change.kind == ChangeKind::insertion) {
      std::vector<ManagedObjectHandle> added;
      for (ManagedObject* object : entry_.changingObjects()) added.emplace_back(object);
      // The rows' sort texts are read now, with the slice that brings them, not all at the sort.
      loadRowFaults(added);
      // The returned text is not used: the call only fills the map of that sort key. A descriptor
      // that orders by compare has no text function and is passed over.
      for (const Rows::SortDescriptor& descriptor : rows_.sortDescriptors())
        if (descriptor.text)
          for (const ManagedObjectHandle& row : added) descriptor.text(row);
      // The new rows are moved away here, so loading and reading them has to come before.
      rows_.addObjects(std::move(added));
      scheduleRearrangement();
    } else if (change.kind == ChangeKind::removal) {
      const TableOfContentObject::ObjectSet& leaving = entry_.changingObjects();
      // All row numbers are gathered first and removed in one call. Taking rows 1 and 3 out one by
      // one would shift the second to 2 after the first removal.
      Rows::IndexSet indexes;
      for (std::size_t row = 0; row < rows_.count(); ++row)
        if (leaving.contains(rows_.objectAtArrangedIndex(row).get())) indexes.insert(row);
      rows_.removeObjectsAtArrangedObjectIndexes(std::move(indexes));
    } else {
      // A change of any other kind names no single rows to add or remove, so the whole list is
      // read again.
      reloadRows();
    }
  });
  reloadRows();
}

// Rows added join at the end; once the additions of a burst are in, the rows are sorted again.
void LibraryListViewController::scheduleRearrangement() {
  // The flag folds a burst into one sort: of five insertions in one turn of the event loop the
  // first sets the timer and the other four return here. Without a table there is nothing to tie
  // the timer to.
  if (rearrangementScheduled_ || table_ == nullptr) return;
  rearrangementScheduled_ = true;
  QTimer::singleShot(0, table_, [this] {
    // Reset before sorting, so that an insertion arriving from here on can schedule the next sort.
    rearrangementScheduled_ = false;
    rows_.rearrangeObjects();
  });
}

// A sort reads each row's name: the rows not read yet are read with one request, not one each.
void LibraryListViewController::loadRowFaults(const std::vector<ManagedObjectHandle>& rows) {
  ObjectList faults;
  // One context serves the whole request, that of the last fault found, so the rows must come from
  // the same one. It stays null when no row is a fault, and then no request is made: of 200 rows
  // with 30 faults, 30 are asked for at once.
  ManagedObjectContext* context = nullptr;
  for (const ManagedObjectHandle& row : rows) {
    ManagedObject* object = row.get();
    if (object == nullptr || !object->isFault()) continue;
    context = object->managedObjectContext();
    faults.push_back(object);
  }
  if (context == nullptr) return;
  ignoreResult(context->loadFaults(faults), "a row that cannot be read is sorted by what it shows");
}

void LibraryListViewController::reloadRows() {
  // The maps are emptied, not replaced, because the active sort descriptors hold the same ones.
  // Without this the rows would be sorted by names read before the reload.
  for (const std::shared_ptr<SortTexts>& texts : sortTexts_) texts->clear();
  std::vector<ManagedObjectHandle> objects;
  for (ManagedObject* object : entry_.displayedObjects()) objects.emplace_back(object);
  loadRowFaults(objects);
  rows_.setContent(std::move(objects));
}

void LibraryListViewController::sortRows(const std::vector<LibraryListRules::SortKey>& keys) {
  std::vector<Rows::SortDescriptor> descriptors;
  // New maps are made for the new keys, so names are read afresh, also when the same keys are set
  // again after a rename. The old descriptors keep their own maps alive until setSortDescriptors
  // replaces them.
  sortTexts_.clear();
  for (const LibraryListRules::SortKey& key : keys) {
    sortTexts_.push_back(std::make_shared<SortTexts>());
    // An unknown key adds no descriptor; its map merely stays empty.
    if (auto descriptor = listSortDescriptorFor(key, sortTexts_.back())) descriptors.push_back(std::move(*descriptor));
  }
  // Comes before the descriptors are set, since the sort reads the names and would otherwise load
  // faults row by row.
  loadRowFaults(rows_.content());
  rows_.setSortDescriptors(std::move(descriptors));
  // The arrow stands on the name column whichever key sorts, and shows the direction of the first
  // key. The column is -1 before the model exists, and then no arrow is set.
  const int nameColumn = model_ != nullptr ? model_->columnIndex(LibraryListRules::nameColumn) : -1;
  if (table_ != nullptr && nameColumn >= 0 && !keys.empty()) {
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->horizontalHeader()->setSortIndicator(nameColumn, keys.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

void LibraryListViewController::nameHeaderClicked(bool option) {
  if (table_ == nullptr) return;
  // The new sorting follows from the current one and the Option key, and goes to the table, whose
  // sort setter brings it to sortRows.
  table_->setSortDescriptors({LibraryListRules::sortingForNameHeaderClick(table_->sortDescriptors(), option)});
}

// Null means the row cannot be dragged: it is out of range, its object is gone or deleted, or
// there is nothing to offer.
std::unique_ptr<QMimeData> LibraryListViewController::pasteboardWriterForRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.count()) return nullptr;
  const ManagedObjectHandle dragged = rows_.objectAtArrangedIndex(static_cast<std::size_t>(row));
  const ManagedObject* object = dragged.get();
  if (object == nullptr || object->isDeleted()) return nullptr;
  PasteboardItems::PromisedItem item;
  if (isObjectStore()) {
    // The reference is made when the data is asked for, not when the drag starts. The lambda
    // therefore holds the handle and looks again, as the object may be gone by then; the answer is
    // then empty.
    item.emplace_back(listText(StoredObjectPasteboard::objectStoreObjectsType), [dragged]() -> QByteArray {
      const ManagedObject* shown = dragged.get();
      if (shown == nullptr) return {};
      const Data reference = StoredObjectPasteboard::archivedObjectReference(*shown);
      // QByteArray copies the bytes, so the result outlives the local reference.
      return QByteArray(reinterpret_cast<const char*>(reference.data()), static_cast<qsizetype>(reference.size()));
    });
  } else {
    item = StoredObjectMimeData::draggedRowItem(*dragged.get(), CollectionListTables::dragTypeNamesOfObject(*object));
  }
  if (item.empty()) return nullptr;
  return PasteboardItems::promisedMimeData({std::move(item)});
}

// Skips selected rows past the end as well as gone or deleted objects, so the result can be
// shorter than the selection, or empty.
std::vector<ManagedObject*> LibraryListViewController::selectedObjects() const {
  std::vector<ManagedObject*> objects;
  for (std::size_t row : rows_.selectionIndexes()) {
    if (row >= rows_.count()) continue;
    ManagedObject* object = rows_.objectAtArrangedIndex(row).get();
    if (object != nullptr && !object->isDeleted()) objects.push_back(object);
  }
  return objects;
}

void LibraryListViewController::exportSelectedAsXML() {
  // The row count is checked because the next line reads row 0.
  if (table_ == nullptr || table_->window() == nullptr || rows_.count() == 0) return;
  // The services come from the context of the first row, selected or not, as any listed object
  // leads to them.
  ManagedObject* any = rows_.objectAtArrangedIndex(0).get();
  const std::optional<ProcessServices> services = ProcessServices::of(any != nullptr ? any->managedObjectContext() : nullptr);
  if (!services) return;
  std::vector<ManagedObjectID> ids;
  // Object IDs are passed on instead of the objects because the files are written in the
  // background, away from the main context. With nothing selected the list is empty and the folder
  // is still asked for.
  for (ManagedObject* object : selectedObjects()) ids.push_back(object->objectID());
  FolderXMLExport::chooseFolderAndExport(table_->window(), *services, std::move(ids));
}

void LibraryListViewController::exportSelected() {
  if (actions_.exportObjects) actions_.exportObjects(selectedObjects());
}

void LibraryListViewController::cut() {
  std::vector<ManagedObject*> objects = selectedObjects();
  // With nothing to delete, or no delete action set, the selection is just cleared.
  if (objects.empty() || !actions_.deleteObjects) {
    rows_.setSelectionIndexes({});
    return;
  }
  // The selection is cleared when the deletion calls back, which may be after this controller is
  // gone. The weak pointer to alive_ tells: it no longer locks once the controller has released
  // it, and this is then not touched.
  actions_.deleteObjects(objects, [alive = std::weak_ptr<bool>(alive_), this] {
    if (alive.lock() != nullptr) rows_.setSelectionIndexes({});
  });
}

void LibraryListViewController::joinSelectedDatabaseSearchResults() {
  // Does nothing until the action has been set, as in exportSelected.
  if (actions_.joinSearchResults) actions_.joinSearchResults(selectedObjects());
}

void LibraryListViewController::resetToolTipRects() {
  if (table_ == nullptr) return;
  // Tips are off when no function for reading the defaults was given; calling an empty
  // std::function would throw.
  const bool tips = boolDefault_ && boolDefault_(displayInfoMessagesKey);
  // The texts break lines with carriage returns, which are turned into line feeds for Qt. An empty
  // string takes away a tip set earlier, so calling this again after the setting changes is
  // enough.
  table_->setToolTip(tips ? listText(LibraryListRules::listToolTip(nibName_)).replace(QLatin1Char('\r'), QLatin1Char('\n')) : QString());
  table_->horizontalHeader()->setToolTip(tips ? listText(LibraryListRules::tableHeaderToolTip) : QString());
}

}  // namespace tessivane
