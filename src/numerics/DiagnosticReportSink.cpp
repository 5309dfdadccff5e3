// DiagnosticReportSink - where the numerical routines' diagnostics send what the user must be told.
#include "numerics/DiagnosticReportSink.h"

#include <mutex>

namespace tessivane {
namespace {

std::mutex sinkMutex;

std::shared_ptr<ReportSink>& currentSink() {
  static std::shared_ptr<ReportSink> sink = std::make_shared<LogReportSink>();
  return sink;
}

}  // namespace

std::shared_ptr<ReportSink> diagnosticReportSink() {
  std::lock_guard lock(sinkMutex);
  return currentSink();
}

void setDiagnosticReportSink(std::shared_ptr<ReportSink> sink) {
  std::lock_guard lock(sinkMutex);
  currentSink() = sink ? std::move(sink) : std::make_shared<LogReportSink>();
}

}  // namespace tessivane
