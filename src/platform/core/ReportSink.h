// ReportSink - where a process delegate sends what the user must be told (an alert in the
// application, a log line in the services and the deletion program).
//
// Implementations are called from any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"

namespace tessivane {

enum class ReportStyle { informational, warning, critical };

struct Report {
  ReportStyle style = ReportStyle::informational;
  std::string messageText;
  std::string informativeText;
  std::optional<Error> error;
};

class ReportSink {
public:
  virtual ~ReportSink() = default;
  virtual void report(const Report& report) = 0;
};

// Writes each report as one log line; the sink of headless programs.
class LogReportSink final : public ReportSink {
public:
  void report(const Report& report) override;
};

}  // namespace tessivane
