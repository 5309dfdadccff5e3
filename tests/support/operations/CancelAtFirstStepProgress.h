// CancelAtFirstStepProgress - a progress manager that cancels its operation once the indicator has
// moved, for tests of what an operation keeps when it is cancelled in the middle of its work.
#pragma once

#include <atomic>
#include <memory>

#include "platform/ops/Operation.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane::testing {

class CancelAtFirstStepProgress final : public ProgressManager {
public:
  std::weak_ptr<Operation> operation;
  std::atomic<bool> cancelled = false;

protected:
  void present(const ProgressUpdate& update, const ProgressState&) override {
    if (update.kind == ProgressUpdate::Kind::incrementIndicator) stepped_ = true;
  }
  void presented(const ProgressUpdate*) override {
    if (stepped_ && !cancelled.exchange(true))
      if (std::shared_ptr<Operation> locked = operation.lock()) locked->cancel();
  }

private:
  std::atomic<bool> stepped_ = false;
};

}  // namespace tessivane::testing
