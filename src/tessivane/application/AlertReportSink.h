// AlertReportSink - the application's report sink: each report becomes an alert of the
// application shell, shown on the main thread after the current event.
//
// report() may be called from any thread. Reports that arrive after disconnect() (the application
// is going away) are written to the log instead.
#pragma once

#include <memory>
#include <mutex>

#include "platform/core/ReportSink.h"

namespace tessivane {

class ApplicationShell;
class MainQueue;

class AlertReportSink final : public ReportSink {
public:
  AlertReportSink(ApplicationShell& shell, MainQueue& mainQueue);

  void report(const Report& report) override;
  // Called on the main thread before the shell goes away.
  void disconnect();

private:
  struct Target {
    ApplicationShell* shell = nullptr;  // read and reset on the main thread only
  };

  MainQueue& mainQueue_;
  std::shared_ptr<Target> target_;
  std::mutex mutex_;
  bool connected_ = true;
  LogReportSink log_;
};

}  // namespace tessivane
