// RecordedTidekeeperLog - the deletion program's log lines a test reads: recorded from its making
// until it goes, so that no test leaves its recorder to the next.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tidekeeper/TidekeeperLog.h"

namespace tessivane::testing {

class RecordedTidekeeperLog {
public:
  RecordedTidekeeperLog() {
    TidekeeperLog::setRecorder([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~RecordedTidekeeperLog() { TidekeeperLog::setRecorder({}); }
  RecordedTidekeeperLog(const RecordedTidekeeperLog&) = delete;
  RecordedTidekeeperLog& operator=(const RecordedTidekeeperLog&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace tessivane::testing
