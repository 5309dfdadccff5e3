// RecordingProgressManager - keeps every progress update in call order, for tests. Thread-safe.
#pragma once

#include <vector>

#include "platform/progress/ProgressManager.h"

namespace tessivane {

class RecordingProgressManager final : public ProgressManager {
public:
  std::vector<ProgressUpdate> updates() const;

protected:
  void present(const ProgressUpdate& update, const ProgressState& state) override;

private:
  mutable std::mutex recordMutex_;
  std::vector<ProgressUpdate> updates_;
};

}  // namespace tessivane
