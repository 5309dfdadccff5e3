/*
 * Turns changes to a pane arrangement's rows into changes of the widget tree. Placing, moving,
 * hiding and showing edit a copy of the rows, hand it back through setRows or setRowsAndHidden,
 * and end in synchronizeViewsToViewControllers, which adds and detaches panes. The arrangement's
 * observers call that same step, so changes made elsewhere reach the view too, and synchronizing_
 * keeps the two paths from nesting. The active pane is tracked separately in activeView_; code
 * that takes a pane out must note beforehand whether it was active, because synchronising lets go
 * of it.
 */
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include <QtCore/QTimer>
#include <QtGui/QCursor>

#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/rules/PaneFocusSets.h"
#include "tessivane/windows/collection/rules/PaneUnhiding.h"
#include "tessivane/windows/library/UtilityViewController.h"
#include "tessivane/windows/library/rules/ViewBoxHelp.h"

namespace tessivane {

using PaneGridPlacement::GridSlot;
using PaneGridPlacement::notFoundIndex;

namespace {

// Clamps instead of casting, so that the largest size_t becomes notFoundIndex. A plain cast would
// turn it into -1, and a negative row asks for a new first row.
std::int64_t signedIndex(std::size_t index) {
  return index > static_cast<std::size_t>(notFoundIndex) ? notFoundIndex : static_cast<std::int64_t>(index);
}

bool holds(const std::vector<ManagedObject*>& objects, const ManagedObject* object) {
  return std::find(objects.begin(), objects.end(), object) != objects.end();
}

}  // namespace

DataCollectionGraphicsViewController::DataCollectionGraphicsViewController(std::shared_ptr<PaneArrangement> arrangement)
    : arrangement_(std::move(arrangement)) {
  // Qt drops a single shot whose context object is destroyed first, which is what DelayedCall
  // promises. setDelayedCall can replace this timer.
  delayedCall_ = [](int milliseconds, QObject* context, std::function<void()> action) {
    QTimer::singleShot(milliseconds, context, std::move(action));
  };
  arrangement_->setGraphicViewController(this);
  observeArrangement();
}

DataCollectionGraphicsViewController::~DataCollectionGraphicsViewController() {
  // The undo manager belongs to the arrangement, which is shared and may outlive this grid, while
  // the actions registered by removeView capture this. They have to go before the object does.
  arrangement_->undoManager().removeAllActionsWithTarget(this);
  // Must come before the view is deleted: a QWidget deletes its children, and the panes still
  // parented to the view would go with it.
  releaseArrangement();
  delete view_.data();
}

// ---- The arrangement shown

void DataCollectionGraphicsViewController::observeArrangement() {
  // Without a view there is nothing to follow, since view() synchronises in full when it makes
  // one. During a synchronisation the notices it causes itself are ignored.
  const auto follow = [this](const Change&) {
    if (!synchronizing_ && view_ != nullptr) synchronizeViewsToViewControllers();
  };
  visibleObservation_ = arrangement_->observe(std::string(PaneArrangement::visibleViewControllersKey), follow);
  // The hidden list needs the synchronisation as well, because that is where hidden panes are
  // made. The change is then passed on to those who observe this controller instead of the
  // arrangement.
  hiddenObservation_ = arrangement_->observe(std::string(PaneArrangement::hiddenViewControllersKey), [this, follow](const Change& change) {
    follow(change);
    announceHiddenViewControllers();
  });
}

// The arrangement has already changed when this runs, so the pair only signals; no value changes
// between the two calls.
void DataCollectionGraphicsViewController::announceHiddenViewControllers() {
  willChangeValueForKey(hiddenViewControllersKey);
  didChangeValueForKey(hiddenViewControllersKey);
}

// The observations end first, so that nothing done while detaching can start a synchronisation.
// Clearing currentVisibleViews_ makes the next comparison start from an empty grid instead of from
// panes that have left.
void DataCollectionGraphicsViewController::releaseArrangement() {
  visibleObservation_.cancel();
  hiddenObservation_.cancel();
  detachAllPanes();
  currentVisibleViews_.clear();
  // Another grid may have registered itself with the arrangement in the meantime; only this grid's
  // own registration is withdrawn.
  if (arrangement_->graphicViewController() == this) arrangement_->setGraphicViewController(nullptr);
}

void DataCollectionGraphicsViewController::detachAllPanes() {
  if (view_ == nullptr) return;
  // The panes belong to their managers, never to the view.
  for (DisplayPane* pane : view_->displayPaneSubviews()) {
    pane->hide();
    // Unparenting ends Qt's ownership, so the pane survives the view and can be shown by another
    // grid.
    pane->setParent(nullptr);
    DisplayPane_DisplayManager* manager = pane->displayManager();
    // A manager that already answers to another controller keeps that parent.
    if (manager != nullptr && manager->parentViewController() == this) manager->setParentViewController(nullptr);
  }
}

// The order matters: everything tied to the old arrangement (undo actions, observations, panes,
// the active pane) is let go while arrangement_ still points to it. Synchronising afterwards adds
// the new panes but activates none, so activeView_ stays null until someone sets it.
void DataCollectionGraphicsViewController::setRepresentedObject(std::shared_ptr<PaneArrangement> arrangement) {
  if (arrangement == nullptr || arrangement == arrangement_) return;
  arrangement_->undoManager().removeAllActionsWithTarget(this);
  releaseArrangement();
  setActiveView(nullptr);
  arrangement_ = std::move(arrangement);
  arrangement_->setGraphicViewController(this);
  observeArrangement();
  if (view_ != nullptr) synchronizeViewsToViewControllers();
  announceHiddenViewControllers();
}

DataCollection* DataCollectionGraphicsViewController::representedCollection() const { return arrangement_->collection(); }

// ---- The view

DataCollectionGraphicsView* DataCollectionGraphicsViewController::view() {
  if (view_ != nullptr) return view_;
  // The view has to be set before synchronising, which returns at once while view_ is null.
  setView(new DataCollectionGraphicsView());
  synchronizeViewsToViewControllers();
  const auto& rows = arrangement_->visibleViewControllers();
  // The rows are looked at after the synchronisation because a pane that cannot be made empties
  // them. Taking front() twice relies on no row being empty, which the edits in this class keep by
  // erasing emptied rows.
  if (!rows.empty()) setActiveView(rows.front().front()->view());
  view_->setNeedsLayout();
  return view_;
}

QWidget* DataCollectionGraphicsViewController::presentedView() { return view(); }

std::string DataCollectionGraphicsViewController::nibName() const {
  return std::string(ViewBoxHelp::dataCollectionGraphicsView);
}

// The controller takes the view over: its destructor deletes the one set last.
void DataCollectionGraphicsViewController::setView(DataCollectionGraphicsView* view) {
  view_ = view;
  if (view != nullptr) view->setViewController(this);
}

// ---- Building the panes and synchronising

DataCollectionGraphicsViewController::PaneRowsOfViews DataCollectionGraphicsViewController::visibleViewRows() {
  PaneRowsOfViews rows;
  // Asking a manager for its view may build the pane, and building may throw. One failure gives up
  // all visible rows, not just the failing pane, and the empty result makes the synchronisation
  // detach the panes still in the view.
  try {
    for (const PaneArrangement::Row& row : arrangement_->visibleViewControllers()) {
      std::vector<DisplayPane*>& panes = rows.emplace_back();
      for (const Manager& manager : row) panes.push_back(manager->view());
    }
  } catch (const std::exception& failure) {
    logError(windowsLogCategory,
             fmt::format("An error occurred during re-establishing the visible views of a data collection. Reason: {}", failure.what()));
    // The list is copied before it is emptied; otherwise nobody would know which managers left and
    // still name this grid as their parent.
    const PaneArrangement::Row before = arrangement_->allViewControllers();
    arrangement_->setVisibleViewControllers({});
    releaseManagersThatLeft(before);
    return {};
  }
  return rows;
}

// Same handling as for the visible rows, but a failure here empties the hidden list only and the
// visible rows stay.
std::vector<DisplayPane*> DataCollectionGraphicsViewController::hiddenViews() {
  std::vector<DisplayPane*> panes;
  try {
    for (const Manager& manager : arrangement_->hiddenViewControllers()) panes.push_back(manager->view());
  } catch (const std::exception& failure) {
    logError(windowsLogCategory,
             fmt::format("An error occurred during re-establishing the hidden views of a data collection. Reason: {}", failure.what()));
    const PaneArrangement::Row before = arrangement_->allViewControllers();
    arrangement_->setHiddenViewControllers({});
    releaseManagersThatLeft(before);
    return {};
  }
  return panes;
}

// Compares pane pointers together with their division into rows: {{a, b}} and {{a}, {b}} hold the
// same panes but differ, so moving a pane into a row of its own does lead to a new layout.
bool DataCollectionGraphicsViewController::rowsOfViewsAreEqual(const PaneRowsOfViews& first, const PaneRowsOfViews& second) {
  return first == second;
}

void DataCollectionGraphicsViewController::synchronizeViewsToViewControllers() {
  if (synchronizing_ || view_ == nullptr) return;
  // Set before the panes are asked for, because a failure there changes the arrangement, and its
  // observers would otherwise start a second synchronisation inside this one.
  synchronizing_ = true;
  PaneRowsOfViews rows = visibleViewRows();
  // The hidden panes are made too (the hidden views pane shows them), so that one that cannot be
  // made drops the hidden list at once.
  hiddenViews();
  if (rowsOfViewsAreEqual(rows, currentVisibleViews_)) {
    synchronizing_ = false;
    return;
  }
  // Announced only after the comparison, so observers hear nothing when the layout stays as it is.
  arrangement_->willChangeValueForKey(PaneArrangement::visibleViewControllersKey);
  std::vector<DisplayPane*> wanted;
  for (const auto& row : rows) wanted.insert(wanted.end(), row.begin(), row.end());
  // Hidden panes leave the view as well: they are shown by the hidden views pane, not behind the grid.
  for (DisplayPane* present : view_->displayPaneSubviews()) {
    if (std::find(wanted.begin(), wanted.end(), present) != wanted.end()) continue;
    present->hide();
    present->setParent(nullptr);
  }
  // Panes already in the view are left in place; only newcomers are added. The order on screen
  // comes from the rows at layout, not from the order of adding.
  for (DisplayPane* pane : wanted)
    if (pane->parentWidget() != view_) view_->addPane(*pane);
  currentVisibleViews_ = std::move(rows);
  // Cleared directly, since setActiveView would recolour panes and call the main menu controller
  // in the middle of the synchronisation. Choosing a successor is left to the caller, as
  // removeView and hideView do.
  if (activeView_ != nullptr && std::find(wanted.begin(), wanted.end(), activeView_.data()) == wanted.end()) activeView_ = nullptr;
  view_->setNeedsLayout();
  // The flag falls before the closing notice. An observer that synchronises again in answer to it
  // finds the rows equal to currentVisibleViews_ and stops at the comparison.
  synchronizing_ = false;
  arrangement_->didChangeValueForKey(PaneArrangement::visibleViewControllersKey);
}

// ---- Placing

void DataCollectionGraphicsViewController::setRows(std::vector<PaneArrangement::Row> rows) {
  // The copy serves two ends: it tells afterwards who left, and it keeps those managers alive
  // until their parent has been reset.
  const PaneArrangement::Row before = arrangement_->allViewControllers();
  arrangement_->setVisibleViewControllers(std::move(rows));
  releaseManagersThatLeft(before);
  // If the arrangement's observer has already brought the view in step, this call ends at the
  // comparison.
  synchronizeViewsToViewControllers();
}

// A manager that only changed lists, from a row to the hidden list or back, is still owned by the
// arrangement and keeps its parent.
void DataCollectionGraphicsViewController::releaseManagersThatLeft(const PaneArrangement::Row& before) {
  for (const Manager& manager : before)
    if (arrangement_->owned(manager.get()) == nullptr && manager->parentViewController() == this) manager->setParentViewController(nullptr);
}

DataCollectionGraphicsViewController::Manager DataCollectionGraphicsViewController::addViewControllerForDataObject(
    const RepresentedObject& dataObject, const Value::Dictionary& context) {
  std::optional<Point> position = PaneArrangement::positionOf(context);
  // An unusable position does not refuse the pane; it is dropped, and the pane is placed as if
  // none had been given.
  if (position && !PaneGridPlacement::isUsableLocation(*position)) {
    logWarning(windowsLogCategory, fmt::format("A new pane asked for at ({}, {}) is placed as without a place", position->x, position->y));
    position.reset();
  }
  Manager manager = arrangement_->newViewControllerForDataObject(dataObject, context);
  if (manager == nullptr) return nullptr;
  placeAtSlot(manager, [position](std::span<const std::size_t> lengths) { return PaneGridPlacement::slotForNewPane(lengths, position); });
  return manager;
}

DisplayPane* DataCollectionGraphicsViewController::addViewForDataObject(const RepresentedObject& dataObject, const Value::Dictionary& context) {
  Manager manager = addViewControllerForDataObject(dataObject, context);
  return manager != nullptr ? manager->view() : nullptr;
}

void DataCollectionGraphicsViewController::addViewOfViewControllerBeforeRow(const Manager& manager, std::int64_t row) {
  if (manager == nullptr) return;
  placeAtSlot(manager, [row](std::span<const std::size_t> lengths) { return PaneGridPlacement::slotForRowBeforeRow(lengths.size(), row); });
}

// Column and row count in the grid as it is once the manager has left its old place, see
// placeAtSlot.
void DataCollectionGraphicsViewController::addViewOfViewControllerBeforeColumn(const Manager& manager, std::int64_t column, std::int64_t row) {
  if (manager == nullptr) {
    logError(windowsLogCategory, "Error: Tried to add a view of a nil view controller to the displayed views.");
    return;
  }
  placeAtSlot(manager,
              [column, row](std::span<const std::size_t> lengths) { return PaneGridPlacement::slotForColumnInRow(lengths, column, row); });
}

void DataCollectionGraphicsViewController::addViewOfViewControllerAsColumnBeforeColumnInRow(const Manager& manager, std::size_t column,
                                                                                            std::size_t row) {
  addViewOfViewControllerBeforeColumn(manager, signedIndex(column), signedIndex(row));
}

void DataCollectionGraphicsViewController::addViewOfViewControllerAsRowBeforeRow(const Manager& manager, std::size_t row) {
  addViewOfViewControllerBeforeRow(manager, signedIndex(row));
}

void DataCollectionGraphicsViewController::placeAtSlot(const Manager& manager, const SlotRule& slotIn) {
  // A manager stands in one place only: one placed again leaves where it was first.
  std::vector<PaneArrangement::Row> rows = arrangement_->visibleViewControllers();
  PaneArrangement::Row hidden = arrangement_->hiddenViewControllers();
  for (auto& row : rows) std::erase(row, manager);
  // Emptied rows go before the slot is worked out, so its indices count without them. With rows
  // {A} and {B, C}, placing A again first leaves only {B, C}: the rule sees the lengths {2}, and
  // row 1 is now past the end.
  std::erase_if(rows, [](const PaneArrangement::Row& row) { return row.empty(); });
  // The hidden list is written back only if the manager stood in it, which spares its observers an
  // empty change.
  if (std::erase(hidden, manager) > 0) arrangement_->setHiddenViewControllers(std::move(hidden));
  GridSlot placed = slotIn(PaneGridPlacement::rowLengths(rows));
  // A column slot in a row that does not exist becomes a new last row. With one row left, a slot
  // in row 1 turns into a new row at index 1; in an empty grid, row 0 becomes the first row.
  if (!placed.newRow && placed.row >= rows.size()) placed = GridSlot{.newRow = true, .row = rows.size()};
  PaneGridPlacement::placeAt(rows, manager, placed);
  setRows(std::move(rows));
  // Activated last, when the pane already sits in the view and can take the focus.
  setActiveView(manager->view());
}

bool DataCollectionGraphicsViewController::moveViewFromPosition(Point from, Point to, bool asNewRow) {
  std::vector<PaneArrangement::Row> rows = arrangement_->visibleViewControllers();
  // The move works on a copy, so a refused one leaves the arrangement untouched and sends no
  // notices.
  if (!PaneGridPlacement::move(rows, from, to, asNewRow)) {
    logWarning(windowsLogCategory, fmt::format("No pane is moved from ({}, {}) to ({}, {})", from.x, from.y, to.x, to.y));
    return false;
  }
  setRows(std::move(rows));
  return true;
}

// ---- Removing with undo

namespace {

// Whether the focus of pane's window lies in pane: the window's own focus widget, which stays while
// an open menu holds the application's focus.
bool holdsWindowFocus(const DisplayPane& pane) {
  const QWidget* focus = pane.window() != nullptr ? pane.window()->focusWidget() : nullptr;
  return focus == &pane || pane.isAncestorOf(focus);
}

}  // namespace

// The undo actions of the group run in reverse order of registration, so they are registered back
// to front: on Undo the redo is armed first, then the deletion is taken back, the pane is placed,
// its links return and finally its title is updated.
void DataCollectionGraphicsViewController::removeView(DisplayPane& pane) {
  Manager manager = arrangement_->owned(pane.displayManager());
  const Point location = manager != nullptr ? arrangement_->viewControllerLocation(manager.get()) : Point{};
  // A negative x marks a manager that is in no visible row, such as a hidden one. Past this check
  // x and y can be cast to unsigned indices.
  if (manager == nullptr || location.x < 0.0 || PaneGeometry::isNotFound(location)) {
    logWarning(windowsLogCategory, "A pane that stands in no row of this grid is not removed");
    return;
  }
  const auto column = static_cast<std::size_t>(location.x);
  const auto row = static_cast<std::size_t>(location.y);
  // Both must be read now: the synchronisation below clears activeView_ and takes the pane out of
  // the window whose focus is asked for.
  const bool wasActive = activeView_ == &pane;
  const bool heldFocus = holdsWindowFocus(pane);
  UndoManager& undo = undoManager();
  // The undo actions hold the manager weakly, so they do not prolong its life; once it is gone
  // they do nothing.
  const std::weak_ptr<DisplayPane_DisplayManager> weak = manager;

  undo.beginUndoGrouping();
  undo.setActionName(std::string(removeViewActionName));
  undo.registerUndo(this, [weak] {
    if (Manager removed = weak.lock()) removed->updateViewsTitleOfContent();
  });
  manager->unlinkAllViewsWithUndo(&undo);
  undo.registerUndo(this, [this, weak, column, row] {
    if (Manager removed = weak.lock()) addViewOfViewControllerBeforeColumn(removed, signedIndex(column), signedIndex(row));
  });

  // Deleting takes the manager out of its row (the last pane too, so that every removal is undone
  // the same way); its undo puts it back before the re-adding above places it.
  manager->deleteWithUndo(&undo);
  // Covers a deletion that left the manager in one of the arrangement's lists.
  if (arrangement_->owned(manager.get()) != nullptr) arrangement_->removeViewController(*manager);
  synchronizeViewsToViewControllers();
  if (arrangement_->visibleViewControllers().empty()) {
    setActiveView(nullptr);
  } else if (wasActive) {
    activateAfterRemoval(column, row);
  }
  // The grid keeps the focus that the removed pane had, so that Edit > Undo still reaches the
  // collection's undo manager (the focus would otherwise pass to another widget, or to none).
  if (heldFocus && view_ != nullptr && (activeView_ == nullptr || !holdsWindowFocus(*activeView_)))
    view_->setFocus(Qt::OtherFocusReason);
  // Undoing arms the redo: the pane is removed again.
  undo.registerUndo(this, [this, &undo, weak] {
    undo.registerUndo(this, [this, weak] {
      if (Manager removed = weak.lock())
        if (DisplayPane* again = removed->viewIfLoaded()) removeView(*again);
    });
  });
  undo.endUndoGrouping();
}

void DataCollectionGraphicsViewController::activateAfterRemoval(std::size_t column, std::size_t row) {
  const auto& rows = arrangement_->visibleViewControllers();
  // The lengths are those after the removal, while column and row say where the pane stood before
  // it.
  const std::optional<Point> next = PaneGridPlacement::activeLocationAfterRemoval(PaneGridPlacement::rowLengths(rows), column, row);
  setActiveView(next ? viewAtLocation(*next) : nullptr);
}

// ---- Removing without undo

void DataCollectionGraphicsViewController::removeViewsInViewPositions(std::span<const std::uint8_t> data, bool permanently) {
  const std::optional<std::vector<Point>> records = PaneGridPlacement::decodeLocationRecords(data);
  if (!records) {
    logWarning(windowsLogCategory, fmt::format("Location records of {} bytes name no panes: nothing is removed", data.size()));
    return;
  }
  std::vector<PaneArrangement::Row> rows = arrangement_->visibleViewControllers();
  // All positions are resolved against the unchanged rows and taken out in one step. Removing pane
  // by pane would shift the columns behind each one and make the later records point at the wrong
  // panes.
  const auto columns = PaneGridPlacement::columnsPerRow(PaneGridPlacement::rowLengths(rows), *records);
  const std::vector<Manager> taken = PaneGridPlacement::takeOutColumns(rows, columns);
  if (taken.empty()) return;
  setRows(std::move(rows));
  // Without permanently the managers merely leave the grid; their links and contents are not
  // touched.
  if (!permanently) return;
  for (const Manager& manager : taken) {
    // No undo manager is passed, so these removals cannot be undone. The vector taken keeps the
    // managers alive through both calls.
    manager->unlinkAllViewsWithUndo(nullptr);
    manager->deleteWithUndo(nullptr);
  }
}

void DataCollectionGraphicsViewController::removeAllViewsForDataObject(const ManagedObject* object) {
  if (object == nullptr) return;
  // Positions are gathered first and removed in one go, since removing inside the loop would
  // change the rows being walked. Matches in column 1 of row 0 and column 0 of row 1 give the
  // points (1, 0) and (0, 1).
  std::vector<Point> locations;
  const auto& rows = arrangement_->visibleViewControllers();
  for (std::size_t row = 0; row < rows.size(); ++row)
    for (std::size_t column = 0; column < rows[row].size(); ++column)
      if (holds(PaneArrangement::dataObjectsForViewController(rows[row][column].get()), object))
        locations.push_back(Point{static_cast<double>(column), static_cast<double>(row)});
  if (!locations.empty()) removeViewsInViewPositions(PaneGridPlacement::encodeLocationRecords(locations), true);

  PaneArrangement::Row kept;
  PaneArrangement::Row dropped;
  for (const Manager& manager : arrangement_->hiddenViewControllers())
    (holds(PaneArrangement::dataObjectsForViewController(manager.get()), object) ? dropped : kept).push_back(manager);
  if (dropped.empty()) return;
  // This writes the hidden list directly, without releaseManagersThatLeft, so the parents are
  // reset by hand in the loop below.
  arrangement_->setHiddenViewControllers(std::move(kept));
  for (const Manager& manager : dropped) {
    manager->setParentViewController(nullptr);
    manager->unlinkAllViewsWithUndo(nullptr);
    manager->deleteWithUndo(nullptr);
  }
}

void DataCollectionGraphicsViewController::dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) {
  // Panes showing a doomed object go first; only the managers that remain, visible or hidden, are
  // then told of the deletion.
  for (const ManagedObject* object : objects) removeAllViewsForDataObject(object);
  for (const Manager& manager : arrangement_->allViewControllers()) manager->dataLibraryObjectsWillBeDeleted(objects);
}

// ---- Looking up

DisplayPane* DataCollectionGraphicsViewController::viewAtLocation(Point location) const {
  Manager manager = arrangement_->viewControllerAtLocation(location);
  return manager != nullptr ? manager->view() : nullptr;
}

// Gives the first match, row by row from the left; hidden panes are not searched.
DataCollectionGraphicsViewController::Manager DataCollectionGraphicsViewController::viewControllerForDataObject(const ManagedObject* object) const {
  if (object == nullptr) return nullptr;
  for (const auto& row : arrangement_->visibleViewControllers())
    for (const Manager& manager : row)
      if (holds(PaneArrangement::dataObjectsForViewController(manager.get()), object)) return manager;
  return nullptr;
}

Point DataCollectionGraphicsViewController::viewLocation(const DisplayPane& pane) const {
  return arrangement_->viewControllerLocation(pane.displayManager());
}

PaneGridHost::Managers DataCollectionGraphicsViewController::visibleViewControllersArray() const {
  Managers flat;
  for (const auto& row : arrangement_->visibleViewControllers()) flat.insert(flat.end(), row.begin(), row.end());
  return flat;
}

PaneGridHost::Managers DataCollectionGraphicsViewController::hiddenViewControllers() const { return arrangement_->hiddenViewControllers(); }

// Uses viewIfLoaded and so never builds a pane: the result can be shorter than the list of visible
// managers.
std::vector<DisplayPane*> DataCollectionGraphicsViewController::visibleViews() const {
  std::vector<DisplayPane*> panes;
  for (const Manager& manager : visibleViewControllersArray())
    if (DisplayPane* pane = manager->viewIfLoaded()) panes.push_back(pane);
  return panes;
}

DisplayPane* DataCollectionGraphicsViewController::paneOfView(QWidget* view) const {
  if (view_ == nullptr || view == nullptr) return nullptr;
  for (DisplayPane* pane : view_->displayPaneSubviews())
    if (view == pane || pane->isAncestorOf(view)) return pane;
  return nullptr;
}

// ---- Activation

void DataCollectionGraphicsViewController::setActiveView(DisplayPane* pane) {
  // Setting the pane that is already active skips the followers but still colours and focuses it
  // below, so a click inside the active pane can move the focus within it.
  if (pane != activeView_) {
    if (activeView_ != nullptr) activeView_->setBackgroundColor(inactiveBackgroundColor());
    // Stored before the followers are told, so one that asks the grid for activeView() gets the
    // new pane.
    activeView_ = pane;
    if (pane != nullptr) {
      // The utility view is told only of a pane, whereas the main menu controller also hears, as
      // null, that no pane is active.
      if (utilityViewController_ != nullptr) utilityViewController_->setRepresentedObject(pane->displayManager());
      if (view_ != nullptr) view_->adjustSpectrumSlider();
    } else if (view_ != nullptr) {
      for (DisplayPane* shown : view_->displayPaneSubviews()) shown->setBackgroundColor(inactiveBackgroundColor());
    }
    if (mainMenuController_ != nullptr) mainMenuController_->setRepresentedObject(pane != nullptr ? pane->displayManager() : nullptr);
  }
  if (pane == nullptr) return;
  pane->setBackgroundColor(activeBackgroundColor());
  focusAtCurrentEvent(*pane);
}

void DataCollectionGraphicsViewController::focusAtCurrentEvent(DisplayPane& pane) {
  // The widget under the pointer (where the click that activates went), else the pane itself.
  if (pane.isVisible()) {
    const QPoint local = pane.mapFromGlobal(QCursor::pos());
    // Climbs from the innermost widget under the pointer towards the pane and stops at the first
    // that accepts focus by click. A click on a label that takes no focus thus reaches the
    // enclosing widget that does.
    for (QWidget* hit = pane.rect().contains(local) ? pane.childAt(local) : nullptr; hit != nullptr && hit != &pane; hit = hit->parentWidget())
      if ((hit->focusPolicy() & Qt::ClickFocus) != 0) {
        hit->setFocus(Qt::MouseFocusReason);
        return;
      }
  }
  // Reached when the pane is not visible, the pointer is outside it, or nothing under the pointer
  // takes the focus. A pane that refuses click focus leaves the focus where it is.
  if ((pane.focusPolicy() & Qt::ClickFocus) != 0) pane.setFocus(Qt::OtherFocusReason);
}

void DataCollectionGraphicsViewController::activatePaneOfView(QWidget* view) {
  if (DisplayPane* pane = paneOfView(view)) setActiveView(pane);
}

void DataCollectionGraphicsViewController::setActiveViewDelayed(DisplayPane* pane) {
  if (pane == nullptr) return;
  QPointer<DisplayPane> target(pane);
  QPointer<DataCollectionGraphicsViewController> self(this);
  // The pane as context covers its own end, but the controller may go first, hence the second
  // guarded pointer. The target is checked as well because a replaced delayedCall_ need not watch
  // the context.
  delayedCall_(activationDelayMilliseconds, pane, [self, target] {
    if (self != nullptr && target != nullptr) self->setActiveView(target);
  });
}

// ---- Hiding, showing and focusing

void DataCollectionGraphicsViewController::setRowsAndHidden(std::vector<PaneArrangement::Row> rows, PaneArrangement::Row hidden) {
  const PaneArrangement::Row before = arrangement_->allViewControllers();
  // Both lists are set in one call, so a manager passing from one to the other is still owned when
  // releaseManagersThatLeft looks and keeps its parent.
  arrangement_->setVisibleAndHiddenViewControllers(std::move(rows), std::move(hidden));
  releaseManagersThatLeft(before);
  synchronizeViewsToViewControllers();
}

void DataCollectionGraphicsViewController::hideView(DisplayPane& pane) {
  const Manager manager = arrangement_->owned(pane.displayManager());
  const Point location = viewLocation(pane);
  if (manager == nullptr || location.x < 0.0 || PaneGeometry::isNotFound(location)) return;
  // The picture is taken while the pane is still laid out in the view, before the synchronisation
  // hides and detaches it.
  pane.generateImageRepresentation();
  std::vector<PaneArrangement::Row> rows = arrangement_->visibleViewControllers();
  // Kept from before the hiding, because location refers to these rows; once the pane has left, a
  // row may be shorter or gone.
  const std::vector<std::size_t> lengthsBefore = PaneGridPlacement::rowLengths(rows);
  for (auto& row : rows) std::erase(row, manager);
  std::erase_if(rows, [](const PaneArrangement::Row& row) { return row.empty(); });
  PaneArrangement::Row hidden = arrangement_->hiddenViewControllers();
  hidden.push_back(manager);
  const bool wasActive = activeView_ == &pane;
  setRowsAndHidden(std::move(rows), std::move(hidden));
  if (!wasActive) return;
  if (const std::optional<Point> next = PaneUnhiding::activeLocationAfterHiding(lengthsBefore, location)) {
    // With a loaded view the synchronisation has already cleared activeView_, so setActiveView no
    // longer knows which pane to recolour; it is done here by hand.
    activeView_ = nullptr;
    pane.setBackgroundColor(inactiveBackgroundColor());
    setActiveView(viewAtLocation(*next));
  } else {
    activeView_ = &pane;  // the synchronisation let go of it; it stays active
  }
}

void DataCollectionGraphicsViewController::unhideViews(const std::vector<DisplayPane*>& panes) {
  Managers managers;
  // Null panes and panes this arrangement does not own are passed over, and the rest are still
  // shown.
  for (DisplayPane* pane : panes)
    if (pane != nullptr)
      if (Manager manager = arrangement_->owned(pane->displayManager())) managers.push_back(manager);
  unhideViewControllers(managers);
}

void DataCollectionGraphicsViewController::unhideViewControllers(const Managers& managers) {
  if (managers.empty()) return;
  auto unhidden = PaneUnhiding::unhide<Manager>(arrangement_->visibleViewControllers(), arrangement_->hiddenViewControllers(), managers);
  // Nothing was put back, so the lists are not written and no notices go out.
  if (unhidden.shown.empty()) return;
  setRowsAndHidden(std::move(unhidden.rows), std::move(unhidden.hidden));
}

void DataCollectionGraphicsViewController::showAllViews() { unhideViewControllers(arrangement_->hiddenViewControllers()); }

PaneGridHost::Managers DataCollectionGraphicsViewController::linkedViewControllers(const DisplayPane_DisplayManager& manager) const {
  Managers ends;
  for (const auto& [kind, links] : manager.viewLinks())
    for (const std::shared_ptr<Link>& link : links) {
      if (link == nullptr) continue;
      // A link can be held from either side, so the other end is whichever one is not this
      // manager.
      DisplayPane_DisplayManager* end = link->sourceOfLinkManager() == &manager ? link->targetOfLinkManager() : link->sourceOfLinkManager();
      // An end that is gone, or stands in no list of this arrangement, counts as none.
      ends.push_back(end != nullptr ? arrangement_->owned(end) : nullptr);
    }
  return ends;
}

// A pane that was never made, one whose widget is hidden and one standing outside the visible rows
// all count as hidden; x is -1 in the last case.
bool DataCollectionGraphicsViewController::isHiddenViewController(const DisplayPane_DisplayManager& manager) const {
  const DisplayPane* pane = manager.viewIfLoaded();
  return pane == nullptr || pane->isHidden() || arrangement_->viewControllerLocation(&manager).x == -1.0;
}

void DataCollectionGraphicsViewController::focusView(DisplayPane& pane) {
  const Manager manager = arrangement_->owned(pane.displayManager());
  if (manager == nullptr) return;
  const Managers visible = visibleViewControllersArray();
  // The rule gets the links and the hidden state as callbacks and decides from them alone; the
  // lists are changed only afterwards.
  const Managers toHide = PaneFocusSets::panesToHide(
      visible, manager, [this](const Manager& of) { return linkedViewControllers(*of); },
      [this](const Manager& end) { return isHiddenViewController(*end); });
  if (toHide.empty()) return;
  // As in hideView, the pictures have to be made before the panes leave the view.
  for (const Manager& hiding : toHide)
    if (DisplayPane* shown = hiding->viewIfLoaded()) shown->generateImageRepresentation();
  std::vector<PaneArrangement::Row> rows = arrangement_->visibleViewControllers();
  for (auto& row : rows)
    std::erase_if(row, [&toHide](const Manager& shown) { return std::find(toHide.begin(), toHide.end(), shown) != toHide.end(); });
  std::erase_if(rows, [](const PaneArrangement::Row& row) { return row.empty(); });
  PaneArrangement::Row hidden = arrangement_->hiddenViewControllers();
  hidden.insert(hidden.end(), toHide.begin(), toHide.end());
  // The whole set is filed as one entry, so a single unfocusView brings back the panes this focus
  // hid, and not those hidden earlier.
  arrangement_->addToHiddenViewsStack(toHide);
  setRowsAndHidden(std::move(rows), std::move(hidden));
}

void DataCollectionGraphicsViewController::unfocusView(DisplayPane& pane) {
  // Taking the entry also removes it, so repeated calls step back through earlier focuses before
  // falling back to all hidden panes.
  Managers toShow = arrangement_->takeFromHiddenViewsStack();
  if (toShow.empty()) toShow = arrangement_->hiddenViewControllers();
  if (toShow.empty()) return;
  unhideViewControllers(toShow);
  // Comes after the showing, so that the pane is activated in the finished grid. When there was
  // nothing to show, the active pane is left alone.
  setActiveView(&pane);
}

// ---- Responder

bool DataCollectionGraphicsViewController::respondsToAction(std::string_view selector) const {
  return selector == MainMenu::undoSelector || selector == MainMenu::redoSelector;
}

// The answer comes from the undo manager of the arrangement shown at the moment, so it can change
// when setRepresentedObject switches to another.
bool DataCollectionGraphicsViewController::validateAction(std::string_view selector) const {
  if (selector == MainMenu::undoSelector) return undoManager().canUndo();
  if (selector == MainMenu::redoSelector) return undoManager().canRedo();
  return false;
}

void DataCollectionGraphicsViewController::performAction(std::string_view selector, QObject* /*sender*/) {
  if (selector == MainMenu::undoSelector) undoManager().undo();
  if (selector == MainMenu::redoSelector) undoManager().redo();
}

}  // namespace tessivane
