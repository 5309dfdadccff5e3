// ActivePaneFollower - a part of the application that follows the active pane of the collection
// windows (the main menu controller): a grid gives it the manager of each pane that becomes
// active, and none when no pane is. Main thread.
#pragma once

namespace tessivane {

class DisplayPane_DisplayManager;

class ActivePaneFollower {
public:
  virtual ~ActivePaneFollower() = default;
  virtual void setRepresentedObject(DisplayPane_DisplayManager* manager) = 0;
};

}  // namespace tessivane
