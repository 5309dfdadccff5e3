// TableOfContentController - the model of the library window's source list.
#include "tessivane/windows/library/TableOfContentController.h"

#include <fmt/format.h>

#include <algorithm>

#include <QtGui/QFont>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/UndoManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "tessivane/application/TableOfContentEntries.h"
#include "tessivane/windows/LogCategory.h"

namespace tessivane {

// Serves a two-level Qt tree from two vectors: the library entries, and the IDs of the
// collections, which are resolved to objects through the context on each request. An index carries
// its group in its internal id, so that indexes and paths convert both ways without row objects.
// Adding and removing change the ID vector between Qt's begin and end calls, then move the
// selection and autosave. Removal only marks a collection for deletion, which lets undo clear the
// mark and insert the row again. Undo closures hold the liveness object weakly and do nothing once
// the controller is gone.
struct TableOfContentController::Liveness {
  TableOfContentController* controller;
};

namespace {

// Entries therefore carry id 1 and collections id 2, the literals tested throughout this file.
// Changing the order of the groups, or adding one in front, changes the meaning of those literals.
constexpr quintptr groupRowId = 0;  // a child row's id is 1 + its group's row
constexpr std::string_view objectReplacementCharacter = "\xEF\xBF\xBC";

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

TableOfContentController::TableOfContentController(Environment environment)
    : environment_(std::move(environment)),
      selection_(std::make_unique<QItemSelectionModel>(this)),
      liveness_(std::make_shared<Liveness>(Liveness{this})) {
  library_ = makeGroup("LIBRARY");
  collections_ = makeGroup("COLLECTIONS");
  setupSubnotes();
  // Selecting needs the rows built just before, since index() refuses a row beyond rowCount().
  // This picks the first library entry.
  setSelectionPath({0, 0});
}

TableOfContentController::~TableOfContentController() {
  // This drops the actions registered with the controller as target. The one that
  // removeSelectedCollectionObjects registers on the undo manager itself stays behind, and is
  // harmless because its weak pointer no longer locks.
  if (environment_.applicationUndoManager) environment_.applicationUndoManager().removeAllActionsWithTarget(this);
}

// Builds entry rows as well as the two groups; setupSubnotes then gives the entries their icon and
// fetch requests, which groups go without.
std::unique_ptr<TableOfContentObject> TableOfContentController::makeGroup(std::string title) const {
  auto group = std::make_unique<TableOfContentObject>(*environment_.context, *environment_.mainQueue,
                                                      environment_.dataLibrary);
  group->setName(std::move(title));
  return group;
}

void TableOfContentController::setupSubnotes() {
  // The reset makes Qt's selection model drop its selection, so a caller running this again has to
  // select a row afterwards.
  beginResetModel();
  const bool threeD = environment_.userDefaults != nullptr && environment_.userDefaults->boolForKey(threeDIconsKey);
  entries_.clear();
  for (const TableOfContentEntry& entry : tableOfContentEntries()) {
    auto object = makeGroup(std::string(objectReplacementCharacter) + std::string(entry.title));
    object->setIconName(std::string(threeD ? entry.icon3D : entry.iconFlat));
    object->setObjectsFetchRequests(tableOfContentFetchRequests(entry.identifier));
    entries_.push_back(std::move(object));
  }

  collectionIDs_.clear();
  Expected<ObjectList> fetched = environment_.context->executeFetchRequest(dataCollectionsFetchRequest());
  // A failed fetch leaves the COLLECTIONS group empty, while the library entries stay usable.
  if (!fetched) {
    logError(windowsLogCategory, fmt::format("The data collections cannot be listed: {}", fetched.error().description()));
  } else {
    std::vector<std::pair<std::string, ManagedObjectID>> named;
    for (ManagedObject* object : *fetched) {
      if (auto* collection = dynamic_cast<DataCollection*>(object))
        named.emplace_back(collection->name().value_or(std::string()), collection->objectID());
    }
    // The order comes from collectionNameComesBefore. The stable sort keeps collections that
    // compare equal in the order of the fetch.
    std::ranges::stable_sort(named, [](const auto& a, const auto& b) { return collectionNameComesBefore(a.first, b.first); });
    for (auto& [name, id] : named) collectionIDs_.push_back(id);
  }
  endResetModel();
}

// The new collection is given no name here, so its row shows the untitled title until the user
// types one. Selecting it and autosaving are left to addToTableOfContent.
void TableOfContentController::addCollectionObject() {
  Expected<DataCollection*> collection = environment_.context->insertNewObject<DataCollection>("DataCollection");
  if (!collection) {
    logError(windowsLogCategory, fmt::format("No data collection can be made: {}", collection.error().description()));
    return;
  }
  addToTableOfContent(**collection);
}

void TableOfContentController::addToTableOfContent(DataCollection& collection) {
  const ManagedObjectID id = collection.objectID();
  // A collection already listed is left alone: no second row, no change of selection and no
  // autosave.
  if (std::ranges::find(collectionIDs_, id) != collectionIDs_.end()) return;
  // The selection is read before the insertion moves rows. With four collections and [1, 1]
  // selected, the new row is 2, and the former rows 2 and 3 become 3 and 4.
  const std::size_t position = collectionInsertionIndex(collectionIDs_.size(), selectionPaths());
  insertCollectionRow(position, id);
  setSelectionPath({1, position});
  if (environment_.autosave) environment_.autosave();
}

// The position may equal the number of collections, which appends. Qt requires the vector to
// change strictly between the two calls, or views and the selection model lose track of their
// rows.
void TableOfContentController::insertCollectionRow(std::size_t position, const ManagedObjectID& id) {
  const int row = static_cast<int>(position);
  beginInsertRows(collectionsIndex(), row, row);
  collectionIDs_.insert(collectionIDs_.begin() + static_cast<std::ptrdiff_t>(position), id);
  endInsertRows();
}

void TableOfContentController::removeSelectedCollectionObjects() {
  UndoManager& undoManager = environment_.applicationUndoManager();

  std::vector<std::size_t> rows;
  for (const TableOfContentPath& path : selectionPaths()) {
    if (path.size() == 2 && path[0] == 1) rows.push_back(path[1]);
  }
  // Ascending order matters below: rows are erased from the back, and the front one is used to
  // choose the next selection.
  std::ranges::sort(rows);
  // The selection is narrowed to the collections concerned, so that a library entry selected along
  // with them does not look affected while the question is shown.
  selection_->clearSelection();
  for (std::size_t row : rows) selection_->select(indexOfPath({1, row}), QItemSelectionModel::Select);

  std::vector<std::string> names;
  for (std::size_t row : rows) {
    DataCollection* collection = collectionOf(indexOfPath({1, row}));
    names.push_back(collection != nullptr ? collection->name().value_or(std::string()) : std::string());
  }
  // Without a selected collection there is nothing to confirm, and no question is asked.
  bool confirmed = !rows.empty();
  UserDefaults* defaults = environment_.userDefaults;
  if (confirmed && (defaults == nullptr || !defaults->boolForKey(deleteWarningSuppressionKey))) {
    bool suppress = false;
    // A missing confirmRemoval counts as a refusal, so nothing is removed unasked unless the
    // stored setting suppresses the question.
    confirmed = environment_.confirmRemoval && environment_.confirmRemoval(collectionRemovalQuestion(names), suppress);
    if (suppress && defaults != nullptr)
      ignoreResult(defaults->setObject(deleteWarningSuppressionKey, Value(true)), "the question comes again next time");
  }

  if (confirmed) {
    std::set<ManagedObjectID> ids;
    // This must run before the rows are erased, because collectionOf resolves a row through
    // collectionIDs_. The undo closure keeps IDs instead of pointers and looks the objects up when
    // it runs.
    for (std::size_t row : rows) {
      if (DataCollection* collection = collectionOf(indexOfPath({1, row}))) {
        collection->setDestinedForDeletion(true);
        ids.insert(collection->objectID());
      }
    }
    const std::weak_ptr<Liveness> weakController = liveness_;
    // The group makes both registrations below one undo step under one action name.
    undoManager.beginUndoGrouping();
    undoManager.setActionName(std::string(removeCollectionActionName));
    undoManager.registerUndo(this, [weakController, ids] {
      if (const auto controller = weakController.lock()) controller->controller->undoRemoveCollections(ids);
    });
    // Runs first when undone: arms the redo, which removes what is then selected.
    undoManager.registerUndo(&undoManager, [weakController, &undoManager] {
      const auto controller = weakController.lock();
      if (!controller) return;
      // Registering while an undo is running puts the action on the redo side. The redo goes
      // through the whole removal again, including the question unless it is suppressed.
      undoManager.registerUndo(controller->controller, [weakController] {
        if (const auto again = weakController.lock()) again->controller->removeSelectedCollectionObjects();
      });
    });
    undoManager.endUndoGrouping();
    if (environment_.disableSuddenTermination) environment_.disableSuddenTermination();
    // Going from the last row to the first keeps the remaining row numbers valid. For rows 1 and
    // 3, erasing 3 first leaves 1 in place, while erasing 1 first would move the other to row 2.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      beginRemoveRows(collectionsIndex(), static_cast<int>(*row), static_cast<int>(*row));
      collectionIDs_.erase(collectionIDs_.begin() + static_cast<std::ptrdiff_t>(*row));
      endRemoveRows();
    }
    // The arguments are the count after removal and the lowest removed row, so this has to follow
    // the loop.
    setSelectionPath(selectionAfterRemoval(collectionIDs_.size(), rows.front()));
  }
  if (environment_.autosave) environment_.autosave();
}

// Each collection goes back through addToTableOfContent, which places it by the current selection
// and then selects it. The former row numbers are not recorded, so a collection can return at
// another position.
void TableOfContentController::undoRemoveCollections(const std::set<ManagedObjectID>& ids) {
  for (const ManagedObjectID& id : ids) {
    Expected<ManagedObject*> object = environment_.context->existingObjectWithID(id);
    auto* collection = object ? dynamic_cast<DataCollection*>(*object) : nullptr;
    if (collection == nullptr) {
      logError(windowsLogCategory, fmt::format("A removed data collection is gone: {}", id.uriRepresentation()));
      continue;
    }
    // The mark is cleared before the row appears, which keeps the rule that no listed collection
    // is destined for deletion.
    collection->setDestinedForDeletion(false);
    addToTableOfContent(*collection);
  }
}

// Asks the context afresh instead of reading collectionIDs_. The fetch sorts by name itself, so
// the order can differ from the rows, which also depend on where collections were inserted.
std::vector<DataCollection*> TableOfContentController::dataCollections() const {
  FetchRequest request = dataCollectionsFetchRequest();
  request.propertiesToFetch.clear();
  request.sortDescriptors = {SortDescriptor{.key = "name"}};
  Expected<ObjectList> fetched = environment_.context->executeFetchRequest(request);
  std::vector<DataCollection*> collections;
  if (!fetched) return collections;
  for (ManagedObject* object : *fetched) {
    if (auto* collection = dynamic_cast<DataCollection*>(object)) collections.push_back(collection);
  }
  return collections;
}

// With one column, each selected row gives one index. Several selected rows give nullptr, and so
// does a single library entry, which collectionOf rejects.
DataCollection* TableOfContentController::currentDataCollection() const {
  const QModelIndexList selected = selection_->selectedIndexes();
  return selected.size() == 1 ? collectionOf(selected.front()) : nullptr;
}

void TableOfContentController::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) const {
  if (objects.empty()) return;
  for (DataCollection* collection : dataCollections()) collection->dataLibraryObjectsWillBeDeleted(objects);
}

// The row check covers an index kept from before the entries were rebuilt.
TableOfContentObject* TableOfContentController::entryOf(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  if (index.internalId() == groupRowId) return index.row() == 0 ? library_.get() : collections_.get();
  if (index.internalId() == 1 && index.row() < static_cast<int>(entries_.size())) return entries_[index.row()].get();
  return nullptr;
}

// Id 2 means a child of the second group. The object is looked up on each call, so a collection
// that no longer exists gives nullptr instead of a dangling pointer.
DataCollection* TableOfContentController::collectionOf(const QModelIndex& index) const {
  if (!index.isValid() || index.internalId() != 2 || index.row() >= static_cast<int>(collectionIDs_.size())) return nullptr;
  Expected<ManagedObject*> object = environment_.context->existingObjectWithID(collectionIDs_[index.row()]);
  return object ? dynamic_cast<DataCollection*>(*object) : nullptr;
}

TableOfContentObject* TableOfContentController::entryWithIdentifier(std::string_view identifier) const {
  for (const auto& entry : entries_) {
    if (entry->identifier() == identifier) return entry.get();
  }
  return nullptr;
}

// {1} gives the COLLECTIONS group and {1, 4} its fifth collection. An empty path, one of more than
// two parts or a row that does not exist gives an invalid index.
QModelIndex TableOfContentController::indexOfPath(const TableOfContentPath& path) const {
  if (path.empty() || path.size() > 2) return {};
  const QModelIndex group = index(static_cast<int>(path[0]), 0);
  if (path.size() == 1 || !group.isValid()) return group;
  return index(static_cast<int>(path[1]), 0, group);
}

// The inverse of indexOfPath: id 2 with row 3 becomes {1, 3}, and a group gives its row alone.
TableOfContentPath TableOfContentController::pathOf(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  if (index.internalId() == groupRowId) return {static_cast<std::size_t>(index.row())};
  return {static_cast<std::size_t>(index.internalId() - 1), static_cast<std::size_t>(index.row())};
}

std::vector<TableOfContentPath> TableOfContentController::selectionPaths() const {
  std::vector<TableOfContentPath> paths;
  for (const QModelIndex& index : selection_->selectedIndexes()) paths.push_back(pathOf(index));
  // Qt does not promise selected indexes in row order. Paths compare part by part, so {0, 4} comes
  // before {1, 0}.
  std::ranges::sort(paths);
  return paths;
}

bool TableOfContentController::setSelectionPath(const TableOfContentPath& path) {
  const QModelIndex target = indexOfPath(path);
  // Group rows have valid indexes but lack the selectable flag, so they are refused here and the
  // old selection stays.
  if (!target.isValid() || !(flags(target) & Qt::ItemIsSelectable)) return false;
  selection_->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
  return true;
}

QModelIndex TableOfContentController::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  if (!parent.isValid()) return createIndex(row, 0, groupRowId);
  // rowCount() is 0 below a child row, so the parent reaching this line is a group, and its row
  // plus one is the id that parent() decodes.
  return createIndex(row, 0, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex TableOfContentController::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == groupRowId) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, groupRowId);
}

int TableOfContentController::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return 2;
  if (parent.internalId() != groupRowId) return 0;
  return parent.row() == 0 ? static_cast<int>(entries_.size()) : static_cast<int>(collectionIDs_.size());
}

int TableOfContentController::columnCount(const QModelIndex&) const { return 1; }

QVariant TableOfContentController::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool isGroup = index.internalId() == groupRowId;
  if (role == isGroupRole) return isGroup;
  // Answered ahead of the collection branch, which would return nothing for this role. A null
  // entry is what marks the row as a collection here.
  if (role == Qt::ToolTipRole) {
    const bool tips = environment_.userDefaults != nullptr && environment_.userDefaults->boolForKey(displayInfoMessagesKey);
    const TableOfContentObject* entry = entryOf(index);
    return text(std::string(tableOfContentRowToolTip(entry != nullptr ? entry->identifier() : std::string(), entry == nullptr, tips)));
  }
  if (DataCollection* collection = collectionOf(index)) {
    const std::string name = collection->name().value_or(std::string());
    // The editor gets the real name, even if empty, so the untitled title is not offered as text
    // to edit.
    if (role == Qt::EditRole) return text(name);
    // A collection not named yet is shown by its kind, so that its row is not blank.
    if (role == Qt::DisplayRole) return text(name.empty() ? std::string(untitledCollectionTitle) : name);
    if (role == iconNameRole) {
      const bool threeD = environment_.userDefaults != nullptr && environment_.userDefaults->boolForKey(threeDIconsKey);
      return threeD ? QStringLiteral("DataCollection-Icon") : QStringLiteral("DataCollection-Icon-17");
    }
    return {};
  }
  TableOfContentObject* entry = entryOf(index);
  // A collection row whose object cannot be found also ends here, because entryOf knows no entry
  // for it, and it shows nothing.
  if (entry == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
      return text(isGroup ? entry->name() : entry->objectName());
    case iconNameRole:
      return text(entry->iconName());
    case Qt::FontRole: {
      if (!isGroup) return {};
      QFont font;
      font.setBold(true);
      font.setPixelSize(11);
      return font;
    }
    default:
      return {};
  }
}

// Other roles, groups and entries are refused through the null collection. A renamed collection
// keeps its row, as only dataChanged is emitted and nothing is sorted again.
bool TableOfContentController::setData(const QModelIndex& index, const QVariant& value, int role) {
  DataCollection* collection = role == Qt::EditRole ? collectionOf(index) : nullptr;
  if (collection == nullptr) return false;
  const std::optional<std::string> name = editedCollectionName(value.toString().toStdString());
  if (!name) {
    logError(windowsLogCategory, "A data collection keeps its name: the name typed is empty");
    return false;
  }
  collection->setName(*name);
  emit dataChanged(index, index);
  if (environment_.autosave) environment_.autosave();
  return true;
}

// Groups stay enabled so that their children remain usable, but cannot be selected. Only
// collections take drops.
Qt::ItemFlags TableOfContentController::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (index.internalId() == groupRowId) return Qt::ItemIsEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.internalId() == 2) flags |= Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
  return flags;
}

}  // namespace tessivane
