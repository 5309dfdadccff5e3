// PaneArrangement - the displays of one data collection: the visible managers in rows, the hidden
// ones, the focus history, the collection's 20-level undo manager and the grid
// controller showing them when a window is open. It owns its managers; the grid observes it.
//
// The arrangement of a stored collection is found by the collection's object ID (of). The
// collection panes of its context (ArrangedCollectionPanes) make it on the first read of the
// collection's panes, which restores them from the collection's "visibleViewsData" and
// "hiddenViewsData", and let go of it once the collection is deleted or its context reset (a
// window that holds it keeps it, and finds its collection again when the context holds it anew). It archives both lists into the collection before each save,
// and again when a manager announces a change of "visibleViewsData" on the collection.
//
// Restoration: the hidden list, then the rows (ViewControllerArrayTransformer); managers that
// could not be restored are left out. When stored rows give no pane, the rows are rebuilt from the
// collection's spectrum views, sequences, maps, groups and alignments, three to a row. A layout
// that came back reduced or rebuilt is archived at once, so that the next save writes it.
// Every restored manager rebuilds its links.
//
// Proxies (single-pane and zoom windows) keep lists of their own, archived nowhere; removals of an
// object's panes reach them.
// Observable: "visibleViewControllers" and "hiddenViewControllers" change with the lists.
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/UndoManager.h"
#include "platform/core/Value.h"
#include "platform/observe/Observable.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/PaneArrangementStore.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/displays/framework/rules/FocusHistory.h"
#include "tessivane/displays/framework/rules/PaneRows.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class Chromatogram;
class DataCollection;
class DisplayPane;
class ManagedObject;
class DisplayPane_DisplayManager;
class PaneGridHost;
class PaneKindRegistry;

class PaneArrangement : public Observable, public std::enable_shared_from_this<PaneArrangement> {
public:
  using Manager = std::shared_ptr<DisplayPane_DisplayManager>;
  using Row = std::vector<Manager>;

  static constexpr std::string_view visibleViewControllersKey = "visibleViewControllers";
  static constexpr std::string_view hiddenViewControllersKey = "hiddenViewControllers";
  static constexpr std::size_t levelsOfUndo = 20;
  static constexpr std::size_t columnsOfAFullRow = 4;
  static constexpr std::size_t columnsOfARecoveredRow = 3;

  // Of the collection itself, or of a proxy that stands for it in a single-pane or zoom window and
  // keeps its own lists, archived nowhere.
  enum class Role { collection, proxy };

  // The arrangement of collection (nullptr for displays outside the store), whose managers get
  // environment and come from its kinds of display; a collection's reads its archives.
  PaneArrangement(DataCollection* collection, PaneEnvironment environment, Role role = Role::collection);
  ~PaneArrangement() override;
  PaneArrangement(const PaneArrangement&) = delete;
  PaneArrangement& operator=(const PaneArrangement&) = delete;

  // The arrangement made for collection, or nullptr.
  static PaneArrangement* of(const DataCollection* collection);
  // The proxies standing for collection.
  static std::vector<PaneArrangement*> proxiesOf(const DataCollection& collection);

  // The collection while the main context holds it, else nullptr.
  DataCollection* collection() const;
  bool isProxy() const { return role_ == Role::proxy; }
  // What the arrangement's managers get.
  const PaneEnvironment& environment() const { return environment_; }
  UndoManager& undoManager() { return undoManager_; }
  PaneGridHost* graphicViewController() const { return host_; }
  // The grid showing the managers; they take it as their parent.
  void setGraphicViewController(PaneGridHost* host);

  const std::vector<Row>& visibleViewControllers() const { return panes_.rows(); }
  const Row& hiddenViewControllers() const { return panes_.hidden(); }
  Row allViewControllers() const { return panes_.all(); }
  // The lists as a whole; the collection's archives follow, so that the next save writes them.
  void setVisibleViewControllers(std::vector<Row> rows);
  void setHiddenViewControllers(Row hidden);
  // Both lists at once (a pane moving between them): observers hear of both once both are set.
  void setVisibleAndHiddenViewControllers(std::vector<Row> rows, Row hidden);
  std::size_t numberOfVisibleViews() const { return panes_.visibleCount(); }
  std::size_t numberOfHiddenViews() const { return panes_.hidden().size(); }
  // "<r> rows, <v> views".
  static std::string describeVisibleViewControllers(const std::vector<Row>& rows);
  // The owning pointer of a manager of this arrangement, or nullptr.
  Manager owned(const DisplayPane_DisplayManager* manager) const;

  // A new manager from the display factory, placed at context's "position" (a point: column, row)
  // when given, else at the end of the last row (a new row after 4); nullptr when no kind shows it.
  // The collection takes the object (and the manager's spectrum view or map) into the relationships
  // the factory table names.
  Manager addViewControllerForDataObject(const RepresentedObject& dataObject, const Value::Dictionary& context);
  // A new manager from the display factory, a child of the grid and of the collection, not placed;
  // nullptr when no kind shows the object.
  Manager newViewControllerForDataObject(const RepresentedObject& dataObject, const Value::Dictionary& context);
  // The context's "position" (column, row); a value that is not two numbers gives NaNs.
  static std::optional<Point> positionOf(const Value::Dictionary& context);
  // Places manager: at (column, row) of an existing row (appended past its end), else as a new
  // last row; without a position, as addViewControllerForDataObject would.
  void insertViewController(const Manager& manager, std::optional<Point> position);
  // Places manager back where viewControllerLocation found it: a hidden place or a visible one.
  void insertViewControllerAtLocation(const Manager& manager, Point location);
  void insertViewControllerAsRowBeforeRow(const Manager& manager, std::size_t row);
  // Removes manager from its row (an emptied row goes) and from the hidden list; it leaves its
  // parent. Twice does nothing.
  void removeViewController(const DisplayPane_DisplayManager& manager);
  // Removes and deletes every pane that shows object, and with forwardToProxies those of the
  // collection's proxies.
  void removeAllViewsForDataObject(const ManagedObject& object, bool forwardToProxies);
  // Objects are about to be deleted: their panes go (in the proxies too), the other managers are
  // told, and the collection lets go of those among its members.
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects);
  // Takes chromatogram out of every chromatogram group a pane of the collection shows.
  void removeChromatogramFromAllChromatogramGroups(Chromatogram* chromatogram);
  // The loaded panes that show object, here and in the proxies.
  std::vector<DisplayPane*> viewsForDataObject(const ManagedObject& object) const;
  // The stored objects whose deletion takes manager's pane away.
  static std::vector<ManagedObject*> dataObjectsForViewController(const DisplayPane_DisplayManager* manager);

  // Moves a visible manager to the end of the hidden list; false when it is not visible.
  bool hideViewController(const DisplayPane_DisplayManager& manager);

  // The focus history: the managers each of the last three focus operations hid, newest last. It
  // starts empty whenever the collection's panes are read from the store; a proxy keeps its own.
  // An empty entry is not added. Taking answers the newest entry's managers still kept here (none
  // when the history is empty).
  void addToHiddenViewsStack(const Row& hidden);
  Row takeFromHiddenViewsStack();
  void emptyHiddenViewsStack() { hiddenViewsStack_.clear(); }
  std::size_t hiddenViewsStackCount() const { return hiddenViewsStack_.entries().size(); }

  // (column, row) among the visible rows, (-1, index) among the hidden, else (2^63, 2^63).
  Point viewControllerLocation(const DisplayPane_DisplayManager* manager) const;
  Manager viewControllerAtLocation(Point location) const;
  // The object manager displays, with the context that makes the same kind of display again.
  RepresentedObject dataObjectForViewController(const DisplayPane_DisplayManager* manager, Value::Dictionary* context) const;

  // Writes both lists into the collection's archives (none for an empty list).
  void archiveIntoCollection();
  // Before the collection is saved: the window's lists are the collection's, and are archived.
  void collectionWillSave();
  // Reads both lists from the collection's archives and restores every manager's links.
  void restoreFromCollection();
  // The archives and the side table of stored collections.
  const PaneArrangementStore& store() const { return store_; }

private:
  // Takes the arrangement out of the side table (or the proxies of its collection).
  void forget();
  void adopt(const Manager& manager);
  void place(const Manager& manager, std::optional<Point> position);
  void joinRelationships(const PaneFactoryRow& row, const RepresentedObject& dataObject, const Manager& manager);
  void removeAndDelete(const Row& managers);
  void changeVisible();
  void changeHidden();

  ManagedObjectHandle collection_;
  Role role_;
  PaneEnvironment environment_;
  const PaneKindRegistry& registry_;
  PaneArrangementStore store_{environment_};
  UndoManager undoManager_{levelsOfUndo};
  PaneGridHost* host_ = nullptr;
  PaneRows<Manager> panes_;
  FocusHistory<std::weak_ptr<DisplayPane_DisplayManager>> hiddenViewsStack_;
  Subscription archiveRequest_;
  bool archiving_ = false;
};

}  // namespace tessivane
