// LibraryWindowViewController - the content of the library window: a collection's content with the
// source list first in its split view. Selecting a LIBRARY entry shows that entry's list in the view
// box; selecting a data collection shows it as a collection window would, as list or panes. Below
// the source list the buttons add (tag 1) and remove (tag 2) collections; the style switch has tag
// 4. While an entry is shown the data view has no style to switch: the strip's group has no style
// button and toggleStyleOfView does nothing.
//
// Collections are dropped onto in the source list (LibraryWindowViewControllerDrops): stored
// objects dragged from the library lists join a collection, work objects are copied into it or
// into the Object Store. The source list's selection and the style switch are kept with the
// window's state. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tessivane/application/AlertRequest.h"
#include "tessivane/windows/collection/DataCollectionViewController.h"
#include "tessivane/windows/library/LibraryListViewController.h"
#include "tessivane/windows/library/TableOfContentController.h"
#include "tessivane/windows/library/rules/TableOfContentRules.h"

class QAbstractButton;
class QMenu;

namespace tessivane {

class ExportActions;
class LibraryWindowViewControllerDrops;
class Operation;
class TableOfContentView;
struct DragInfo;

class LibraryWindowViewController final : public DataCollectionViewController {
public:
  static constexpr int addCollectionButtonTag = 1;
  static constexpr int removeCollectionsButtonTag = 2;
  static constexpr int styleControlTag = 4;
  static constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";
  static constexpr std::string_view addCollectionToolTip = "Adds a new collection";
  static constexpr std::string_view removeCollectionsToolTip = "Removes the selected collections";
  static constexpr std::string_view styleControlToolTip = "Toggles the data collections between graphic and list display";
  static constexpr std::string_view addFailedMessage = "Error. Could not add a {} object to the data collection.";

  struct Environment {
    TableOfContentController::Environment tableOfContent;
    // Marks the window state changed.
    std::function<void()> invalidateRestorableState;
    // Triggers the main menu's item of a selector (the entries' "Import"); none: no such items.
    std::function<void(std::string_view selector)> performMenuAction;
    // Whether the main menu has an enabled item for a selector.
    std::function<bool(std::string_view selector)> offersMenuAction;
    // Shows an alert over window and hands the button's code on (the lists' delete and join); none:
    // those actions do nothing.
    std::function<void(const AlertRequest& alert, QWidget* window, std::function<void(std::int64_t)> answer)> presentAlert;
    // Queues the deletion program's start to follow the operation; none: it is not started.
    std::function<void(std::shared_ptr<Operation> after)> launchDeletionProgram;
    // The application's exports, which the lists' export hands each object to; nullptr: the lists
    // export nothing.
    ExportActions* exportActions = nullptr;
  };

  LibraryWindowViewController(CollectionWindowEnvironment environment, Environment libraryEnvironment);
  ~LibraryWindowViewController() override;

  TableOfContentController& tableOfContentController() const { return *tableOfContent_; }
  // The outline, once the view is made.
  TableOfContentView* tableOfContentView() const { return tableOfContentView_; }
  // The list of the entry with that identifier ("Spectra", ..., "Object Store"), or nullptr.
  LibraryListViewController* listViewControllerOf(std::string_view identifier) const;
  // Whether "postPoneDeleteOperations" holds: deleted runs and search results then wait for the
  // end of the application.
  static constexpr std::string_view postPoneDeleteOperationsKey = "postPoneDeleteOperations";

  // True while the selected library entry is a data collection, false while it is a folder; false
  // at first. A change drops the window's bar, so that the strip shows the group anew.
  bool enableDataViewStyleButton() const { return enableDataViewStyleButton_; }
  void setEnableDataViewStyleButton(bool enabled);

  // Shows the first selected row of the source list (nothing selected: the box keeps what it shows),
  // then marks the window state changed, rebuilds the strip and takes the focus.
  void setupViewBox() override;
  // Sets or removes the tool tips of the three buttons, as "displayInfoMessages" says.
  void resetToolTipRects();
  // "+" and the menu's "New Collection": a new collection after the selected one, named so that no
  // other bears its name ("Data Collection", "Data Collection 2", ...) and opened for the user to
  // type its own name.
  void addCollectionAskingForName();
  // The context menu of the row at index, owned by parent: a collection's "New Collection", "New
  // Collection Window" and "Delete", an entry's "Import"; nullptr for a row without one.
  QMenu* contextMenuFor(const QModelIndex& index, QWidget* parent);

  // ---- Drops onto the source list (LibraryWindowViewControllerDrops)
  std::uint32_t validateDrop(const QModelIndex& index, const DragInfo& drag) const;
  bool acceptDrop(const QModelIndex& index, const DragInfo& drag);

  // ---- Restorable state of the source list and the style switch
  LibraryWindowState encodeRestorableState() const;
  void restoreState(const LibraryWindowState& state);

  void toggleStyleOfView(QObject* sender) override;
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override;

protected:
  QWidget* makeLeadingSplitView() override;

private:
  void showEntry(TableOfContentObject& entry);
  void showCollection(DataCollection& collection);
  bool boolDefault(std::string_view key) const;
  // What the lists' context menus do.
  LibraryListViewController::TableActions libraryTableActions();

  Environment libraryEnvironment_;
  std::unique_ptr<TableOfContentController> tableOfContent_;
  std::unique_ptr<LibraryWindowViewControllerDrops> drops_;
  std::map<std::string, std::unique_ptr<LibraryListViewController>, std::less<>> lists_;
  TableOfContentView* tableOfContentView_ = nullptr;
  QAbstractButton* addButton_ = nullptr;
  QAbstractButton* removeButton_ = nullptr;
  bool enableDataViewStyleButton_ = false;
};

}  // namespace tessivane
