// ImportProgressGate - the format operations' progress, shut once the import is cancelled.
#include "rawforge/ImportProgressGate.h"

#include <utility>

namespace tessivane {

// Each call is forwarded under the lock, so that nothing overtakes shut().
void ImportProgressGate::openProgressManager() {
  std::lock_guard lock(mutex_);
  if (!shut_) window_->openProgressManager();
}

void ImportProgressGate::updateProgressManager(Value::Dictionary values) {
  std::lock_guard lock(mutex_);
  if (!shut_) window_->updateProgressManager(std::move(values));
}

void ImportProgressGate::closeProgressManager() {
  std::lock_guard lock(mutex_);
  if (!shut_) window_->closeProgressManager();
}

void ImportProgressGate::shut() {
  std::lock_guard lock(mutex_);
  shut_ = true;
}

}  // namespace tessivane
