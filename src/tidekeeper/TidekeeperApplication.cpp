// TidekeeperApplication - a run of the deletion program.
#include "tidekeeper/TidekeeperApplication.h"

#include <atomic>
#include <chrono>

#include "foundations/ErrorSupport.h"
#include "foundations/ProcessAlias.h"
#include "platform/core/Fatal.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/TessivaneModel.h"
#include "tidekeeper/DeletePassSequence.h"
#include "tidekeeper/DeleteStoreObjectsOperation.h"
#include "tidekeeper/TidekeeperContainer.h"
#include "tidekeeper/TidekeeperErrors.h"
#include "tidekeeper/TidekeeperLog.h"

namespace tessivane {
namespace {

// Puts back the process delegate that was installed before.
class DelegateScope {
public:
  explicit DelegateScope(ProcessDelegateProtocol* delegate) : previous_(ProcessAlias::delegate()) {
    ProcessAlias::setDelegate(delegate);
  }
  ~DelegateScope() { ProcessAlias::setDelegate(previous_); }
  DelegateScope(const DelegateScope&) = delete;
  DelegateScope& operator=(const DelegateScope&) = delete;

private:
  ProcessDelegateProtocol* previous_;
};

void reportStoreFailure(ReportSink& sink, const Error& error) {
  sink.report({.style = ReportStyle::critical,
               .messageText = std::string(TidekeeperErrors::storeFailureAlert),
               .informativeText = error.message(),
               .error = error});
}

}  // namespace

TidekeeperApplication::TidekeeperApplication(MainQueue& mainQueue, Settings settings)
    : mainQueue_(mainQueue), settings_(std::move(settings)) {
  if (!settings_.model) settings_.model = tessivaneModel();
}

int TidekeeperApplication::run() {
  TidekeeperLog::write(TidekeeperLog::startingApplication);
  // Values archived in stored attributes are read with the types registered here.
  registerStoredArchiveTypes();
  // Destroyed last, on this thread: its queue waits for every operation the run added to it.
  TidekeeperContainer container(settings_.model);
  if (settings_.notificationFolder) container.setNotificationFolder(*settings_.notificationFolder);
  if (settings_.reports) container.setReportSink(settings_.reports);
  DelegateScope delegate(&container);
  if (Expected<void> loaded = container.loadPersistentStore(settings_.model->versionIdentifier()); !loaded) {
    reportStoreFailure(container.reportSink(), loaded.error());
    return exitCodeStoreFailure;
  }

  std::atomic<bool> ended = false;
  int exitCode = exitCodeSucceeded;
  OperationQueue& queue = container.defaultOperationQueue();
  auto passes = std::make_shared<BlockOperation>([&] {
    DeletePassSequence::Outcome outcome = DeletePassSequence::run(
        queue, [&container] { return std::make_shared<DeleteStoreObjectsOperation>(container); });
    // The report and the end belong to the main thread, which idles meanwhile.
    mainQueue_.post([&, errors = std::move(outcome.errors)] {
      if (std::optional<Report> alert =
              alertForWithActivityMessage(errors, std::string(TidekeeperErrors::passesActivity)))
        container.reportSink().report(*alert);
      TidekeeperLog::write(TidekeeperLog::endingApplication);
      if (!errors.empty()) exitCode = exitCodePassErrors;
      ended = true;
    });
  });
  if (Expected<void> added = queue.addOperation(passes); !added) fatalError(added.error().description());
  // A pass has no time limit: the run waits as long as the passes take.
  while (!mainQueue_.runUntil([&] { return ended.load(); }, std::chrono::hours(1))) {
  }
  if (Expected<void> finished = passes->waitUntilFinished(); !finished) fatalError(finished.error().description());
  return exitCode;
}

}  // namespace tessivane
