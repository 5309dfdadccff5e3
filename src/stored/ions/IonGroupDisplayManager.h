// IonGroupDisplayManager - the manager of the pane that shows an ion group, as the group knows it:
// a back-reference that is never stored, set while a pane shows the group. Main thread only.
#pragma once

namespace tessivane {

class IonGroupDisplayManager {
public:
  virtual ~IonGroupDisplayManager() = default;
};

}  // namespace tessivane
