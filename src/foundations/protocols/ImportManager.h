// ImportManager - what the work of a service reports its progress to: the application's progress
// window on the other side of the service's connection.
//
// The service's own operations send whole progress dictionaries (ProgressDictionary), as the window
// takes them; shared code reports through the ProgressManager interface, whose calls become the same
// dictionaries: showing and closing the window open and close it. Every member may be called from
// any thread; what is sent arrives in the order of the calls.
#pragma once

#include "platform/core/Value.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane {

class ImportManager : public ProgressManager {
public:
  virtual void openProgressManager() = 0;
  virtual void updateProgressManager(Value::Dictionary values) = 0;
  // Returns once the close and everything sent before it are on their way, so that a reply sent
  // afterwards arrives after them.
  virtual void closeProgressManager() = 0;

protected:
  void present(const ProgressUpdate& update, const ProgressState& state) final;

private:
  // The indicator value the window shows, as far as this manager has moved it; guarded by the
  // manager's lock, under which present() runs.
  double shownIndicatorValue_ = 0;
};

}  // namespace tessivane
