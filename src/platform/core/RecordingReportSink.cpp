// RecordingReportSink - keeps every report for tests to inspect.
#include "platform/core/RecordingReportSink.h"

namespace tessivane {

void RecordingReportSink::report(const Report& report) {
  std::lock_guard lock(mutex_);
  reports_.push_back(report);
}

std::vector<Report> RecordingReportSink::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

void RecordingReportSink::clear() {
  std::lock_guard lock(mutex_);
  reports_.clear();
}

}  // namespace tessivane
