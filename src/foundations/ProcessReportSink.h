// ProcessReportSink - the report sink of the running program, through which shared code shows
// errors and alerts: the application installs one that shows alerts on the main thread, the
// services and the deletion program keep the default, which writes log lines.
//
// The sink of the process delegate (ProcessAlias) when one is installed; otherwise the sink set
// here, so that code and tests without a delegate still report somewhere. Thread-safe.
#pragma once

#include <memory>

#include "platform/core/ReportSink.h"

namespace tessivane {

class ManagedObjectContext;

// The sink of the services lent to the store under context (ProcessServices::of); where none were
// lent, or context is null, processReportSink().
ReportSink& reportSinkOf(const ManagedObjectContext* context);

// The delegate's sink, else the installed one: a LogReportSink until a program installs its own.
// The reference stays valid while the sink (or the delegate) is installed.
ReportSink& processReportSink();

// Installs sink for the process (nullptr restores the logging default).
void setProcessReportSink(std::shared_ptr<ReportSink> sink);

}  // namespace tessivane
