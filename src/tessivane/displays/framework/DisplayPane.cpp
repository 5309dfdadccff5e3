/*
 * Routes a pane's input, menu actions and painting, handing specialised work to helper objects and
 * changes of the layout to the grid. Mouse and key events go to the gesture tracker first, then to
 * the controls, the zoom key or the pane's own hook. Most actions climb to the outermost pane
 * below the grid and reach the grid host through that pane's manager, so a pane without a manager,
 * or a manager without a host, leaves them without effect. The pane and its manager point at each
 * other, and this link must be set and cleared in step. Work that may outlive the pane, such as
 * posted jobs, undo steps and menu targets, holds it through a QPointer and checks it before use.
 */
#include "tessivane/displays/framework/DisplayPane.h"

#include <utility>

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include "platform/core/UndoManager.h"
#include "platform/ops/MainQueue.h"
#include "stored/StoredObject.h"
#include "tessivane/displays/actions/rules/PaneExports.h"
#include "tessivane/displays/actions/rules/PaneStripItems.h"
#include "tessivane/displays/framework/DisplayPaneExports.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/PaneZoomWindow.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/PaneTouchBar.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/WidgetPictures.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {

namespace {

QString qStringOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Makes change on the grid as one undo group named actionName: its undo calls reverse on the pane,
// and registers the redo, which calls again.
void changeGridWithUndo(DisplayPane& viewer, PaneGridHost& host, const char* actionName,
                        void (DisplayPane::*reverse)(), void (PaneGridHost::*change)(DisplayPane&),
                        void (DisplayPane::*again)()) {
  // Everything from here to endUndoGrouping forms one step for the user, including whatever the
  // change itself registers with the same manager.
  UndoManager& undo = host.undoManager();
  QPointer<DisplayPane> self(&viewer);
  undo.beginUndoGrouping();
  undo.setActionName(actionName);
  undo.registerUndo(&viewer, [self, reverse] {
    if (self != nullptr) (self.data()->*reverse)();
  });
  (host.*change)(viewer);
  // The nesting produces the redo. The outer function runs while the step is being undone, and
  // what is registered at that moment lands on the redo stack. For Hide View, undo calls showView,
  // and redo calls hideView, which comes back through this function and so registers a fresh undo.
  undo.registerUndo(&viewer, [self, &undo, again] {
    undo.registerUndo(self.data(), [self, again] {
      if (self != nullptr) (self.data()->*again)();
    });
  });
  undo.endUndoGrouping();
}

}  // namespace

// Links that name no known kind are skipped. The ties are gathered in full before the first new
// link is made, so registering cannot disturb the lists being walked. Direction is not carried
// over: a link from A to old and one from old to A both become a link from replacement to A.
void recreateLinksOf(DisplayPane_DisplayManager& old, DisplayPane_DisplayManager& replacement) {
  std::vector<std::pair<std::int64_t, DisplayPane_DisplayManager*>> ties;
  for (const auto& [name, links] : old.viewLinks()) {
    const std::int64_t kind = Link::typeOfLinkageFromString(name);
    if (kind == LinkKinds::unset) continue;
    for (const std::shared_ptr<Link>& link : links) {
      // The other end is the target, unless old itself is the target, in which case it is the
      // source. An end that is gone gives null and makes no tie.
      DisplayPane_DisplayManager* other = link->targetOfLinkManager() != &old ? link->targetOfLinkManager() : link->sourceOfLinkManager();
      if (other != nullptr) ties.emplace_back(kind, other);
    }
  }
  for (const auto& [kind, other] : ties) Link::make(&replacement, other)->registerForLink(kind, true);
}

DisplayPane::DisplayPane(QWidget* parent)
    : QWidget(parent),
      objectExports_(std::make_unique<DisplayPaneExports>(*this)),
      controls_(std::make_unique<PaneControls>(*this)),
      commandItems_(std::make_unique<PaneCommandItems>(*this)),
      gestures_(std::make_unique<GestureTracker>()),
      magnification_(std::make_unique<PaneMagnification>(*this)),
      zoomWindow_(std::make_unique<PaneZoomWindow>(*this)) {
  // Focus comes with a click and not with the Tab key, and key events such as the zoom key reach
  // only the widget that has focus.
  setFocusPolicy(Qt::ClickFocus);
  // Without tracking, Qt reports moves only while a button is down, and the cursor would not
  // change when the pointer merely passes over the control icons.
  setMouseTracking(true);
  setAcceptDrops(false);
  backgroundColor_ = inactiveBackgroundColor();
  setAttribute(Qt::WA_OpaquePaintEvent, backgroundColor_.alpha() == 255);
  controls_->add();
  appearanceObservation_ = Appearance::shared().observe(std::string(Appearance::effectiveAppearanceKey),
                                                        [this](const Change&) { viewDidChangeEffectiveAppearance(); });
}

DisplayPane::~DisplayPane() {
  // The observer's callback captures this, so it is cancelled before any part of the pane is torn
  // down.
  appearanceObservation_.cancel();
  // Undo steps registered with the pane as target are dropped. This has to come before
  // displayManager_ is cleared below, because the host is found through it.
  if (PaneGridHost* host = displayManager_ != nullptr ? displayManager_->parentViewController() : nullptr)
    host->undoManager().removeAllActionsWithTarget(this);
  zoomWindow_.reset();
  // The pane's own pointer is cleared first, so a call back from the manager during setView finds
  // a pane without a manager. The manager's view is cleared only if it is still this pane; a view
  // that has since taken its place stays.
  if (DisplayPane_DisplayManager* manager = displayManager_) {
    displayManager_ = nullptr;
    if (manager->viewIfLoaded() == this) manager->setView(nullptr);
  }
}

// ---- Hooks

ManagedObject* DisplayPane::exportedObject() const {
  DisplayPane_DisplayManager* manager = displayManager();
  return manager != nullptr ? manager->representedObject().storedObject.get() : nullptr;
}

std::string DisplayPane::exportedObjectName() const {
  // A null object, or one that is not a StoredObject, gives an empty name.
  const auto* shown = dynamic_cast<const StoredObject*>(exportedObject());
  return shown != nullptr ? shown->objectName() : std::string();
}

// The work is posted, so the caller returns before the pane is replaced, and a pane destroyed in
// the meantime is simply skipped. A nested pane passes the request to its outermost pane, whose
// own override then decides and posts again.
void DisplayPane::regenerateSelfFromDataObject() {
  QPointer<DisplayPane> self(this);
  paneEnvironment().mainThreadQueue().post([self] {
    if (self == nullptr) return;
    DisplayPane* viewer = self->tessivaneViewerDisplayPane();
    if (viewer != self) {
      viewer->regenerateSelfFromDataObject();
      return;
    }
    PaneGridHost* host = self->gridHost();
    if (host == nullptr) return;
    CreationInfo info = self->creationInfo();
    const Point location = self->viewLocationInWindow();
    // The new pane gets the old one's place in the grid as an x, y pair. It is read here, while
    // the old pane still stands in the grid.
    info.context["position"] = Value(Value::Array{Value(location.x), Value(location.y)});
    std::shared_ptr<DisplayPane_DisplayManager> replacement =
        self->paneEnvironment().requests().openPane({.nextTo = self.data(), .dataObject = info.dataObject, .context = info.context});
    // Links are copied while the old manager still has them, hence before the old pane is removed.
    if (replacement != nullptr)
      if (DisplayPane_DisplayManager* old = self->displayManager()) recreateLinksOf(*old, *replacement);
    self->removeDisplay();
  });
}

void DisplayPane::addStaticConstraints() { controls_->layout(); }

void DisplayPane::pinch(PinchPhase phase, double delta, QPointF widgetPosition) {
  // Only the changed steps magnify; the start and the end of a pinch carry a delta of 0 and are
  // left for subclasses to use.
  if (phase == PinchPhase::changed) magnification_->magnifyWithEvent(delta, widgetPosition);
}

// ---- Information: the content information, the popover of one line below the pane's upper
// third, and the entries of the assistant's help

std::vector<AssistantEntry> DisplayPane::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries{{"View", "Press z", "Zooms the entire view to window size as long as z is held."}};
  setAssistantInfo(entries);
  return entries;
}

std::string DisplayPane::info() const {
  DisplayPane_DisplayManager* manager = displayManager();
  if (manager == nullptr) return {};
  return PaneGeometry::contentInfo(manager->kindOfObject(), manager->objectName());
}

void DisplayPane::displayPopoverInfoWith(const std::optional<QString>& text) {
  if (!text) return;
  const Rect anchor = PaneGeometry::popoverAnchor(Rect{0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())});
  popover_.show(*text, *this, widgetRectFromView(anchor));
}

// ---- Relations

DisplayPane_DisplayManager* DisplayPane::displayManager() const { return displayManager_; }

const PaneEnvironment& DisplayPane::paneEnvironment() const {
  // The reference returned for a pane without a manager must stay valid after the call, so the
  // empty environment is a static shared by all such panes.
  static const PaneEnvironment none;
  return displayManager_ != nullptr ? displayManager_->environment() : none;
}

void DisplayPane::setDisplayManager(DisplayPane_DisplayManager* manager) {
  // This early return also ends the recursion if setView calls back with the same manager, which
  // works because the field is set before setView is called. Passing nullptr clears only the
  // pane's side and leaves the former manager's view untouched.
  if (manager == displayManager_) return;
  displayManager_ = manager;
  if (manager != nullptr) manager->setView(this);
}

// Climbs the parent widgets and remembers the last pane met, stopping at the widget marked as the
// grid. Widgets that are not panes are passed over: with grid > pane A > plain widget > pane B,
// both B and A answer A. With no grid above, the topmost pane among the ancestors is the answer,
// and a lone pane answers itself, so the result is never null.
DisplayPane* DisplayPane::tessivaneViewerDisplayPane() {
  DisplayPane* outermost = this;
  for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
    if (widget->property(gridViewProperty).toBool()) break;
    if (auto* pane = dynamic_cast<DisplayPane*>(widget)) outermost = pane;
  }
  return outermost;
}

PaneGridHost* DisplayPane::gridHost() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  DisplayPane_DisplayManager* manager = viewer->displayManager();
  return manager != nullptr ? manager->parentViewController() : nullptr;
}

DataCollection* DisplayPane::dataCollection() {
  DisplayPane_DisplayManager* manager = displayManager();
  if (manager == nullptr) return nullptr;
  // Inside a grid, the collection the grid represents takes precedence over the manager's own, so
  // the two can differ; removeDisplay compares the manager's own with the one on display.
  if (PaneGridHost* parent = manager->parentViewController()) return parent->representedCollection();
  return manager->dataCollection();
}

Point DisplayPane::viewLocationInWindow() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (PaneGridHost* host = viewer->gridHost()) return host->viewLocation(*viewer);
  // With no grid there is no place to report, and both coordinates hold the not-found value, which
  // callers must check for.
  return Point{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation};
}

ViewLinks* DisplayPane::links() const {
  DisplayPane_DisplayManager* manager = displayManager();
  return manager != nullptr ? &manager->viewLinks() : nullptr;
}

void DisplayPane::unlinkViewsOfTypes(const std::vector<std::string>& kindNames) {
  ViewLinks* all = links();
  if (all == nullptr) return;
  for (const std::string& name : kindNames) {
    auto found = all->find(name);
    if (found == all->end()) continue;
    // The copy keeps the loop valid, and the links alive, when unregistering takes them out of the
    // stored list.
    const LinkList snapshot = found->second;
    for (const std::shared_ptr<Link>& link : snapshot) link->unregister();
  }
}

bool DisplayPane::paneHasLinks() const {
  DisplayPane_DisplayManager* manager = displayManager();
  return manager != nullptr && manager->numberOfLinks() > 0;
}

// ---- Colours

void DisplayPane::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  // An opaque fill hides what lies behind the pane: Qt need not paint it first.
  setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
  update();
}

void DisplayPane::viewDidChangeEffectiveAppearance() {
  // The colour is computed afresh so that it suits the new appearance. Active means that the host
  // names exactly this pane, so a nested pane inside the active one takes the inactive colour.
  PaneGridHost* host = displayManager() != nullptr ? displayManager()->parentViewController() : nullptr;
  setBackgroundColor(host != nullptr && host->activeView() == this ? activeBackgroundColor() : inactiveBackgroundColor());
}

// ---- Events

void DisplayPane::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the exposed part is filled. During pdfData the text background replaces the pane's colour
  // without changing backgroundColor_.
  painter.fillRect(event->rect(), paintsForCopy_ ? NamedColors::color(NamedColor::textBackgroundColor) : backgroundColor_);
}

void DisplayPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Magnification deals with the new size first, so that the controls are then laid out against
  // settled bounds.
  magnification_->showWholePane();
  addStaticConstraints();
}

void DisplayPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  addStaticConstraints();
}

// A double click arrives here as well (QWidget's double-click handler presses again): the tracker
// counts the clicks itself.
void DisplayPane::mousePressEvent(QMouseEvent* event) {
  // A press is offered in a fixed order: to the tracker, then for the left button to the control
  // icons, and last to mouseDown. An icon therefore wins over content lying beneath it. A press
  // that nobody takes is ignored, and Qt passes it on to the parent widget, which may be an outer
  // pane.
  if (gestures_->mousePress(*event)) {
    event->accept();
    return;
  }
  const GestureEvent press = gestures_->pressEvent(*event);
  if (event->button() == Qt::LeftButton && (controls_->mouseClick(event->position()) || mouseDown(press))) {
    event->accept();
    return;
  }
  event->ignore();
}

void DisplayPane::mouseMoveEvent(QMouseEvent* event) {
  if (gestures_->mouseMove(*event)) {
    event->accept();
    return;
  }
  // Reached only when the tracker did not take the move, so the cursor is not changed by hovering
  // while a gesture is using the mouse.
  controls_->updateCursor(event->position());
  QWidget::mouseMoveEvent(event);
}

void DisplayPane::mouseReleaseEvent(QMouseEvent* event) {
  if (gestures_->mouseRelease(*event)) {
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void DisplayPane::keyPressEvent(QKeyEvent* event) {
  if (gestures_->keyPress(*event)) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Z) {
    // A held key sends a stream of repeated presses. Only the first opens the window; the repeats
    // are still accepted, so that they do not travel on to parent widgets.
    if (!event->isAutoRepeat()) {
      DisplayPane* viewer = tessivaneViewerDisplayPane();
      if (!viewer->paneZoomWindow().isOpen()) viewer->paneZoomWindow().open();
    }
    event->accept();
    return;
  }
  event->ignore();
}

void DisplayPane::keyReleaseEvent(QKeyEvent* event) {
  if (gestures_->keyRelease(*event)) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Z) {
    // Key repeat can send releases as well, marked as auto-repeat. Reacting to them would close
    // the zoom window while the key is still down, so only the real release closes it.
    if (!event->isAutoRepeat()) {
      DisplayPane* viewer = tessivaneViewerDisplayPane();
      if (viewer->paneZoomWindow().isOpen()) viewer->paneZoomWindow().close();
    }
    event->accept();
    return;
  }
  event->ignore();
}

void DisplayPane::wheelEvent(QWheelEvent* event) {
  const QPointF delta = wheelDeltaInPoints(*event);
  magnification_->scrollWheel(delta.x(), delta.y());
  event->accept();
}

// Sorts out pinches, Command with the wheel, and tool tips before Qt calls the specific handlers.
// A case that returns true here never reaches those handlers, while all else, including the other
// native gestures, goes on to QWidget::event.
bool DisplayPane::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
      case Qt::BeginNativeGesture: pinch(PinchPhase::began, 0.0, gesture->position()); return true;
      case Qt::ZoomNativeGesture: pinch(PinchPhase::changed, gesture->value(), gesture->position()); return true;
      case Qt::EndNativeGesture: pinch(PinchPhase::ended, 0.0, gesture->position()); return true;
      default: break;
    }
  }
  // Before the panes' own wheel handling, which pans and scrolls.
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (pinchesByWheel() && ModifierMap::fromQt(wheel->modifiers()).command) {
      magnification_->pinchByWheel(*wheel);
      wheel->accept();
      return true;
    }
  }
  if (event->type() == QEvent::ToolTip) {
    // When no control has a tip, any tip still showing is hidden and the event is ignored, which
    // lets Qt offer it to the parent widget. Returning true only says that it was dealt with here.
    if (controls_->showToolTip(*static_cast<QHelpEvent*>(event))) return true;
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QWidget::event(event);
}

void DisplayPane::contextMenuEvent(QContextMenuEvent* event) {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  // The pane is activated before the menu is built, so that the items are validated against the
  // state after activation. The menu is then opened with popup, which returns at once and does not
  // wait for a choice.
  if (PaneGridHost* host = viewer->gridHost()) host->activatePaneOfView(this);
  generateContextMenu();
  if (QMenu* menu = findChild<QMenu*>(QStringLiteral("paneContextMenu"), Qt::FindDirectChildrenOnly)) menu->popup(event->globalPos());
  event->accept();
}

QRectF DisplayPane::widgetRectFromView(const Rect& rect) const {
  // View coordinates run upwards and widget coordinates downwards, so the rectangle's upper edge
  // in the view becomes its top in the widget. In a pane 300 high, a rectangle with y 200 and
  // height 40 reaches up to 240 and gets the top 60.
  return QRectF(rect.x, height() - rect.maxY(), rect.width, rect.height);
}

// ---- The drags the control icons start

void DisplayPane::startDrag(std::unique_ptr<QMimeData> data, const QImage& image, QPointF hotSpot, bool /*linkDrag*/) {
  // QDrag::exec runs its own event loop, and a drop may destroy the pane before it returns. From
  // there on the pane may be touched only through this pointer, whereas the cursor is restored in
  // either case.
  QPointer<DisplayPane> self(this);
  QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, hence the release.
  drag->setMimeData(data.release());
  drag->setPixmap(QPixmap::fromImage(image));
  drag->setHotSpot(hotSpot.toPoint());
  drag->exec(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::MoveAction);
  QGuiApplication::restoreOverrideCursor();
  if (self != nullptr) self->closePopover();
}

// ---- Context menu and actions (they act on the viewer pane)

void DisplayPane::generateContextMenu() {
  // The new menu stays unnamed until it is complete, so contextMenu() goes on finding the previous
  // one while items are being added and validated.
  auto* menu = new QMenu(this);
  menu->setFont(QApplication::font("QMenu"));
  addToContextMenu(menu);
  commandItems_->validateOnShow(*menu);
  // The menu made before goes unnamed at once, so that the new one is the pane's menu from now on.
  if (QMenu* previous = contextMenu()) {
    previous->setObjectName(QString());
    // Deletion is deferred to the event loop, because the previous menu may still be open or in
    // the middle of handling an event.
    previous->deleteLater();
  }
  menu->setObjectName(QStringLiteral("paneContextMenu"));
}

QMenu* DisplayPane::contextMenu() const {
  return findChild<QMenu*>(QStringLiteral("paneContextMenu"), Qt::FindDirectChildrenOnly);
}

QMenu* DisplayPane::addToContextMenu(QMenu* menu) {
  if (menu == nullptr) return nullptr;
  QPointer<DisplayPane> self(this);
  bool exports = false;
  for (const PaneExports::ExportItem& item : PaneExports::exportItems()) {
    if (!respondsToAction(item.selector)) continue;
    // The exchange yields false for the first export only, so at most one separator is set before
    // the exports, and none when the menu was empty.
    if (!std::exchange(exports, true) && !menu->actions().isEmpty()) menu->addSeparator();
    // The target is looked up when it is needed, so an item outliving its pane gets null and not a
    // dangling pointer.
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
  for (const auto& [title, selector] : items) addActionItem(*menu, QString::fromUtf8(title), selector, [self] { return self.data(); });
  return menu;
}

// ---- Actions

void DisplayPane::hideView() {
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

void DisplayPane::unfocusView() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  // No undo step is registered here: this is the call that undoing Focus View makes, and a direct
  // Unfocus goes the same way.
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
  // The pane must be visible again before it can be focused. Only the focusing is registered as an
  // undo step by this code, so undo does not hide the pane again.
  host->unhideViews({viewer});
  viewer->focusView();
}

// Opens a window on the same collection with the same data object, then makes the pane that is
// active there take on the state of this one's manager. The arrangement fills context along with
// the data object it returns, so both must be fetched before the window is added.
void DisplayPane::newWindow() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  PaneGridHost* host = viewer->gridHost();
  DisplayPane_DisplayManager* manager = viewer->displayManager();
  WindowServices* services = viewer->paneEnvironment().windowServices;
  if (host == nullptr || manager == nullptr || services == nullptr) return;
  Value::Dictionary context;
  const RepresentedObject dataObject = host->arrangement().dataObjectForViewController(manager, &context);
  PaneWindow* window =
      services->addWindowFor(manager->environment(), host->representedCollection(), dataObject, context);
  if (window == nullptr || window->graphicsViewController() == nullptr) return;
  if (DisplayPane* active = window->graphicsViewController()->activeView())
    if (DisplayPane_DisplayManager* made = active->displayManager()) made->mutateToViewController(*manager);
}

void DisplayPane::cut() { tessivaneViewerDisplayPane()->removeDisplay(); }

// Acts on this very pane and does not climb to the outer one; cut and performAction do the
// climbing before they call it. A pane without a manager is left alone.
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
  // Decides where the pane is removed. If its collection is the one the window shows, or it has
  // none, or there is no pane window, it leaves the grid directly. If the window shows collection
  // B and the pane belongs to A, it is taken out of A's arrangement instead.
  if (own == nullptr || own == shown || window == nullptr) {
    // A manager whose parent is not the host found above belongs to another grid, and that host
    // must not be asked to remove it.
    if (host != nullptr && manager->parentViewController() == host) {
      // A pane that is hidden is brought back first, so that the grid removes it from its normal,
      // visible state.
      host->unhideViews({this});
      host->removeView(*this);
    }
  } else if (PaneArrangement* arrangement = PaneArrangement::of(own)) {
    arrangement->removeViewController(*manager);
  }
}

bool DisplayPane::validateMenuItem(std::string_view selector) const {
  // Exports judge for themselves. Of the base actions, Hide and Focus need at least one visible
  // pane in the grid and Unfocus at least one hidden one. Any other selector is reported as valid,
  // even an unknown one, so respondsToAction has to be asked first.
  if (objectExports_->exportsFor(selector)) return objectExports_->canAct(selector);
  // The climb to the outer pane is not a const function, but nothing is changed through this
  // pointer.
  auto* self = const_cast<DisplayPane*>(this);
  PaneGridHost* host = self->tessivaneViewerDisplayPane()->gridHost();
  if (selector == hideViewSelector || selector == focusViewSelector) return host != nullptr && !host->visibleViewControllersArray().empty();
  if (selector == unfocusViewSelector) return host != nullptr && !host->hiddenViewControllers().empty();
  return true;
}

bool DisplayPane::respondsToAction(std::string_view selector) const {
  // This list and the chain in performAction must be kept in step: a selector found only here
  // would be claimed and then do nothing.
  for (std::string_view own : {hideViewSelector, focusViewSelector, unfocusViewSelector, showViewSelector, showViewFocussedSelector,
                               newWindowSelector, removeDisplaySelector, cutSelector, copySelector, deleteSelector,
                               cutViewSelector, zoomSelector, endZoomSelector, zoomXInSelector, zoomXOutSelector})
    if (own == selector) return true;
  return objectExports_->exportsFor(selector);
}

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
  else if (selector == zoomSelector) zoomWindow_->open();
  else if (selector == endZoomSelector) zoomWindow_->close();
  else if (selector == zoomXInSelector) zoomXIn(sender);
  else if (selector == zoomXOutSelector) zoomXOut(sender);
  else if (objectExports_->exportsFor(selector)) objectExports_->exportShownObject(selector);
}

// Actions that the pane does not answer go on to its manager; without a manager the chain ends
// here.
Responder* DisplayPane::nextResponder() const { return displayManager(); }

// ---- Copy as PDF and PNG in the copy look (controls hidden, text background), and the picture of
// the pane that its manager keeps

void DisplayPane::prepareViewForCopyWithUndo(UndoManager& undo) {
  QPointer<DisplayPane> self(this);
  if (DrawContainer* controls = controls_->view()) {
    // The earlier state is remembered, so controls that were already hidden remain hidden after
    // the restore.
    const bool wasHidden = controls->isHidden();
    QPointer<DrawContainer> held(controls);
    undo.registerUndo(this, [held, wasHidden] {
      if (held != nullptr) held->setHidden(wasHidden);
    });
    controls->setHidden(true);
  }
  // The colour is captured by value now, before the line below replaces it.
  undo.registerUndo(this, [self, previous = backgroundColor_] {
    if (self != nullptr) self->setBackgroundColor(previous);
  });
  setBackgroundColor(NamedColors::color(NamedColor::textBackgroundColor));
}

void DisplayPane::copy() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  // A local undo manager serves as a list of things to restore, so copying leaves no step in the
  // window's own undo history. Both pictures must be taken between the preparation and the undo()
  // at the end, since only then does the pane have its copy look.
  UndoManager undo;
  undo.beginUndoGrouping();
  viewer->prepareViewForCopyWithUndo(undo);
  undo.endUndoGrouping();
  auto data = std::make_unique<QMimeData>();
  data->setData(qStringOf(pdfMimeType), viewer->pdfData());
  data->setData(qStringOf(pngMimeType), pngOfWidget(*viewer));
  // The clipboard takes ownership of the data.
  QGuiApplication::clipboard()->setMimeData(data.release());
  undo.undo();
}

void DisplayPane::generateImageRepresentation() {
  if (DisplayPane_DisplayManager* manager = displayManager()) manager->setImageRepresentation(grab().toImage());
}

QByteArray DisplayPane::pdfData() {
  // The flag is raised only while the PDF is drawn, so that paintEvent uses the text background
  // even when this is called without prepareViewForCopyWithUndo.
  paintsForCopy_ = true;
  QByteArray bytes = pdfOfWidget(*this);
  paintsForCopy_ = false;
  return bytes;
}

// ---- The touch strip: the pane's bar, and the actions only the strip sends (removal through cut:,
// the end of the zoom window, the zoom steps)

std::optional<TouchBar> DisplayPane::makeTouchBar() { return PaneTouchBar::mainBar(); }

std::optional<TouchBarItem> DisplayPane::touchBarMakeItemForIdentifier(const TouchBar& /*bar*/, std::string_view identifier) {
  // The base item is made first because it is needed in both cases: the group is the base's item
  // with the kind's additions, while for other identifiers it is the fallback when the kind has no
  // item of its own. If neither knows the identifier, the result is empty.
  std::optional<TouchBarItem> made = PaneTouchBar::item(identifier, zoomWindow_->isOpen());
  // The kinds that list their own items in the table add them to the group here.
  if (identifier == TouchBarIdentifiers::displayPaneGroup) {
    if (made) PaneStripItems::extendGroup(*made, paneClassName());
    return made;
  }
  if (std::optional<TouchBarItem> own = PaneStripItems::item(paneClassName(), identifier)) return own;
  return made;
}

// Goes through the virtual performAction and not straight to cut(), so that a subclass handling
// the selector itself gets its turn.
void DisplayPane::cutView(QObject* sender) { performAction(cutSelector, sender); }

void DisplayPane::zoomXIn(QObject* /*sender*/) { magnification_->step(PaneGeometry::zoomStepFactor); }

void DisplayPane::zoomXOut(QObject* /*sender*/) { magnification_->step(PaneGeometry::zoomOutStepFactor); }

}  // namespace tessivane
