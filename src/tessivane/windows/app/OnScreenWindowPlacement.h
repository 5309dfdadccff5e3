// OnScreenWindowPlacement - keeps every window the application shows wholly on the screen, as the
// platform's windows keep themselves: when a window is shown for the first time, one without a
// place of its own is centred over the window it comes with (its parent's, else the active window)
// instead of wherever the window manager finds room, and any window is moved (or shrunk) so that it
// and its title bar lie on the screen (WindowOnScreen). Menus, tool tips and frameless windows
// (the zoom window) place themselves. Installed on the application while it lives; main thread.
#pragma once

#include <QtCore/QObject>

class QEvent;

namespace tessivane {

class OnScreenWindowPlacement final : public QObject {
public:
  OnScreenWindowPlacement();
  ~OnScreenWindowPlacement() override;
  OnScreenWindowPlacement(const OnScreenWindowPlacement&) = delete;
  OnScreenWindowPlacement& operator=(const OnScreenWindowPlacement&) = delete;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tessivane
