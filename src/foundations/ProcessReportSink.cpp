// ProcessReportSink - the report sink of the running program.
#include "foundations/ProcessReportSink.h"

#include <mutex>
#include <vector>

namespace tessivane {
namespace {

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
  InstalledSink& sink = installed();
  std::lock_guard lock(sink.mutex);
  return *sink.current;
}

void setProcessReportSink(std::shared_ptr<ReportSink> sink) {
  InstalledSink& state = installed();
  std::lock_guard lock(state.mutex);
  state.retired.push_back(std::move(state.current));
  state.current = sink ? std::move(sink) : std::make_shared<LogReportSink>();
}

}  // namespace tessivane
