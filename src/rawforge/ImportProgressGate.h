// ImportProgressGate - the progress of an import's format operations on its way to the application's
// window, until the import is cancelled: from then on the window says what the cancel does, and what
// the operations still send while they wind up is dropped. Thread-safe.
#pragma once

#include <memory>
#include <mutex>

#include "foundations/protocols/ImportManager.h"

namespace tessivane {

class ImportProgressGate final : public ImportManager {
public:
  explicit ImportProgressGate(std::shared_ptr<ImportManager> window) : window_(std::move(window)) {}

  void openProgressManager() override;
  void updateProgressManager(Value::Dictionary values) override;
  void closeProgressManager() override;

  // Lets nothing through from now on; what was let through before has been sent when it returns.
  void shut();

private:
  std::shared_ptr<ImportManager> window_;
  std::mutex mutex_;
  bool shut_ = false;
};

}  // namespace tessivane
