// OnScreenWindowPlacement - every window the application shows lies on the screen.
#include "tessivane/windows/app/OnScreenWindowPlacement.h"

#include <cmath>
#include <vector>

#include <QtCore/QEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "tessivane/windows/collection/rules/WindowOnScreen.h"

namespace tessivane {
namespace {

// Set on a window once it has been placed: later shows keep the place the user gave it.
constexpr const char* placedProperty = "tessivanePlacedOnScreen";

bool placesItself(const QWidget& window) {
  const Qt::WindowType type = window.windowType();
  return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop ||
         window.windowFlags().testFlag(Qt::FramelessWindowHint);
}

Rect rectOf(const QRect& rect) { return Rect{double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())}; }

// The window a new window comes with: its parent's, else the active one.
const QWidget* companionOf(const QWidget& window) {
  if (const QWidget* parent = window.parentWidget()) return parent->window();
  const QWidget* active = QApplication::activeWindow();
  return active != &window ? active : nullptr;
}

void placeOnScreen(QWidget& window) {
  const bool shownBefore = window.property(placedProperty).toBool();
  window.setProperty(placedProperty, true);
  const QWidget* companion = companionOf(window);
  const QScreen* screen = companion != nullptr && companion->isVisible() ? companion->screen() : window.screen();
  if (screen == nullptr) return;
  const Rect over = companion != nullptr && companion->isVisible() ? rectOf(companion->geometry()) : zeroRect;
  std::vector<Point> shown;
  for (const QWidget* other : QApplication::topLevelWidgets())
    if (other != &window && other->isVisible() && !placesItself(*other))
      shown.push_back(Point{double(other->geometry().x()), double(other->geometry().y())});
  const Rect frame = rectOf(window.geometry());
  const Rect placed = WindowOnScreen::frameOnScreen(frame, shownBefore || window.testAttribute(Qt::WA_Moved), over,
                                                    rectOf(screen->availableGeometry()), shown);
  if (placed == frame) return;
  // The window's own rectangle, not its frame's (move would place the frame).
  window.setGeometry(static_cast<int>(std::lround(placed.x)), static_cast<int>(std::lround(placed.y)),
                     static_cast<int>(placed.width), static_cast<int>(placed.height));
}

}  // namespace

OnScreenWindowPlacement::OnScreenWindowPlacement() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

OnScreenWindowPlacement::~OnScreenWindowPlacement() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool OnScreenWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  // The show event comes before the window is mapped, so that the window manager gets the place.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* window = static_cast<QWidget*>(watched);
    if (window->isWindow() && !placesItself(*window)) placeOnScreen(*window);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tessivane
