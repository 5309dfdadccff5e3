// RecordingProgressManager - keeps every progress update in call order, for tests.
#include "platform/progress/RecordingProgressManager.h"

namespace tessivane {

std::vector<ProgressUpdate> RecordingProgressManager::updates() const {
  std::lock_guard lock(recordMutex_);
  return updates_;
}

void RecordingProgressManager::present(const ProgressUpdate& update, const ProgressState&) {
  std::lock_guard lock(recordMutex_);
  updates_.push_back(update);
}

}  // namespace tessivane
