// LibraryListViewController - the list that the library window shows for one of its LIBRARY
// entries (spectra, chromatograms, database searches, ion groups or the Object Store): a
// LibraryTableView over the objects the entry displays, following each change of them.
//
// Rows are kept sorted (rows that join are sorted in once a burst of them is in): by name at first
// (the Object Store's by kind, then name); a click on the "name" header sorts by name, with Option
// by creation the other way. A dragged row carries its stored object: from the Object Store as a
// work object ("ObjectStoreObjects"), from the other lists as a library data object and as an
// object of its entity. With the user default "displayInfoMessages" the
// table and its header have tool tips. The table's context menu exports, deletes and joins the
// selected objects through the actions the window hands it. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QtCore/QPointer>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/ui/rules/ArrangedObjects.h"
#include "tessivane/windows/library/LibraryTableView.h"
#include "tessivane/windows/library/PresentedViewController.h"

class QMimeData;

namespace tessivane {

class ArrayControllerModel;
class TableOfContentObject;

class LibraryListViewController final : public PresentedViewController {
public:
  using Rows = ArrangedObjects<ManagedObjectHandle>;
  // The texts a sort compares, read once per object.
  using SortTexts = std::unordered_map<ManagedObjectID, std::string>;

  static constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";

  // What the context menu's items do with the selected objects, in list order; none: the item
  // does nothing.
  struct TableActions {
    std::function<void(const std::vector<ManagedObject*>& objects)> exportObjects;
    // answered: to run once the deletion's question is answered (at once when none is asked).
    std::function<void(const std::vector<ManagedObject*>& objects, std::function<void()> answered)> deleteObjects;
    std::function<void(const std::vector<ManagedObject*>& objects)> joinSearchResults;
  };

  // The list of entry, built as the layout nibName says; boolDefault reads the user defaults.
  LibraryListViewController(TableOfContentObject& entry, std::string nibName, std::function<bool(std::string_view key)> boolDefault);
  ~LibraryListViewController() override;
  LibraryListViewController(const LibraryListViewController&) = delete;
  LibraryListViewController& operator=(const LibraryListViewController&) = delete;

  QWidget* presentedView() override;
  std::string nibName() const override { return nibName_; }

  TableOfContentObject& representedObject() const { return entry_; }
  Rows& libraryListTableController() { return rows_; }
  // The table, once the view is made; else nullptr.
  LibraryTableView* libraryObjectsTable() const { return table_; }

  // The sort after a click on the "name" header, with or without Option.
  void nameHeaderClicked(bool option);
  // The pasteboard content of a dragged row; nullptr for a row without a live object.
  std::unique_ptr<QMimeData> pasteboardWriterForRow(int row) const;
  // Sets or removes the tool tips of the table and its header, as "displayInfoMessages" says.
  void resetToolTipRects();

  void setTableActions(TableActions actions) { actions_ = std::move(actions); }
  // The objects of the selected rows, in row order.
  std::vector<ManagedObject*> selectedObjects() const;
  // The selected objects as ruvXML files into a folder the user chooses.
  void exportSelectedAsXML();
  // The context menu's actions: "Export" each selected object, "Delete" them (the selection stays
  // shown while the deletion's question waits and is emptied after it), "Join" the selected search
  // results.
  void exportSelected();
  void cut();
  void joinSelectedDatabaseSearchResults();

private:
  void buildView();
  void followDisplayedObjects();
  void reloadRows();
  void scheduleRearrangement();
  void loadRowFaults(const std::vector<ManagedObjectHandle>& rows);
  void sortRows(const std::vector<LibraryListRules::SortKey>& keys);
  bool isObjectStore() const;

  TableOfContentObject& entry_;
  std::string nibName_;
  std::function<bool(std::string_view key)> boolDefault_;
  Rows rows_;
  std::unique_ptr<ArrayControllerModel> model_;
  QPointer<QWidget> view_;
  LibraryTableView* table_ = nullptr;
  Subscription displayedObjectsChanges_;
  bool rearrangementScheduled_ = false;
  std::vector<std::shared_ptr<SortTexts>> sortTexts_;
  TableActions actions_;
  // Gone with the controller: callbacks that may come later hold it weakly.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessivane
