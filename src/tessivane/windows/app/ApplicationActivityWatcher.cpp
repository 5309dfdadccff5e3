// ApplicationActivityWatcher - the application's way into the background.
#include "tessivane/windows/app/ApplicationActivityWatcher.h"

#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

namespace tessivane {

ApplicationActivityWatcher::ApplicationActivityWatcher(std::function<void()> wentToBackground)
    : wentToBackground_(std::move(wentToBackground)) {
  // Without a GUI application nothing is connected and the callback is not called.
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      // The callback is called without a check, so it must not be empty. One minimising can cause
      // both this signal and the window event below, so it must bear repeated calls.
      if (state != Qt::ApplicationActive) wentToBackground_();
    });
    application->installEventFilter(this);
  }
}

ApplicationActivityWatcher::~ApplicationActivityWatcher() {
  // The application object may already be gone when the watcher ends.
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool ApplicationActivityWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    const auto* window = qobject_cast<const QWidget*>(watched);
    // The filter sits on the application and sees other objects' events too, hence the test for a
    // top-level widget.
    if (window != nullptr && window->isWindow() && window->isMinimized()) wentToBackground_();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tessivane
