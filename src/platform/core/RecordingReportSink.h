// RecordingReportSink - keeps every report for tests to inspect. Thread-safe.
#pragma once

#include <mutex>
#include <vector>

#include "platform/core/ReportSink.h"

namespace tessivane {

class RecordingReportSink final : public ReportSink {
public:
  void report(const Report& report) override;

  std::vector<Report> reports() const;
  void clear();

private:
  mutable std::mutex mutex_;
  std::vector<Report> reports_;
};

}  // namespace tessivane
