// DisplayPane: the context menu and the actions it and the responder chain send: hide and focus with
// Undo and Redo, show, a new collection window, cut and removal. Actions act on the viewer pane.
#include "tessivane/displays/framework/DisplayPane.h"

#include <utility>

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "platform/core/UndoManager.h"
#include "tessivane/displays/actions/rules/PaneExports.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

namespace {

// Marks the items of addCommandItems, which the menu enables as the pane's chain validates them;
// other items carrying a selector enable themselves.
constexpr const char* paneCommandProperty = "paneCommand";

// Makes change on the grid as one undo group named actionName: its undo calls reverse on the pane,
// and registers the redo, which calls again.
void changeGridWithUndo(DisplayPane& viewer, PaneGridHost& host, const char* actionName,
                        void (DisplayPane::*reverse)(), void (PaneGridHost::*change)(DisplayPane&),
                        void (DisplayPane::*again)()) {
  // Both registrations and the change itself sit in one group, so a single undo reverts the whole
  // action under actionName. The handlers hold a QPointer, which turns null when the pane is
  // destroyed, because the undo stack can outlast the pane.
  UndoManager& undo = host.undoManager();
  QPointer<DisplayPane> self(&viewer);
  undo.beginUndoGrouping();
  undo.setActionName(actionName);
  undo.registerUndo(&viewer, [self, reverse] {
    if (self != nullptr) (self.data()->*reverse)();
  });
  (host.*change)(viewer);
  // The redo is nested in an undo handler because it has to be registered while the undo runs. The
  // outer lambda runs at undo time and the inner one at redo time. The redo calls the full action,
  // such as hideView, which opens a group of its own and so makes the step undoable again.
  undo.registerUndo(&viewer, [self, &undo, again] {
    undo.registerUndo(self.data(), [self, again] {
      if (self != nullptr) (self.data()->*again)();
    });
  });
  undo.endUndoGrouping();
}

}  // namespace

void DisplayPane::generateContextMenu() {
  auto* menu = new QMenu(this);
  menu->setFont(QApplication::font("QMenu"));
  addToContextMenu(menu);
  // Connected even if no command items are present yet: the handler reads the menu's items each
  // time the menu is about to show, so items added later are covered too.
  validateItemsOnShow(*menu);
  // The menu made before goes unnamed at once, so that the new one is the pane's menu from now on.
  if (QMenu* previous = contextMenu()) {
    previous->setObjectName(QString());
    // Deleted from the event loop, not here, since the old menu may still be open or in the middle
    // of delivering a signal.
    previous->deleteLater();
  }
  menu->setObjectName(QStringLiteral("paneContextMenu"));
}

// The object name is the only record of which menu is current. The search stops at direct
// children, so a menu belonging to a widget nested in the pane is not mistaken for this one.
QMenu* DisplayPane::contextMenu() const {
  return findChild<QMenu*>(QStringLiteral("paneContextMenu"), Qt::FindDirectChildrenOnly);
}

QMenu* DisplayPane::addToContextMenu(QMenu* menu) {
  if (menu == nullptr) return nullptr;
  QPointer<DisplayPane> self(this);
  // Tells whether an export item has been met yet. The exchange comes first in the condition so
  // that the flag is set even when the menu is empty. With an empty menu and two exports, the
  // first adds no separator and neither does the second; with the operands swapped, the second
  // would find one item and put a separator between the exports.
  bool exports = false;
  for (const PaneExports::ExportItem& item : PaneExports::exportItems()) {
    if (!respondsToAction(item.selector)) continue;
    if (!std::exchange(exports, true) && !menu->actions().isEmpty()) menu->addSeparator();
    addActionItem(*menu, QString::fromUtf8(item.title.data(), static_cast<qsizetype>(item.title.size())), item.selector,
                  [self] { return self.data(); });
  }
  if (!menu->actions().isEmpty()) menu->addSeparator();
  const std::pair<const char*, std::string_view> items[] = {
      {"Hide", hideViewSelector},
      {"Focus", focusViewSelector},
      {"Unfocus", unfocusViewSelector},
      {"New Collection Window", newWindowSelector},
      {"Delete", removeDisplaySelector},
  };
  // The target is looked up through the QPointer when it is needed, so an item that outlives the
  // pane yields null instead of a stale pointer.
  for (const auto& [title, selector] : items) addActionItem(*menu, QString::fromUtf8(title), selector, [self] { return self.data(); });
  return menu;
}

void DisplayPane::addCommandItems(QMenu& menu, std::span<const MenuCommand> commands) {
  QPointer<DisplayPane> self(this);
  for (const MenuCommand& command : commands) {
    QAction* item = menu.addAction(QString::fromUtf8(command.title));
    setSentAction(*item, command.selector);
    // Only items with this mark are enabled or disabled by validateItemsOnShow; the others in the
    // same menu are left alone.
    item->setProperty(paneCommandProperty, true);
    // The lambda owns a copy of the selector, as the item can be triggered long after the caller's
    // commands are gone.
    QObject::connect(item, &QAction::triggered, this, [self, item, selector = std::string(command.selector)] {
      if (self != nullptr) self->performCommand(selector, item);
    });
  }
  validateItemsOnShow(menu);
}

// Connects the validation once per menu. The mark is kept on the menu, not on the pane, so
// repeated calls of addCommandItems do not stack up handlers, and the first pane to connect
// remains the one that validates.
void DisplayPane::validateItemsOnShow(QMenu& menu) {
  constexpr const char* validatedProperty = "validatedByPane";
  if (menu.property(validatedProperty).toBool()) return;
  menu.setProperty(validatedProperty, true);
  QPointer<DisplayPane> self(this);
  // The menu is the context object as well as the sender, so the connection ends with it and the
  // captured menu pointer cannot outlive its target.
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [self, shown = &menu] {
    if (self == nullptr) return;
    for (QAction* action : shown->actions())
      if (!action->isSeparator() && action->property(paneCommandProperty).toBool())
        action->setEnabled(self->validateCommand(sentAction(*action)));
  });
}

void DisplayPane::performCommand(std::string_view selector, QObject* sender) { sendAction(selector, nullptr, sender, this); }

bool DisplayPane::validateCommand(std::string_view selector) const {
  return tessivane::validateAction(selector, const_cast<DisplayPane*>(this));
}

// ---- Actions

void DisplayPane::hideView() {
  // The viewer pane may differ from this one, so its grid is asked, not this pane's. A pane
  // without a grid host is left as it is and no undo is registered.
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (PaneGridHost* host = viewer->gridHost())
    changeGridWithUndo(*viewer, *host, "Hide View", &DisplayPane::showView, &PaneGridHost::hideView,
                       &DisplayPane::hideView);
}

void DisplayPane::focusView() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (PaneGridHost* host = viewer->gridHost())
    changeGridWithUndo(*viewer, *host, "Focus View", &DisplayPane::unfocusView, &PaneGridHost::focusView,
                       &DisplayPane::focusView);
}

// Registers no undo here, because it is itself the undo step of focusView, and changeGridWithUndo
// already takes care of the redo. showView has the same role for hideView.
void DisplayPane::unfocusView() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (PaneGridHost* host = viewer->gridHost()) host->unfocusView(*viewer);
}

void DisplayPane::showView() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (PaneGridHost* host = viewer->gridHost()) host->unhideViews({viewer});
}

void DisplayPane::showViewFocussed() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  PaneGridHost* host = viewer->gridHost();
  if (host == nullptr) return;
  // The pane must be visible before it is focused. The focus goes through focusView and so gets an
  // undo group, whereas this method registers none for the unhiding.
  host->unhideViews({viewer});
  viewer->focusView();
}

void DisplayPane::newWindow() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  PaneGridHost* host = viewer->gridHost();
  DisplayPane_DisplayManager* manager = viewer->displayManager();
  WindowServices* services = viewer->paneEnvironment().windowServices;
  if (host == nullptr || manager == nullptr || services == nullptr) return;
  Value::Dictionary context;
  // Fills context as a second result beside the data object; both are needed to open the window.
  const RepresentedObject dataObject = host->arrangement().dataObjectForViewController(manager, &context);
  PaneWindow* window =
      services->addWindowFor(manager->environment(), host->representedCollection(), dataObject, context);
  if (window == nullptr || window->graphicsViewController() == nullptr) return;
  // The new window's active pane gets its manager adapted to the one shown here. Each step may
  // come back null, in which case the window stays as it was opened.
  if (DisplayPane* active = window->graphicsViewController()->activeView())
    if (DisplayPane_DisplayManager* made = active->displayManager()) made->mutateToViewController(*manager);
}

void DisplayPane::cut() { tessivaneViewerDisplayPane()->removeDisplay(); }

// Works on this pane, unlike the actions above; cut and performAction pick the viewer pane before
// calling it.
void DisplayPane::removeDisplay() {
  DisplayPane_DisplayManager* manager = displayManager();
  if (manager == nullptr) return;
  // Kept alive until the removal is done, whoever else lets go of it meanwhile.
  std::shared_ptr<DisplayPane_DisplayManager> keep = manager->shared_from_this();
  WindowServices* services = paneEnvironment().windowServices;
  PaneWindow* window = services != nullptr ? services->paneWindowOf(this->window()) : nullptr;
  DataCollection* shown = window != nullptr ? window->displayedDataCollection() : nullptr;
  PaneGridHost* host = window != nullptr ? window->graphicsViewController() : manager->parentViewController();
  DataCollection* own = manager->dataCollection();
  // A pane goes straight out of the grid if its manager has no collection, if that collection is
  // the one its window displays, or if there is no pane window. Otherwise the manager's own
  // collection decides: in a window displaying A, a manager of collection B is removed through the
  // arrangement of B.
  if (own == nullptr || own == shown || window == nullptr) {
    // The grid is touched only if it is the manager's parent, so a pane held elsewhere is not
    // removed from a grid it does not belong to.
    if (host != nullptr && manager->parentViewController() == host) {
      host->unhideViews({this});
      host->removeView(*this);
    }
  } else if (PaneArrangement* arrangement = PaneArrangement::of(own)) {
    arrangement->removeViewController(*manager);
  }
}

// Exports are decided by exportCanAct and the grid commands by the host's two lists; any other
// selector is enabled. With three visible and no hidden controllers, Hide and Focus are on and
// Unfocus is off.
bool DisplayPane::validateMenuItem(std::string_view selector) const {
  if (exportsFor(selector)) return exportCanAct(selector);
  auto* self = const_cast<DisplayPane*>(this);
  PaneGridHost* host = self->tessivaneViewerDisplayPane()->gridHost();
  if (selector == hideViewSelector || selector == focusViewSelector) return host != nullptr && !host->visibleViewControllersArray().empty();
  if (selector == unfocusViewSelector) return host != nullptr && !host->hiddenViewControllers().empty();
  return true;
}

// This list and the branches of performAction must be kept in step: a selector missing here is not
// offered, and one missing there does nothing when sent.
bool DisplayPane::respondsToAction(std::string_view selector) const {
  for (std::string_view own : {hideViewSelector, focusViewSelector, unfocusViewSelector, showViewSelector, showViewFocussedSelector,
                               newWindowSelector, removeDisplaySelector, cutSelector, copySelector, deleteSelector,
                               cutViewSelector, zoomSelector, endZoomSelector, zoomXInSelector, zoomXOutSelector})
    if (own == selector) return true;
  return exportsFor(selector);
}

// An unknown selector falls through without effect. Delete and the display removal share one
// branch, which acts on the viewer pane.
void DisplayPane::performAction(std::string_view selector, QObject* sender) {
  if (selector == hideViewSelector) hideView();
  else if (selector == focusViewSelector) focusView();
  else if (selector == unfocusViewSelector) unfocusView();
  else if (selector == showViewSelector) showView();
  else if (selector == showViewFocussedSelector) showViewFocussed();
  else if (selector == newWindowSelector) newWindow();
  else if (selector == cutSelector) cut();
  else if (selector == copySelector) copy();
  else if (selector == removeDisplaySelector || selector == deleteSelector) tessivaneViewerDisplayPane()->removeDisplay();
  else if (selector == cutViewSelector) cutView(sender);
  else if (selector == zoomSelector) zoom();
  else if (selector == endZoomSelector) endZoom();
  else if (selector == zoomXInSelector) zoomXIn(sender);
  else if (selector == zoomXOutSelector) zoomXOut(sender);
  else if (exportsFor(selector)) exportShownObject(selector);
}

Responder* DisplayPane::nextResponder() const { return displayManager(); }

}  // namespace tessivane
