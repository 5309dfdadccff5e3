// DiagnosticReportSink - where the numerical routines' diagnostics send what the user must be
// told, until the process delegate hands out its own sink. Thread-safe.
#pragma once

#include <memory>

#include "platform/core/ReportSink.h"

namespace tessivane {

// The sink set last; a LogReportSink until one is set.
std::shared_ptr<ReportSink> diagnosticReportSink();

// Replaces the sink; null restores the LogReportSink.
void setDiagnosticReportSink(std::shared_ptr<ReportSink> sink);

}  // namespace tessivane
