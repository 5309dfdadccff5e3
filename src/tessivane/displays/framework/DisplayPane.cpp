#include "tessivane/displays/framework/DisplayPane.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include "platform/core/UndoManager.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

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

DisplayPane::DisplayPane(QWidget* parent) : QWidget(parent), gestures_(std::make_unique<GestureTracker>()) {
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setAcceptDrops(false);
  backgroundColor_ = inactiveBackgroundColor();
  setAttribute(Qt::WA_OpaquePaintEvent, backgroundColor_.alpha() == 255);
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
    std::shared_ptr<DisplayPane_DisplayManager> replacement =
        self->paneEnvironment().requests().openPane({.nextTo = self.data(), .dataObject = info.dataObject, .context = info.context});
    if (replacement != nullptr)
      if (DisplayPane_DisplayManager* old = self->displayManager()) recreateLinksOf(*old, *replacement);
    self->removeDisplay();
  });
}

void DisplayPane::addStaticConstraints() { layoutPaneControls(); }

// ---- Relations

DisplayPane_DisplayManager* DisplayPane::displayManager() const { return displayManager_; }

const PaneEnvironment& DisplayPane::paneEnvironment() const {
  static const PaneEnvironment none;
  return displayManager_ != nullptr ? displayManager_->environment() : none;
}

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
  // An opaque fill hides what lies behind the pane: Qt need not paint it first.
  setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
  update();
}

void DisplayPane::colourTable(QAbstractItemView& table, const QColor& color) const {
  table.setAlternatingRowColors(color == activeBackgroundColor());
  colourTableBackground(table, color);
}

void DisplayPane::colourTableBackground(QAbstractItemView& table, const QColor& color) const {
  QPalette palette = table.palette();
  palette.setColor(QPalette::Base, color == activeBackgroundColor() ? QApplication::palette().color(QPalette::Base) : color);
  table.setPalette(palette);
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

// A double click arrives here as well (QWidget's double-click handler presses again): the tracker
// counts the clicks itself.
void DisplayPane::mousePressEvent(QMouseEvent* event) {
  if (gestures_->mousePress(*event)) {
    event->accept();
    return;
  }
  const GestureEvent press = gestures_->pressEvent(*event);
  if (event->button() == Qt::LeftButton && (mouseClick(event->position()) || mouseDown(press))) {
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
  updateCursor(event->position());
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
  if (gestures_->keyRelease(*event)) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Z) {
    if (!event->isAutoRepeat()) {
      DisplayPane* viewer = tessivaneViewerDisplayPane();
      if (viewer->isZoomed()) viewer->endZoom();
    }
    event->accept();
    return;
  }
  event->ignore();
}

QPointF DisplayPane::wheelDeltaInPoints(const QWheelEvent& event) {
  return !event.pixelDelta().isNull() ? QPointF(event.pixelDelta())
                                      : QPointF(event.angleDelta()) / 120.0 * wheelPointsPerLine;
}

void DisplayPane::wheelEvent(QWheelEvent* event) {
  const QPointF delta = wheelDeltaInPoints(*event);
  scrollWheel(delta.x(), delta.y());
  event->accept();
}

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
      pinchByWheel(*wheel);
      wheel->accept();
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
