/*
 * Makes a second display of a pane and animates it over the first. Opening and closing both pass
 * to the zoom of the viewer pane, so the window and the open flag are kept there. Opening settles
 * what to show before it makes a window and sets the flag last, so an early return leaves the zoom
 * closed.
 */
#include "tessivane/displays/framework/PaneZoomWindow.h"

#include <QtCore/QParallelAnimationGroup>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QWidget>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/WindowServices.h"

namespace tessivane {

PaneZoomWindow::PaneZoomWindow(DisplayPane& pane) : pane_(pane) {}

// Defined here, where PaneWindow is a complete type, as the unique_ptr needs it to destroy the
// window.
PaneZoomWindow::~PaneZoomWindow() = default;

QWidget* PaneZoomWindow::window() const { return window_ != nullptr ? window_->window() : nullptr; }

void PaneZoomWindow::open() {
  DisplayPane* viewer = pane_.tessivaneViewerDisplayPane();
  if (viewer != &pane_) {
    viewer->paneZoomWindow().open();
    return;
  }
  if (open_) return;
  const QRect start(pane_.mapToGlobal(QPoint(0, 0)), pane_.size());
  // A pane that is a window itself has no larger frame to grow to: end stays invalid, and the
  // animation below then ends at start, so only the fade shows.
  const QRect end = pane_.window() != &pane_ ? pane_.window()->frameGeometry() : QRect();
  DataCollection* collection = pane_.dataCollection();
  DisplayPane_DisplayManager* manager = pane_.displayManager();
  PaneGridHost* host = pane_.gridHost();
  WindowServices* services = pane_.paneEnvironment().windowServices;
  if (collection == nullptr || manager == nullptr || services == nullptr) return;
  PaneArrangement* arrangement = host != nullptr ? &host->arrangement() : PaneArrangement::of(collection);
  if (arrangement == nullptr) return;
  Value::Dictionary context;
  // Also fills context, which a display made anew from the stored object needs below.
  const RepresentedObject dataObject = arrangement->dataObjectForViewController(manager, &context);
  if (dataObject.isNil()) return;
  // A stored object gets a display of its own, unless the pane's kind zooms by copy; a model a
  // copy of this display through its archive.
  const PaneKind* kind = manager->environment().kinds().kind(manager->archiveTag());
  const bool byCopy = dataObject.storedObject.get() == nullptr || (kind != nullptr && kind->zoomsByCopy);
  std::shared_ptr<DisplayPane_DisplayManager> shown;
  if (!byCopy) {
    shown = manager->environment().newPaneForDataObject(dataObject, context);
    if (shown != nullptr) shown->mutateToViewController(*manager);
  } else {
    shown = manager->copy();
    if (shown != nullptr) {
      shown->mutateToViewController(*manager);
      shown->setDataCollection(collection);
    }
  }
  if (shown == nullptr) return;
  window_ = services->makeZoomWindow(collection, shown);
  // A controller without a window is dropped as well, so that window_ never outlasts a failed
  // opening.
  if (window_ == nullptr || window_->window() == nullptr) {
    window_.reset();
    return;
  }
  QWidget* window = window_->window();
  window->setGeometry(start);
  window->setWindowOpacity(0.0);
  window->show();
  // Neither animation has a start value, so each runs from the property as it is at the start: the
  // geometry and the opacity of 0 must be set before. With 0.25 seconds both last 250 ms. The
  // window owns the group, so closing early destroys it too.
  auto* animation = new QParallelAnimationGroup(window);
  auto* fade = new QPropertyAnimation(window, "windowOpacity", animation);
  fade->setDuration(static_cast<int>(animationSeconds * 1000));
  fade->setEndValue(1.0);
  auto* grow = new QPropertyAnimation(window, "geometry", animation);
  grow->setDuration(static_cast<int>(animationSeconds * 1000));
  grow->setEndValue(end.isValid() ? end : start);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  open_ = true;
  pane_.discardTouchBar();
}

void PaneZoomWindow::close() {
  DisplayPane* viewer = pane_.tessivaneViewerDisplayPane();
  if (viewer != &pane_) {
    viewer->paneZoomWindow().close();
    return;
  }
  window_.reset();  // closes the window, its growing animation with it
  ended();
}

// Called after the window is gone. The manager is told before the flag falls, so isOpen() still
// answers true during zoomOfViewDidEnd().
void PaneZoomWindow::ended() {
  if (DisplayPane_DisplayManager* manager = pane_.displayManager()) manager->zoomOfViewDidEnd();
  open_ = false;
  pane_.discardTouchBar();
}

}  // namespace tessivane
