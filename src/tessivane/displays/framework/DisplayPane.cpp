#include "tessivane/displays/framework/DisplayPane.h"

#include <cmath>

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QWheelEvent>
#include <QtCore/QParallelAnimationGroup>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include "platform/core/UndoManager.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/PaneControlIcons.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {

namespace {

constexpr double wheelPointsPerLine = 10.0;
constexpr const char* paneMenuSelectorProperty = "selector";

QString qStringOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string_view selectorOf(const QAction* action) {
  static thread_local QByteArray held;
  held = action->property(paneMenuSelectorProperty).toByteArray();
  return std::string_view(held.constData(), static_cast<std::size_t>(held.size()));
}

// Makes change on the grid as one undo group named actionName: its undo calls reverse on the pane,
// and registers the redo, which calls again.
void changeGridWithUndo(DisplayPane& viewer, PaneGridHost& host, const char* actionName,
                        void (DisplayPane::*reverse)(), void (PaneGridHost::*change)(DisplayPane&),
                        void (DisplayPane::*again)()) {
  UndoManager& undo = host.undoManager();
  QPointer<DisplayPane> self(&viewer);
  undo.beginUndoGrouping();
  undo.setActionName(actionName);
  undo.registerUndo(&viewer, [self, reverse] {
    if (self != nullptr) (self.data()->*reverse)();
  });
  (host.*change)(viewer);
  undo.registerUndo(&viewer, [self, &undo, again] {
    undo.registerUndo(self.data(), [self, again] {
      if (self != nullptr) (self.data()->*again)();
    });
  });
  undo.endUndoGrouping();
}

// Ties replacement to every display old is linked to, by links of the same kinds, registered
// bilaterally with replacement as their source.
void recreateLinksOf(DisplayPane_DisplayManager& old, DisplayPane_DisplayManager& replacement) {
  std::vector<std::pair<std::int64_t, DisplayPane_DisplayManager*>> ties;
  for (const auto& [name, links] : old.viewLinks()) {
    const std::int64_t kind = Link::typeOfLinkageFromString(name);
    if (kind == LinkKinds::unset) continue;
    for (const std::shared_ptr<Link>& link : links) {
      DisplayPane_DisplayManager* other = link->targetOfLinkManager() != &old ? link->targetOfLinkManager() : link->sourceOfLinkManager();
      if (other != nullptr) ties.emplace_back(kind, other);
    }
  }
  for (const auto& [kind, other] : ties) Link::make(&replacement, other)->registerForLink(kind, true);
}

}  // namespace

DisplayPane::DisplayPane(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setAcceptDrops(false);
  backgroundColor_ = inactiveBackgroundColor();
  bounds_ = Rect{0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())};
  addPaneControlController();
  appearanceObservation_ = Appearance::shared().observe(std::string(Appearance::effectiveAppearanceKey),
                                                        [this](const Change&) { viewDidChangeEffectiveAppearance(); });
}

DisplayPane::~DisplayPane() {
  appearanceObservation_.cancel();
  if (PaneGridHost* host = displayManager_ != nullptr ? displayManager_->parentViewController() : nullptr)
    host->undoManager().removeAllActionsWithTarget(this);
  zoomWindow_.reset();
  if (DisplayPane_DisplayManager* manager = displayManager_) {
    displayManager_ = nullptr;
    if (manager->viewIfLoaded() == this) manager->setView(nullptr);
  }
}

// ---- Hooks

void DisplayPane::regenerateSelfFromDataObject() {
  QPointer<DisplayPane> self(this);
  MainQueue::shared().post([self] {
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
    info.context["position"] = Value(Value::Array{Value(location.x), Value(location.y)});
    std::shared_ptr<DisplayPane_DisplayManager> replacement = host->arrangement().addViewControllerForDataObject(info.dataObject, info.context);
    if (replacement != nullptr)
      if (DisplayPane_DisplayManager* old = self->displayManager()) recreateLinksOf(*old, *replacement);
    self->removeDisplay();
  });
}

std::vector<AssistantEntry> DisplayPane::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries{{"View", "Press z", "Zooms the entire view to window size as long as z is held."}};
  setAssistantInfo(entries);
  return entries;
}

void DisplayPane::generateContextMenu() {
  auto* menu = new QMenu(this);
  menu->setFont(QApplication::font("QMenu"));
  addToContextMenu(menu);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && action->property(paneMenuSelectorProperty).isValid())
        action->setEnabled(validateMenuItem(selectorOf(action)));
  });
  if (QMenu* previous = findChild<QMenu*>(QStringLiteral("paneContextMenu"), Qt::FindDirectChildrenOnly)) previous->deleteLater();
  menu->setObjectName(QStringLiteral("paneContextMenu"));
}

QMenu* DisplayPane::addToContextMenu(QMenu* menu) {
  if (menu == nullptr) return nullptr;
  if (!menu->actions().isEmpty()) menu->addSeparator();
  const std::pair<const char*, std::string_view> items[] = {
      {"Hide", hideViewSelector},
      {"Focus", focusViewSelector},
      {"Unfocus", unfocusViewSelector},
      {"New Collection Window", newWindowSelector},
      {"Delete", removeDisplaySelector},
  };
  for (const auto& [title, selector] : items) {
    QAction* action = menu->addAction(QString::fromUtf8(title));
    action->setProperty(paneMenuSelectorProperty, QByteArray(selector.data(), static_cast<qsizetype>(selector.size())));
    QPointer<DisplayPane> self(this);
    QObject::connect(action, &QAction::triggered, this, [self, selector = std::string(selector)] {
      if (self != nullptr) self->performAction(selector, nullptr);
    });
  }
  return menu;
}

void DisplayPane::addStaticConstraints() { layoutPaneControls(); }

void DisplayPane::prepareViewForCopyWithUndo(UndoManager& undo) {
  QPointer<DisplayPane> self(this);
  if (DrawContainer* controls = viewOfPaneControl()) {
    const bool wasHidden = controls->isHidden();
    QPointer<DrawContainer> held(controls);
    undo.registerUndo(this, [held, wasHidden] {
      if (held != nullptr) held->setHidden(wasHidden);
    });
    controls->setHidden(true);
  }
  undo.registerUndo(this, [self, previous = backgroundColor_] {
    if (self != nullptr) self->setBackgroundColor(previous);
  });
  setBackgroundColor(NamedColors::color(NamedColor::textBackgroundColor));
}

// ---- Magnification and scrolling

double DisplayPane::magnification() const { return bounds_.width > 0.0 ? width() / bounds_.width : 1.0; }

void DisplayPane::setMagnificationCenteredAtPoint(double magnification, Point point) {
  const std::optional<double> clamped = PaneGeometry::clampedMagnification(magnification);
  if (!clamped) return;
  bounds_ = PaneGeometry::magnifiedBounds(Size{static_cast<double>(width()), static_cast<double>(height())}, *clamped, point);
  update();
}

void DisplayPane::magnifyWithEvent(double delta, QPointF widgetPosition) {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    viewer->magnifyWithEvent(delta, mapTo(viewer, widgetPosition));
    return;
  }
  const double scale = width() > 0 ? bounds_.width / width() : 1.0;
  const Point center{bounds_.x + widgetPosition.x() * scale, bounds_.y + (height() - widgetPosition.y()) * scale};
  setMagnificationCenteredAtPoint(magnification() * (1.0 + delta), center);
}

void DisplayPane::scrollWheel(double deltaX, double deltaY) {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    viewer->scrollWheel(deltaX, deltaY);
    return;
  }
  const std::optional<Rect> scrolled =
      PaneGeometry::scrolledBounds(bounds_, Size{static_cast<double>(width()), static_cast<double>(height())}, deltaX, deltaY);
  if (!scrolled) return;
  bounds_ = *scrolled;
  update();
}

// ---- The zoom window

QWidget* DisplayPane::zoomWindow() const { return zoomWindow_ != nullptr ? zoomWindow_->window() : nullptr; }

void DisplayPane::zoom() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    viewer->zoom();
    return;
  }
  if (zoomed_) return;
  const QRect start(mapToGlobal(QPoint(0, 0)), size());
  const QRect end = window() != this ? window()->frameGeometry() : QRect();
  DataCollection* collection = dataCollection();
  DisplayPane_DisplayManager* manager = displayManager();
  PaneGridHost* host = gridHost();
  WindowServices* services = WindowServices::shared();
  if (collection == nullptr || manager == nullptr || services == nullptr) return;
  PaneArrangement* arrangement = host != nullptr ? &host->arrangement() : PaneArrangement::of(collection);
  if (arrangement == nullptr) return;
  Value::Dictionary context;
  const RepresentedObject dataObject = arrangement->dataObjectForViewController(manager, &context);
  if (dataObject.isNil()) return;
  // Stored objects other than runs and alignments get a display of their own; the others a copy
  // of this one through its archive.
  std::shared_ptr<DisplayPane_DisplayManager> shown;
  ManagedObject* stored = dataObject.storedObject.get();
  if (stored != nullptr && dynamic_cast<Chromatogram*>(stored) == nullptr && dynamic_cast<ChromatogramAlignment*>(stored) == nullptr) {
    shown = PaneKindRegistry::shared().newViewControllerForDataObject(dataObject, context);
    if (shown != nullptr) shown->mutateToViewController(*manager);
  } else {
    shown = manager->copy();
    if (shown != nullptr) {
      shown->mutateToViewController(*manager);
      shown->setDataCollection(collection);
    }
  }
  if (shown == nullptr) return;
  zoomWindow_ = services->makeZoomWindow(collection, shown);
  if (zoomWindow_ == nullptr || zoomWindow_->window() == nullptr) {
    zoomWindow_.reset();
    return;
  }
  QWidget* window = zoomWindow_->window();
  window->setGeometry(start);
  window->setWindowOpacity(0.0);
  window->show();
  auto* animation = new QParallelAnimationGroup(window);
  auto* fade = new QPropertyAnimation(window, "windowOpacity", animation);
  fade->setDuration(static_cast<int>(zoomAnimationSeconds * 1000));
  fade->setEndValue(1.0);
  auto* grow = new QPropertyAnimation(window, "geometry", animation);
  grow->setDuration(static_cast<int>(zoomAnimationSeconds * 1000));
  grow->setEndValue(end.isValid() ? end : start);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  zoomed_ = true;
}

void DisplayPane::zoomDidEnd() {
  if (DisplayPane_DisplayManager* manager = displayManager()) manager->zoomOfViewDidEnd();
  zoomed_ = false;
}

// ---- Pane controls

void DisplayPane::addPaneControlController() {
  if (paneControls_ != nullptr) return;
  paneControls_ = std::make_unique<PaneControlDrawingSource>();
  DrawContainer* controls = paneControls_->view();
  controls->setParent(this);
  controls->setHandleMouseDownEvent(false);
  controls->show();
  setToolTipForViewDisplacer(QStringLiteral("Dragging moves the view to another location"));
  setToolTipForViewLinker(QStringLiteral("Drag-drop links the view to another view"));
  setToolTipForViewUnlinker(QStringLiteral("Mouse click unlinks the view from other views"));
  layoutPaneControls();
}

void DisplayPane::removePaneControlController() {
  if (paneControls_ == nullptr) return;
  if (DrawContainer* controls = paneControls_->view()) {
    controls->setParent(nullptr);
    delete controls;
  }
  paneControls_.reset();
  unsetCursor();
  resetToolTipRects();
}

DrawContainer* DisplayPane::viewOfPaneControl() const { return paneControls_ != nullptr ? paneControls_->view() : nullptr; }

void DisplayPane::setToolTipForViewDisplacer(const QString& text) {
  if (paneControls_ == nullptr) return;
  paneControls_->controlElement(PaneControlDrawingSource::moverKey)->setToolTip(text);
  paneControls_->view()->resetToolTipRects();
}

void DisplayPane::setToolTipForViewLinker(const QString& text) {
  if (paneControls_ == nullptr) return;
  paneControls_->controlElement(PaneControlDrawingSource::linkerKey)->setToolTip(text);
  paneControls_->view()->resetToolTipRects();
}

void DisplayPane::setToolTipForViewUnlinker(const QString& text) {
  if (paneControls_ == nullptr) return;
  paneControls_->controlElement(PaneControlDrawingSource::unlinkerKey)->setToolTip(text);
  paneControls_->view()->resetToolTipRects();
}

void DisplayPane::setControlElementsOffsetSize(Size offset) {
  controlOffset_ = offset;
  layoutPaneControls();
}

void DisplayPane::layoutPaneControls() {
  DrawContainer* controls = viewOfPaneControl();
  if (controls == nullptr) return;
  const Rect drawn = controls->boundsOfDrawElements();
  const Rect frame = PaneGeometry::controlViewWidgetFrame(Size{static_cast<double>(width()), static_cast<double>(height())},
                                                          controlOffset_, Size{drawn.maxX(), drawn.maxY()});
  controls->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
  controls->raise();
}

Rect DisplayPane::controlRectInPane(std::string_view key) const {
  if (paneControls_ == nullptr) return zeroRect;
  const std::shared_ptr<DrawPrimitive> element = paneControls_->controlElement(key);
  if (element == nullptr || element->classOfGraphic() == GraphicClass::none) return zeroRect;
  const DrawContainer* controls = paneControls_->view();
  const Rect inControls = element->bounds();
  // From the container's view coordinates (y up) to the pane's (y up).
  const double containerBottom = height() - (controls->y() + controls->height());
  return Rect{controls->x() + inControls.x, containerBottom + inControls.y, inControls.width, inControls.height};
}

std::string_view DisplayPane::controlElementAt(QPointF widgetPosition) const {
  if (paneControls_ == nullptr) return {};
  const Point point{widgetPosition.x(), height() - widgetPosition.y()};
  for (std::string_view key : {PaneControlDrawingSource::moverKey, PaneControlDrawingSource::linkerKey, PaneControlDrawingSource::unlinkerKey})
    if (rectContainsPoint(controlRectInPane(key), point)) return key;
  return {};
}

bool DisplayPane::mouseClick(QPointF widgetPosition) {
  if (PaneGridHost* host = gridHost()) host->activatePaneOfView(this);
  const std::string_view hit = controlElementAt(widgetPosition);
  if (hit == PaneControlDrawingSource::moverKey) {
    actionMouseDownInDisplayViewAliasRegion(widgetPosition);
  } else if (hit == PaneControlDrawingSource::linkerKey) {
    actionMouseDownInLinkAliasRegion(widgetPosition);
  } else if (hit == PaneControlDrawingSource::unlinkerKey) {
    actionMouseDownInUnlinkAliasRegion();
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<QMimeData> DisplayPane::paneDragData() const {
  // The drop target works with the dragging source, the pane: the type carries no bytes.
  auto data = std::make_unique<PromisedMimeData>();
  data->promise(pasteboardType(paneViewTypeName), [] { return QByteArray(); });
  return data;
}

QImage DisplayPane::paneDragImage() const {
  const double side = PaneGeometry::moverDragImageSide;
  return const_cast<DisplayPane*>(this)->grab().toImage().scaled(QSize(static_cast<int>(side), static_cast<int>(side)),
                                                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void DisplayPane::actionMouseDownInDisplayViewAliasRegion(QPointF widgetPosition) {
  const Rect frame = PaneGeometry::moverDragFrame(Point{widgetPosition.x(), widgetPosition.y()});
  startDrag(paneDragData(), paneDragImage(), QPointF(widgetPosition.x() - frame.x, widgetPosition.y() - frame.y), false);
}

void DisplayPane::actionMouseDownInLinkAliasRegion(QPointF widgetPosition) {
  DisplayPane_DisplayManager* manager = displayManager();
  if (manager == nullptr) return;
  const std::string name = PaneControlIcons::imageName(PaneControlIcons::linkingImage, PaneControlDrawingSource::threeDIcons());
  const QSizeF imageSize = PaneControlIcons::sizeInPoints(name);
  const Rect frame = PaneGeometry::linkerDragFrame(Point{widgetPosition.x(), widgetPosition.y()}, Size{imageSize.width(), imageSize.height()});
  const QImage image = PaneControlIcons::image(name).scaled(QSize(static_cast<int>(frame.width), static_cast<int>(std::round(frame.height))),
                                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  startDrag(manager->pasteboardWriter(), image, QPointF(frame.width / 2.0, frame.height / 2.0), true);
}

void DisplayPane::actionMouseDownInUnlinkAliasRegion() {
  if (DisplayPane_DisplayManager* manager = displayManager()) manager->unlinkAllViewsWithUndo(nullptr);
  if (paneControls_ != nullptr) paneControls_->adjustControlElements();
}

void DisplayPane::startDrag(std::unique_ptr<QMimeData> data, const QImage& image, QPointF hotSpot, bool /*linkDrag*/) {
  QPointer<DisplayPane> self(this);
  QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
  auto* drag = new QDrag(this);
  drag->setMimeData(data.release());
  drag->setPixmap(QPixmap::fromImage(image));
  drag->setHotSpot(hotSpot.toPoint());
  drag->exec(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::MoveAction);
  QGuiApplication::restoreOverrideCursor();
  if (self != nullptr) self->closePopover();
}

void DisplayPane::updateCursor(QPointF widgetPosition) {
  const std::string_view hit = controlElementAt(widgetPosition);
  if (hit == PaneControlDrawingSource::moverKey || hit == PaneControlDrawingSource::linkerKey) {
    setCursor(Qt::OpenHandCursor);
  } else if (hit == PaneControlDrawingSource::unlinkerKey) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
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
  host->unhideViews({viewer});
  viewer->focusView();
}

void DisplayPane::newWindow() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  PaneGridHost* host = viewer->gridHost();
  DisplayPane_DisplayManager* manager = viewer->displayManager();
  WindowServices* services = WindowServices::shared();
  if (host == nullptr || manager == nullptr || services == nullptr) return;
  Value::Dictionary context;
  const RepresentedObject dataObject = host->arrangement().dataObjectForViewController(manager, &context);
  PaneWindow* window = services->addWindowFor(host->representedCollection(), dataObject, context);
  if (window == nullptr || window->graphicsViewController() == nullptr) return;
  if (DisplayPane* active = window->graphicsViewController()->activeView())
    if (DisplayPane_DisplayManager* made = active->displayManager()) made->mutateToViewController(*manager);
}

void DisplayPane::cut() { tessivaneViewerDisplayPane()->removeDisplay(); }

void DisplayPane::copy() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  UndoManager undo;
  undo.beginUndoGrouping();
  viewer->prepareViewForCopyWithUndo(undo);
  undo.endUndoGrouping();
  auto data = std::make_unique<QMimeData>();
  data->setData(qStringOf(pdfMimeType), viewer->pdfData());
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  viewer->grab().toImage().save(&buffer, "PNG");
  data->setData(qStringOf(pngMimeType), png);
  QGuiApplication::clipboard()->setMimeData(data.release());
  undo.undo();
}

void DisplayPane::removeDisplay() {
  DisplayPane_DisplayManager* manager = displayManager();
  if (manager == nullptr) return;
  // Kept alive until the removal is done, whoever else lets go of it meanwhile.
  std::shared_ptr<DisplayPane_DisplayManager> keep = manager->shared_from_this();
  PaneWindow* window = WindowServices::shared() != nullptr ? WindowServices::shared()->paneWindowOf(this->window()) : nullptr;
  DataCollection* shown = window != nullptr ? window->displayedDataCollection() : nullptr;
  PaneGridHost* host = window != nullptr ? window->graphicsViewController() : manager->parentViewController();
  DataCollection* own = manager->dataCollection();
  if (own == nullptr || own == shown || window == nullptr) {
    if (host != nullptr && manager->parentViewController() == host) {
      host->unhideViews({this});
      host->removeView(*this);
    }
  } else if (PaneArrangement* arrangement = PaneArrangement::of(own)) {
    arrangement->removeViewController(*manager);
  }
}

bool DisplayPane::validateMenuItem(std::string_view selector) const {
  auto* self = const_cast<DisplayPane*>(this);
  PaneGridHost* host = self->tessivaneViewerDisplayPane()->gridHost();
  if (selector == hideViewSelector || selector == focusViewSelector) return host != nullptr && !host->visibleViewControllersArray().empty();
  if (selector == unfocusViewSelector) return host != nullptr && !host->hiddenViewControllers().empty();
  return true;
}

bool DisplayPane::respondsToAction(std::string_view selector) const {
  for (std::string_view own : {hideViewSelector, focusViewSelector, unfocusViewSelector, showViewSelector, showViewFocussedSelector,
                               newWindowSelector, removeDisplaySelector, cutSelector, copySelector, deleteSelector})
    if (own == selector) return true;
  return false;
}

void DisplayPane::performAction(std::string_view selector, QObject* /*sender*/) {
  if (selector == hideViewSelector) hideView();
  else if (selector == focusViewSelector) focusView();
  else if (selector == unfocusViewSelector) unfocusView();
  else if (selector == showViewSelector) showView();
  else if (selector == showViewFocussedSelector) showViewFocussed();
  else if (selector == newWindowSelector) newWindow();
  else if (selector == cutSelector) cut();
  else if (selector == copySelector) copy();
  else if (selector == removeDisplaySelector || selector == deleteSelector) tessivaneViewerDisplayPane()->removeDisplay();
}

Responder* DisplayPane::nextResponder() const { return displayManager(); }

// ---- Information

std::string DisplayPane::info() const {
  DisplayPane_DisplayManager* manager = displayManager();
  if (manager == nullptr) return {};
  return PaneGeometry::contentInfo(manager->kindOfObject(), manager->objectName());
}

QWidget* DisplayPane::infoPopover() const { return popover_.get(); }

void DisplayPane::displayPopoverInfoWith(const std::optional<QString>& text) {
  if (!text) return;
  if (popover_ == nullptr) {
    popover_ = std::make_unique<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    popover_->setAttribute(Qt::WA_ShowWithoutActivating);
    popoverText_ = new QLabel(popover_.get());
    QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    popoverText_->setFont(small);
    popoverText_->setGeometry(0, 0, 100, 19);
  }
  popoverText_->setText(*text);
  popoverText_->adjustSize();
  const int measured = static_cast<int>(std::round(QFontMetricsF(popoverText_->font()).horizontalAdvance(*text)));
  popoverText_->resize(measured + 10, popoverText_->height());
  popover_->resize(popoverText_->size());
  const Rect anchor = PaneGeometry::popoverAnchor(Rect{0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())});
  const QRectF anchorInWidget = widgetRectFromView(anchor);
  // Below the anchor (its minimum-y edge), centred on it.
  const QPoint below = mapToGlobal(QPointF(anchorInWidget.center().x() - popover_->width() / 2.0, anchorInWidget.bottom()).toPoint());
  popover_->move(below);
  popover_->show();
}

void DisplayPane::closePopover() {
  if (popover_ != nullptr && popover_->isVisible()) popover_->hide();
}

QImage DisplayPane::imageRepresentation() const {
  DisplayPane_DisplayManager* manager = displayManager();
  return manager != nullptr ? manager->imageRepresentation() : QImage();
}

void DisplayPane::setImageRepresentation(QImage image) {
  if (DisplayPane_DisplayManager* manager = displayManager()) manager->setImageRepresentation(std::move(image));
}

void DisplayPane::generateImageRepresentation() { setImageRepresentation(grab().toImage()); }

QByteArray DisplayPane::pdfData() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF());
  writer.setPageSize(QPageSize(QSizeF(std::max(1, width()), std::max(1, height())), QPageSize::Point));
  QPainter painter(&writer);
  paintsForCopy_ = true;
  render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  paintsForCopy_ = false;
  painter.end();
  return bytes;
}

// ---- Relations

DisplayPane_DisplayManager* DisplayPane::displayManager() const { return displayManager_; }

void DisplayPane::setDisplayManager(DisplayPane_DisplayManager* manager) {
  if (manager == displayManager_) return;
  displayManager_ = manager;
  if (manager != nullptr) manager->setView(this);
}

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
  if (PaneGridHost* parent = manager->parentViewController()) return parent->representedCollection();
  return manager->dataCollection();
}

Point DisplayPane::viewLocationInWindow() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (PaneGridHost* host = viewer->gridHost()) return host->viewLocation(*viewer);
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
    const LinkList snapshot = found->second;
    for (const std::shared_ptr<Link>& link : snapshot) link->unregister();
  }
}

bool DisplayPane::paneHasLinks() const {
  DisplayPane_DisplayManager* manager = displayManager();
  return manager != nullptr && manager->numberOfLinks() > 0;
}

// ---- Colours

QColor DisplayPane::activeBackgroundColor() const { return NamedColors::color(NamedColor::textBackgroundColor); }

QColor DisplayPane::inactiveBackgroundColor() const { return NamedColors::color(NamedColor::inactivePaneColor); }

QColor DisplayPane::activeLabelColor() const { return ColorManager(UserDefaults::standard()).activeLabelColor(); }

QColor DisplayPane::inactiveLabelColor() const { return ColorManager(UserDefaults::standard()).inactiveLabelColor(); }

void DisplayPane::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  update();
}

void DisplayPane::viewDidChangeEffectiveAppearance() {
  PaneGridHost* host = displayManager() != nullptr ? displayManager()->parentViewController() : nullptr;
  setBackgroundColor(host != nullptr && host->activeView() == this ? activeBackgroundColor() : inactiveBackgroundColor());
}

// ---- Events

void DisplayPane::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), paintsForCopy_ ? NamedColors::color(NamedColor::textBackgroundColor) : backgroundColor_);
}

void DisplayPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  bounds_ = Rect{0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())};
  addStaticConstraints();
}

void DisplayPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  addStaticConstraints();
}

void DisplayPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && mouseClick(event->position())) {
    event->accept();
    return;
  }
  event->ignore();
}

void DisplayPane::mouseMoveEvent(QMouseEvent* event) {
  updateCursor(event->position());
  QWidget::mouseMoveEvent(event);
}

void DisplayPane::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Z) {
    if (!event->isAutoRepeat()) {
      DisplayPane* viewer = tessivaneViewerDisplayPane();
      if (!viewer->isZoomed()) viewer->zoom();
    }
    event->accept();
    return;
  }
  event->ignore();
}

void DisplayPane::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Z) {
    if (!event->isAutoRepeat()) {
      DisplayPane* viewer = tessivaneViewerDisplayPane();
      if (viewer->isZoomed()) {
        viewer->zoomWindow_.reset();
        viewer->zoomDidEnd();
      }
    }
    event->accept();
    return;
  }
  event->ignore();
}

void DisplayPane::wheelEvent(QWheelEvent* event) {
  const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                       : QPointF(event->angleDelta()) / 120.0 * wheelPointsPerLine;
  scrollWheel(delta.x(), delta.y());
  event->accept();
}

bool DisplayPane::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      magnifyWithEvent(gesture->value(), gesture->position());
      return true;
    }
  }
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (DrawContainer* controls = viewOfPaneControl()) {
      const QPointF inControls = controls->mapFrom(this, help->pos());
      if (auto tip = controls->toolTipAt(controls->viewPointFromWidget(inControls))) {
        QToolTip::showText(help->globalPos(), tip->first, this, QRect(controls->mapTo(this, tip->second.topLeft()), tip->second.size()));
        return true;
      }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QWidget::event(event);
}

void DisplayPane::contextMenuEvent(QContextMenuEvent* event) {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (PaneGridHost* host = viewer->gridHost()) host->activatePaneOfView(this);
  generateContextMenu();
  if (QMenu* menu = findChild<QMenu*>(QStringLiteral("paneContextMenu"), Qt::FindDirectChildrenOnly)) menu->popup(event->globalPos());
  event->accept();
}

QRectF DisplayPane::widgetRectFromView(const Rect& rect) const {
  return QRectF(rect.x, height() - rect.maxY(), rect.width, rect.height);
}

}  // namespace tessivane
