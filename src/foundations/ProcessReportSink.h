// ProcessReportSink - the report sink of the running program, through which shared code shows
// errors and alerts: the application installs one that shows alerts on the main thread, the
// services and the deletion program keep the default, which writes log lines.
//
// Stands in for the process delegate's sink until the process delegate exists. Thread-safe.
#pragma once

#include <memory>

#include "platform/core/ReportSink.h"

namespace tessivane {

// The installed sink; a LogReportSink until a program installs its own. The reference stays
// valid while the sink is installed.
ReportSink& processReportSink();

// Installs sink for the process (nullptr restores the logging default).
void setProcessReportSink(std::shared_ptr<ReportSink> sink);

}  // namespace tessivane
