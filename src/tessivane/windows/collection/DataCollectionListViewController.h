// DataCollectionListViewController - the list style of a collection window: a split view of two
// tables (DataCollectionTableView), above the objects the collection holds from the library
// (spectra, runs, search results, ion groups; sorted by kind, then name), below those made in it
// (groups, sequences, search groups and the like; in the order they were made until sorted). Each
// table's rows follow the collection's list of those objects. Columns: the name (editable), the
// kind, a description, "Add View", and in the library table the acquisition mode, shown only for
// objects with a selector for it.
//
// The list shows the arrangement of the collection of its window (or of the proxy standing for it);
// the collection behind it is found again by its ID when the context has let go of it. Panes added
// from the list go to the arrangement's grid, after which the window is told (it shows the grid).
// It creates empty chromatogram groups (without a store: an alert, nothing created) and search
// groups, unsaved. Rows drag out as references to their stored objects; the drag types the tables
// register are those that drops onto their rows will take.
//
// What it needs beyond the collection comes in its services, each with a default: the context
// with a store that new objects go to, the context's save, the user defaults, the alert, the
// termination guard, the deletion program's launch and the requests its drops hand their work on
// to. Main thread.
#pragma once

#include <QtCore/QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/observe/Subscription.h"
#include "tessivane/windows/collection/DataCollectionTableView.h"
#include "tessivane/windows/collection/rules/CollectionListDrops.h"
#include "tessivane/windows/library/PresentedViewController.h"

class QLabel;
class QMimeData;
class QSplitter;

namespace tessivane {

class ArrayControllerModel;
class Chromatogram;
class ChromatogramGroup;
class DataCollectionListViewDrops;
class DataEntryController;
class DatabaseSearchJoin;
class MarkerFragmentGroup;
struct ColumnDescriptor;
class DataCollection;
class ManagedObject;
class ManagedObjectContext;
class PaneArrangement;
class PaneRequests;
struct DragInfo;

class DataCollectionListViewController final : public PresentedViewController {
public:
  using Rows = DataCollectionTableView::Rows;

  static constexpr std::string_view listNibName = "DataCollectionListView";
  static constexpr std::string_view createChromatogramGroupViewSelector = "createChromatogramGroupView:";
  static constexpr std::string_view createDatabaseGroupViewSelector = "createDatabaseGroupView:";
  static constexpr std::string_view deletionProgramReason = "Deletions wait for the deletion program";

  struct Services {
    // The context that new objects are made in, while it has a store; else nullptr.
    std::function<ManagedObjectContext*()> storeContext;
    std::function<Expected<void>(ManagedObjectContext& context)> save;
    std::function<bool(std::string_view key)> boolDefault;
    std::function<void(std::string_view message, std::string_view information)> showAlert;
    // Keeps the process from ending suddenly: the deletion program runs when it ends.
    std::function<void(ManagedObjectContext& context)> disableSuddenTermination;
    // Queues the deletion program's launch.
    std::function<void(ManagedObjectContext& context)> launchDeletionProgram;
    // Hands the number entry being shown to the application, which keeps it; nullptr lets it go.
    std::function<void(DataEntryController* controller)> setDataEntryWindowController;
    // What the drops hand their links, quantifications and additions to; nullptr: the store's own
    // (StorePaneRequests).
    const PaneRequests* paneRequests = nullptr;
  };

  DataCollectionListViewController();
  ~DataCollectionListViewController() override;
  DataCollectionListViewController(const DataCollectionListViewController&) = delete;
  DataCollectionListViewController& operator=(const DataCollectionListViewController&) = delete;

  // ---- What is shown
  // The arrangement of the collection, or of a proxy standing for it; the same again does nothing.
  void setRepresentedObject(std::shared_ptr<PaneArrangement> arrangement);
  const std::shared_ptr<PaneArrangement>& representedObject() const { return arrangement_; }
  // The collection behind the arrangement; read again by its ID once its context let go of it;
  // nullptr once it is gone.
  DataCollection* representedCollection() const;

  // ---- The view
  QWidget* presentedView() override;
  std::string nibName() const override { return std::string(listNibName); }
  bool isViewLoaded() const;
  QSplitter* view();
  DataCollectionTableView* libraryDataCollectionTable() const { return libraryTable_; }
  DataCollectionTableView* dataCollectionTable() const { return dataTable_; }
  Rows& libraryDataCollectionTableController() { return libraryRows_; }
  Rows& dataCollectionTableController() { return dataRows_; }
  // The rows of table when it is one of the list's two, else nullptr.
  Rows* controllerOfTable(const QObject* table);
  // Takes the rows from the collection's two lists now.
  void reloadData();

  // ---- Actions
  void createChromatogramGroupView();
  void createDatabaseGroupView();
  // A pane for object in the arrangement's grid (placed by the arrangement without one); answers
  // whether one was made. Tell the window with panesAdded.
  bool addViewForDataObject(ManagedObject& object);
  void panesAdded();
  // What the window does once panes were added from the list (it shows the grid).
  void setPanesAddedHandler(std::function<void()> handler) { panesAddedHandler_ = std::move(handler); }

  // ---- The tables' questions
  // The drag of the row of table: references of its stored object, or nullptr for a row that
  // cannot be dragged.
  std::unique_ptr<QMimeData> pasteboardWriterForRow(const QObject* table, int row);
  // The drag of rows of table, one item each in their order; rows that cannot be dragged are left
  // out, and nullptr when none can.
  std::unique_ptr<QMimeData> pasteboardWriterForRows(const QObject* table, const std::vector<int>& rows);
  // The MIME types whose drops table takes onto its rows.
  std::vector<QString> registeredDraggedTypes(const QObject* table) const;
  // Whether the acquisition mode cell of the library row shows its selector.
  bool acquisitionSelectorIsShown(std::size_t row) const;
  QString toolTipForColumn(std::string_view identifier) const;

  // ---- Drops onto the rows (DataCollectionListViewDrops)
  // While a drag moves over proposedRow of table: copy when the row takes what is dragged, with
  // the hint shown below it; else none and no hint. A drag between rows (aboveRow) takes nothing.
  std::uint32_t validateDrop(const QObject* table, const DragInfo& info, long long proposedRow, bool aboveRow);
  // The drop onto row of table: starts what the row does with the dragged object; false when
  // nothing was taken.
  bool acceptDrop(const QObject* table, const DragInfo& info, long long row, bool aboveRow);
  // Closes the hint when it is shown (the drag left the table).
  void closeDropHint();
  // The hint while it is shown, else nullptr.
  QLabel* dropHint() const;

  Services& services() { return services_; }

private:
  void buildView();
  void setUpTable(DataCollectionTableView& table, Rows& rows, std::unique_ptr<ArrayControllerModel>& model,
                  bool library);
  std::vector<ColumnDescriptor> columnsFor(DataCollectionTableView& table, Rows& rows, bool library);
  void observeCollection();
  void scheduleReload();
  void insertCreatedObject(ManagedObject& object);
  void detachFromCollection();

  std::shared_ptr<PaneArrangement> arrangement_;
  ManagedObjectHandle represented_;  // the collection, to be read again by its ID
  Services services_;
  Rows libraryRows_;
  Rows dataRows_;
  std::unique_ptr<ArrayControllerModel> libraryModel_;
  std::unique_ptr<ArrayControllerModel> dataModel_;
  QPointer<QSplitter> view_;
  QPointer<DataCollectionTableView> libraryTable_;
  QPointer<DataCollectionTableView> dataTable_;
  std::function<void()> panesAddedHandler_;
  Subscription libraryObservation_;
  Subscription dataObservation_;
  ManagedObjectHandle attached_;  // the collection told that a list shows it
  bool reloadScheduled_ = false;
  std::unique_ptr<DataCollectionListViewDrops> drops_;
};

}  // namespace tessivane
