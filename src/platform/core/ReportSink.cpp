// ReportSink - the log line form of reports for headless programs.
#include "platform/core/ReportSink.h"

#include "platform/core/Log.h"

namespace tessivane {

void LogReportSink::report(const Report& report) {
  // The parts join in a fixed order, and absent ones leave no blank or parentheses: texts "A" and
  // "B" with an error described as "C" give "A B (C)".
  std::string line = report.messageText;
  if (!report.informativeText.empty()) line += " " + report.informativeText;
  if (report.error) line += " (" + report.error->description() + ")";
  // Critical is what remains after the two tests, so it logs as an error.
  LogLevel level = report.style == ReportStyle::informational ? LogLevel::info
                   : report.style == ReportStyle::warning     ? LogLevel::warning
                                                              : LogLevel::error;
  logLine(level, "report", line);
}

}  // namespace tessivane
