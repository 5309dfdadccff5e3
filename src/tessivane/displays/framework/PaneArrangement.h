// PaneArrangement - the displays of one data collection, in memory: the visible managers in rows,
// the hidden ones, the panes hidden by the last focus, the collection's 20-level undo manager, the
// grid controller showing them when a window is open, and the archives of both lists in the
// collection's "visibleViewsData" and "hiddenViewsData". A stand-in for the collection windows'
// arrangement, which takes over these duties with the collection windows.
//
// Each list archive is an array of rows (the hidden list is one row) of byte strings, one manager
// each, so that managers fail one by one. The arrangement archives its managers again when a
// manager announces a change of "visibleViewsData" on the collection (before a save). The collection
// is held by a guarded handle and the arrangements are found by its object ID, so that an
// arrangement outlives the collection's deletion or a reset of the main context.
// Observable: "visibleViewControllers" and "hiddenViewControllers" change with the lists.
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/UndoManager.h"
#include "platform/core/Value.h"
#include "platform/observe/Observable.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class DataCollection;
class DisplayPane_DisplayManager;
class PaneGridHost;
class PaneKindRegistry;

class PaneArrangement : public Observable {
public:
  using Manager = std::shared_ptr<DisplayPane_DisplayManager>;
  using Row = std::vector<Manager>;

  static constexpr std::string_view visibleViewControllersKey = "visibleViewControllers";
  static constexpr std::string_view hiddenViewControllersKey = "hiddenViewControllers";
  static constexpr std::size_t levelsOfUndo = 20;
  static constexpr std::size_t columnsOfAFullRow = 4;

  // Of the collection itself, or of a proxy that stands for it in a single-pane or zoom window and
  // keeps its own lists, archived nowhere.
  enum class Role { collection, proxy };

  // The arrangement of collection (nullptr for displays outside the store); a collection's reads
  // its archives.
  explicit PaneArrangement(DataCollection* collection, Role role = Role::collection, PaneKindRegistry* registry = nullptr);
  ~PaneArrangement() override;
  PaneArrangement(const PaneArrangement&) = delete;
  PaneArrangement& operator=(const PaneArrangement&) = delete;

  // The arrangement made for collection, or nullptr.
  static PaneArrangement* of(const DataCollection* collection);

  // The collection while the main context holds it, else nullptr.
  DataCollection* collection() const;
  bool isProxy() const { return role_ == Role::proxy; }
  UndoManager& undoManager() { return undoManager_; }
  PaneGridHost* graphicViewController() const { return host_; }
  // The grid showing the managers; they take it as their parent.
  void setGraphicViewController(PaneGridHost* host);

  const std::vector<Row>& visibleViewControllers() const { return visible_; }
  const Row& hiddenViewControllers() const { return hidden_; }
  Row allViewControllers() const;
  // The owning pointer of a manager of this arrangement, or nullptr.
  Manager owned(const DisplayPane_DisplayManager* manager) const;

  // A new manager from the display factory, placed at context's "position" (a point: column, row)
  // when given, else at the end of the last row (a new row after 4); nullptr when no kind shows it.
  Manager addViewControllerForDataObject(const RepresentedObject& dataObject, const Value::Dictionary& context);
  // Places manager: at (column, row) of an existing row (appended past its end), else as a new
  // last row; without a position, as addViewControllerForDataObject would.
  void insertViewController(const Manager& manager, std::optional<Point> position);
  // Places manager back where viewControllerLocation found it: a hidden place or a visible one.
  void insertViewControllerAtLocation(const Manager& manager, Point location);
  void insertViewControllerAsRowBeforeRow(const Manager& manager, std::size_t row);
  // Removes manager from its row (an emptied row goes) and from the hidden list; it leaves its
  // parent. Twice does nothing.
  void removeViewController(const DisplayPane_DisplayManager& manager);

  // Moves a visible manager to the end of the hidden list; false when it is not visible.
  bool hideViewController(const DisplayPane_DisplayManager& manager);
  // Moves a hidden manager into the rows, placed as without a position; false when not hidden.
  bool unhideViewController(const DisplayPane_DisplayManager& manager);
  // Hides every visible manager but manager and those given, and remembers them for unfocus.
  void focusOn(const DisplayPane_DisplayManager& manager, const std::vector<const DisplayPane_DisplayManager*>& kept);
  // Shows what the last focus hid (all hidden managers when it remembers none); false when there is
  // nothing to show.
  bool unfocus();

  // (column, row) among the visible rows, (-1, index) among the hidden, else (2^63, 2^63).
  Point viewControllerLocation(const DisplayPane_DisplayManager* manager) const;
  Manager viewControllerAtLocation(Point location) const;
  // The object manager displays, with the context that makes the same kind of display again.
  RepresentedObject dataObjectForViewController(const DisplayPane_DisplayManager* manager, Value::Dictionary* context) const;

  // Writes both lists into the collection's archives.
  void archiveIntoCollection();
  // Reads both lists from the collection's archives and restores every manager's links.
  void restoreFromCollection();
  // The archive of rows, and rows read back from one (an unreadable archive gives none).
  Data encodedRows(const std::vector<Row>& rows) const;
  std::vector<Row> decodedRows(std::span<const std::uint8_t> archive) const;

private:
  void adopt(const Manager& manager);
  void changeVisible();
  void changeHidden();

  ManagedObjectHandle collection_;
  Role role_;
  PaneKindRegistry& registry_;
  UndoManager undoManager_{levelsOfUndo};
  PaneGridHost* host_ = nullptr;
  std::vector<Row> visible_;
  Row hidden_;
  std::vector<std::weak_ptr<DisplayPane_DisplayManager>> hiddenByFocus_;
  Subscription archiveRequest_;
  bool archiving_ = false;
};

}  // namespace tessivane
