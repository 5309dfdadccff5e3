// AlertReportSink - reports shown as alerts on the main thread.
#include "tessivane/application/AlertReportSink.h"

#include "platform/ops/MainQueue.h"
#include "tessivane/application/ApplicationShell.h"

namespace tessivane {

// Posts each report to the main queue as an alert task that holds the shared Target and not the
// sink. disconnect turns later reports to the log and clears the shell pointer, so a task still
// queued by then finds null and shows nothing.
AlertReportSink::AlertReportSink(ApplicationShell& shell, MainQueue& mainQueue)
    : mainQueue_(mainQueue), target_(std::make_shared<Target>(Target{&shell})) {}

void AlertReportSink::report(const Report& report) {
  {
    std::lock_guard lock(mutex_);
    if (!connected_) {
      log_.report(report);
      return;
    }
  }
  // The alert is built on the reporting thread, so the task needs nothing of report once this call
  // has returned.
  mainQueue_.post([target = target_, alert = AlertRequest::fromReport(report)] {
    if (target->shell != nullptr) target->shell->presentAlert(alert, [](std::int64_t) {});
  });
}

void AlertReportSink::disconnect() {
  std::lock_guard lock(mutex_);
  connected_ = false;
  target_->shell = nullptr;
}

}  // namespace tessivane
