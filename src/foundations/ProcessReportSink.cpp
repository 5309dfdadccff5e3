// ProcessReportSink - the report sink of the running program.
#include "foundations/ProcessReportSink.h"

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"

#include <mutex>
#include <optional>
#include <vector>

namespace tessivane {
namespace {

// Chooses the sink that receives a report: the services lent to a context's store come first, then
// the process delegate, then the sink held here. The held one lives in a function-local object
// built at first use. Its mutex covers only reading or swapping the pointer; reporting happens
// later through the returned reference, outside the lock.
struct InstalledSink {
  std::mutex mutex;
  std::shared_ptr<ReportSink> current = std::make_shared<LogReportSink>();
  // Replaced sinks stay alive so that references handed out earlier remain valid.
  std::vector<std::shared_ptr<ReportSink>> retired;
};

InstalledSink& installed() {
  static InstalledSink sink;
  return sink;
}

}  // namespace

ReportSink& processReportSink() {
  if (ProcessDelegateProtocol* delegate = ProcessAlias::delegate()) return delegate->reportSink();
  InstalledSink& sink = installed();
  std::lock_guard lock(sink.mutex);
  return *sink.current;
}

ReportSink& reportSinkOf(const ManagedObjectContext* context) {
  if (const std::optional<ProcessServices> services = ProcessServices::of(context)) return services->reportSink();
  return processReportSink();
}

void setProcessReportSink(std::shared_ptr<ReportSink> sink) {
  InstalledSink& state = installed();
  std::lock_guard lock(state.mutex);
  state.retired.push_back(std::move(state.current));
  // A null argument becomes a fresh LogReportSink, so processReportSink can dereference current
  // without a check.
  state.current = sink ? std::move(sink) : std::make_shared<LogReportSink>();
}

}  // namespace tessivane
