// LibraryWindowController - the viewer window ("Viewer"), as it stands until the library window is
// built: a main window with the application's menus that lists the stored chromatograms and data
// collections by name, read again whenever "dataLibraryChanged" is posted. A run double-clicked
// opens in a window of its own through the registered window services.
//
// Main thread only. Objects marked for deletion are not listed.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "platform/observe/Subscription.h"
#include "platform/store/ManagedObjectID.h"

class QMainWindow;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessivane {

class DataCollection;
class MainMenu;
class ManagedObjectContext;

class LibraryWindowController {
public:
  static constexpr std::string_view nibName = "Viewer";
  static constexpr std::string_view dataLibraryChangedNotification = "dataLibraryChanged";
  static constexpr std::string_view chromatogramsTitle = "CHROMATOGRAMS";
  static constexpr std::string_view collectionsTitle = "COLLECTIONS";

  // The window, not shown yet, listing what context holds.
  LibraryWindowController(ManagedObjectContext& context, const MainMenu& menu);
  ~LibraryWindowController();
  LibraryWindowController(const LibraryWindowController&) = delete;
  LibraryWindowController& operator=(const LibraryWindowController&) = delete;

  QMainWindow* window() const { return window_.get(); }
  // The source list: a node per kind, the names beneath.
  QTreeWidget* tableOfContentView() const { return tableOfContent_; }

  // Reads the names again (done after each "dataLibraryChanged", once for several in a row).
  void reloadTableOfContent();
  // Opens the run or the collection of a listed item in a window of its own (the double click's
  // action); a line in the log when it cannot be shown, nothing for any other item.
  void openObjectOfItem(const QTreeWidgetItem& item);
  // The collection of the current row of the table of contents, or nullptr.
  DataCollection* currentDataCollection() const;

private:
  struct Liveness;

  void fillNode(QTreeWidgetItem& node, std::string_view entity, std::string_view nameKey,
                std::string_view unnamedTitle);
  static void scheduleReload(const std::weak_ptr<Liveness>& liveness);

  ManagedObjectContext& context_;
  std::unique_ptr<QMainWindow> window_;
  QTreeWidget* tableOfContent_;
  QTreeWidgetItem* chromatograms_;
  QTreeWidgetItem* collections_;
  std::map<const QTreeWidgetItem*, ManagedObjectID> objectOfItem_;
  bool reloadScheduled_ = false;
  // Tasks queued for the main thread hold this weakly: they do nothing once the controller is gone.
  std::shared_ptr<Liveness> liveness_;
  Subscription libraryChanges_;
};

}  // namespace tessivane
