// TableOfContentController - the model of the library window's source list: the group rows LIBRARY
// and COLLECTIONS, the five library entries under LIBRARY and the user's data collections under
// COLLECTIONS. It builds the rows, adds a collection after the selected one, removes the selected
// collections after asking (undoably, on the application's undo manager) and brings them back, and
// answers which collection is selected.
//
// Rows: [0, i] entries (TableOfContentObject), [1, i] collections (by object ID, none destined for
// deletion). Group rows cannot be selected; only collections are edited in place. The selection
// (selectionModel) is the controller's own: the tree view shows it.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QItemSelectionModel>

#include "platform/store/ManagedObjectID.h"
#include "tessivane/application/TableOfContentObject.h"
#include "tessivane/windows/library/rules/TableOfContentRules.h"

namespace tessivane {

class DataCollection;
class MainQueue;
class ManagedObject;
class ManagedObjectContext;
class UndoManager;
class UserDefaults;

class TableOfContentController final : public QAbstractItemModel {
public:
  // The row's icon name (QString) and whether it is a group row (bool).
  static constexpr int iconNameRole = Qt::UserRole + 1;
  static constexpr int isGroupRole = Qt::UserRole + 2;

  struct Environment {
    ManagedObjectContext* context = nullptr;  // the main context
    MainQueue* mainQueue = nullptr;
    const void* dataLibrary = nullptr;  // the sender of "dataLibraryChanged"
    UserDefaults* userDefaults = nullptr;
    std::function<UndoManager&()> applicationUndoManager;
    std::function<void()> autosave;
    // Asks question before a removal; answers whether to go on and sets suppress when the user asked
    // not to be asked again.
    std::function<bool(const std::string& question, bool& suppress)> confirmRemoval;
    // Keeps the process from ending without its save while removed collections are not saved.
    std::function<void()> disableSuddenTermination;
  };

  static constexpr std::string_view removeCollectionActionName = "Remove Collection";
  static constexpr std::string_view deleteWarningSuppressionKey = "dataCollectionDeleteWarningSuppression";
  static constexpr std::string_view threeDIconsKey = "threeDIcons";
  static constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";
  // The title of a collection without a name.
  static constexpr std::string_view untitledCollectionTitle = "Data Collection";

  explicit TableOfContentController(Environment environment);
  ~TableOfContentController() override;

  QItemSelectionModel* selectionModel() const { return selection_.get(); }

  // Builds the LIBRARY entries and the collection rows (done once by the constructor).
  void setupSubnotes();
  // Makes a new data collection and shows it selected.
  void addCollectionObject();
  // Inserts a row for collection after the selected collection (else at the end), selected.
  void addToTableOfContent(DataCollection& collection);
  // Asks, then removes the selected collections from the list, marked for deletion, undoably.
  void removeSelectedCollectionObjects();
  // Brings removed collections back.
  void undoRemoveCollections(const std::set<ManagedObjectID>& ids);

  // Every collection not destined for deletion, by name; empty when the fetch fails.
  std::vector<DataCollection*> dataCollections() const;
  // The collection of the one selected row, or nullptr.
  DataCollection* currentDataCollection() const;
  // Tells every collection that objects are about to be deleted.
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) const;

  // The entry of a row, or nullptr for a collection row.
  TableOfContentObject* entryOf(const QModelIndex& index) const;
  DataCollection* collectionOf(const QModelIndex& index) const;
  TableOfContentObject* entryWithIdentifier(std::string_view identifier) const;
  QModelIndex indexOfPath(const TableOfContentPath& path) const;
  TableOfContentPath pathOf(const QModelIndex& index) const;
  std::vector<TableOfContentPath> selectionPaths() const;
  // Selects path alone; false when it names no selectable row.
  bool setSelectionPath(const TableOfContentPath& path);

  // QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  struct Liveness;

  std::unique_ptr<TableOfContentObject> makeGroup(std::string title) const;
  void insertCollectionRow(std::size_t position, const ManagedObjectID& id);
  QModelIndex collectionsIndex() const { return index(1, 0); }

  Environment environment_;
  std::unique_ptr<QItemSelectionModel> selection_;
  std::unique_ptr<TableOfContentObject> library_;
  std::unique_ptr<TableOfContentObject> collections_;
  std::vector<std::unique_ptr<TableOfContentObject>> entries_;
  std::vector<ManagedObjectID> collectionIDs_;
  std::shared_ptr<Liveness> liveness_;
};

}  // namespace tessivane
