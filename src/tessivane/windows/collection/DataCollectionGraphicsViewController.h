// DataCollectionGraphicsViewController - the controller of a collection window's pane grid: the one
// entry through which displays place, move, activate and remove panes. It works on the arrangement
// of the collection shown (or of a proxy standing for it) and keeps its view, the
// DataCollectionGraphicsView, in step with the rows; the arrangement keeps and stores the panes.
//
// New panes fill the first row up to three and the fourth opens a new first row; every add makes
// the new pane active. removeView takes a pane out with undo ("Remove View") on the arrangement's
// undo manager, whose Undo puts it back where it was, active, and whose Redo removes it again.
//
// Hiding takes a pane out of its row into the hidden list (its picture taken first, for the hidden
// views pane); showing puts hidden panes back as PaneUnhiding places them. Focusing a pane hides
// the visible panes not linked to it (PaneFocusSets) and files them in the arrangement's focus
// history; unfocusing shows the newest entry again (all hidden panes when the history is empty) and
// makes the pane active. The panes' actions register their undo ("Hide View", "Focus View").
// Hiding the only pane leaves it the active pane: nothing acts on it while it stands in no row.
// Observable: "hiddenViewControllers" changes with the hidden list of the arrangement shown, and
// when another arrangement is shown.
//
// Bad input (unusable locations, malformed location records, panes of another grid, a nil
// manager) is refused with a log line and leaves the grid whole. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "platform/core/Value.h"
#include "platform/observe/Observable.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/RepresentedObject.h"
// Those who include the grid reach its panes' managers through it.
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/windows/collection/ActivePaneFollower.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/rules/PaneGridPlacement.h"
#include "tessivane/windows/library/PresentedViewController.h"

namespace tessivane {

class ManagedObject;
class UtilityViewController;

class DataCollectionGraphicsViewController : public QObject, public PaneGridHost, public PresentedViewController, public Observable {
public:
  using Manager = PaneArrangement::Manager;
  using PaneRowsOfViews = std::vector<std::vector<DisplayPane*>>;
  // Runs action after milliseconds unless context is gone first.
  using DelayedCall = std::function<void(int milliseconds, QObject* context, std::function<void()> action)>;

  static constexpr std::string_view removeViewActionName = "Remove View";
  static constexpr std::string_view hiddenViewControllersKey = PaneArrangement::hiddenViewControllersKey;
  static constexpr int activationDelayMilliseconds = 150;

  // A grid over arrangement (a collection's or a proxy's).
  explicit DataCollectionGraphicsViewController(std::shared_ptr<PaneArrangement> arrangement);
  ~DataCollectionGraphicsViewController() override;

  // ---- The arrangement shown
  const std::shared_ptr<PaneArrangement>& representedObject() const { return arrangement_; }
  // Hands the panes of the arrangement shown back (out of the view, out of this grid) and takes
  // those of arrangement; the view follows when loaded.
  void setRepresentedObject(std::shared_ptr<PaneArrangement> arrangement);

  // ---- The view
  // The view, made and synchronised on first use; the first pane of the first row becomes active.
  DataCollectionGraphicsView* view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(DataCollectionGraphicsView* view);

  // ---- PresentedViewController: the grid in a window's view box
  QWidget* presentedView() override;
  std::string nibName() const override;

  // ---- The window's parts that follow the active pane
  // The utility pane of the grid's window (none in a window without one).
  UtilityViewController* utilityViewController() const { return utilityViewController_; }
  void setUtilityViewController(UtilityViewController* utility) { utilityViewController_ = utility; }
  // The main menu controller, told of every change of the active pane (none: nobody is told).
  ActivePaneFollower* mainMenuController() const { return mainMenuController_; }
  void setMainMenuController(ActivePaneFollower* follower) { mainMenuController_ = follower; }
  void setDelayedCall(DelayedCall call) { delayedCall_ = std::move(call); }

  // ---- PaneGridHost
  DataCollection* representedCollection() const override;
  PaneArrangement& arrangement() const override { return *arrangement_; }
  UndoManager& undoManager() const override { return arrangement_->undoManager(); }
  DisplayPane* activeView() const override { return activeView_; }
  void setActiveView(DisplayPane* pane) override;
  void activatePaneOfView(QWidget* view) override;
  DisplayPane* paneOfView(QWidget* view) const override;
  Point viewLocation(const DisplayPane& pane) const override;
  Managers visibleViewControllersArray() const override;
  Managers hiddenViewControllers() const override;
  std::vector<DisplayPane*> visibleViews() const override;
  void hideView(DisplayPane& pane) override;
  void unhideViews(const std::vector<DisplayPane*>& panes) override;
  void unhideViewControllers(const Managers& managers);
  void showAllViews();
  void focusView(DisplayPane& pane) override;
  void unfocusView(DisplayPane& pane) override;
  void removeView(DisplayPane& pane) override;
  void addViewOfViewControllerAsColumnBeforeColumnInRow(const Manager& manager, std::size_t column, std::size_t row) override;
  void addViewOfViewControllerAsRowBeforeRow(const Manager& manager, std::size_t row) override;

  // ---- Placing (indices: PaneGridPlacement::notFoundIndex for none)
  Manager addViewControllerForDataObject(const RepresentedObject& dataObject, const Value::Dictionary& context);
  DisplayPane* addViewForDataObject(const RepresentedObject& dataObject, const Value::Dictionary& context);
  // Before column of row (a negative row: a new first row; notFoundIndex: the last row while it
  // has room), and as a new row before row; the pane becomes active. A nil manager is refused.
  void addViewOfViewControllerBeforeColumn(const Manager& manager, std::int64_t column, std::int64_t row);
  void addViewOfViewControllerBeforeRow(const Manager& manager, std::int64_t row);
  // Moves the pane at from to to (a new row with asNewRow); false when refused.
  bool moveViewFromPosition(Point from, Point to, bool asNewRow);

  // ---- Removing without undo
  // Takes out the panes at the 16-byte location records of data; permanently unlinks and deletes them.
  void removeViewsInViewPositions(std::span<const std::uint8_t> data, bool permanently);
  void removeAllViewsForDataObject(const ManagedObject* object);
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects);

  // ---- Looking up
  DisplayPane* viewAtLocation(Point location) const;
  Manager viewControllerForDataObject(const ManagedObject* object) const;
  std::size_t numberOfVisibleViews() const { return arrangement_->numberOfVisibleViews(); }

  // ---- Activation
  // setActiveView with pane 0.15 s later, unless the pane is gone by then.
  void setActiveViewDelayed(DisplayPane* pane);

  // ---- Synchronising the view with the rows
  // The panes of the rows, made on demand; an empty list when making one fails (the arrangement is
  // then dropped).
  PaneRowsOfViews visibleViewRows();
  std::vector<DisplayPane*> hiddenViews();
  static bool rowsOfViewsAreEqual(const PaneRowsOfViews& first, const PaneRowsOfViews& second);
  // Nothing when the rows are those laid out last; else the view takes the wanted panes, lets go of
  // the others and lays out, inside "visibleViewControllers" change notices of the arrangement.
  void synchronizeViewsToViewControllers();

  // ---- Responder: Undo and Redo of the arrangement's undo manager
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

private:
  void observeArrangement();
  void announceHiddenViewControllers();
  void releaseArrangement();
  void detachAllPanes();
  void setRows(std::vector<PaneArrangement::Row> rows);
  // Where a manager goes, from the lengths of the rows once it left them.
  using SlotRule = std::function<PaneGridPlacement::GridSlot(std::span<const std::size_t> rowLengths)>;
  void placeAtSlot(const Manager& manager, const SlotRule& slotIn);
  void releaseManagersThatLeft(const PaneArrangement::Row& before);
  void focusAtCurrentEvent(DisplayPane& pane);
  void setRowsAndHidden(std::vector<PaneArrangement::Row> rows, PaneArrangement::Row hidden);
  // The managers at the other ends of manager's links that this arrangement keeps.
  Managers linkedViewControllers(const DisplayPane_DisplayManager& manager) const;
  bool isHiddenViewController(const DisplayPane_DisplayManager& manager) const;
  void activateAfterRemoval(std::size_t column, std::size_t row);

  std::shared_ptr<PaneArrangement> arrangement_;
  QPointer<DataCollectionGraphicsView> view_;
  QPointer<DisplayPane> activeView_;
  PaneRowsOfViews currentVisibleViews_;
  UtilityViewController* utilityViewController_ = nullptr;
  ActivePaneFollower* mainMenuController_ = nullptr;
  DelayedCall delayedCall_;
  Subscription visibleObservation_;
  Subscription hiddenObservation_;
  bool synchronizing_ = false;
};

}  // namespace tessivane
