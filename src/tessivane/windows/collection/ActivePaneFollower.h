// ActivePaneFollower - a part of the window that shows the manager of the active pane (the main
// menu controller): it keeps that manager as its represented object. Stands in for that part until
// it is built. Main thread.
#pragma once

#include <memory>

// The manager reads its pane through a QPointer, which needs the whole pane.
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

class ActivePaneFollower {
public:
  DisplayPane_DisplayManager* representedObject() const { return represented_.lock().get(); }
  void setRepresentedObject(DisplayPane_DisplayManager* manager) {
    represented_ = manager != nullptr ? manager->weak_from_this() : std::weak_ptr<DisplayPane_DisplayManager>();
  }

private:
  std::weak_ptr<DisplayPane_DisplayManager> represented_;
};

}  // namespace tessivane
