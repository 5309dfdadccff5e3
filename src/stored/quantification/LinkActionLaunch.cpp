// LinkActionLaunch - how the link actions start their quantification operation.
#include "stored/quantification/LinkActionLaunch.h"

#include <mutex>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane {
namespace {

struct InstalledProgressDisplays {
  std::mutex mutex;
  LinkActionLaunch::ProgressDisplayFactory factory;
};

InstalledProgressDisplays& progressDisplays() {
  static InstalledProgressDisplays displays;
  return displays;
}

}  // namespace

LinkActionLaunch::LinkActionLaunch(std::string terminationReason, std::string finishedReason)
    : terminationReason_(std::move(terminationReason)), finishedReason_(std::move(finishedReason)) {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  startedByScript_ = delegate != nullptr && delegate->isExecutingScriptCommand();
}

void LinkActionLaunch::setProgressDisplayFactory(ProgressDisplayFactory factory) {
  std::lock_guard lock(progressDisplays().mutex);
  progressDisplays().factory = std::move(factory);
}

std::shared_ptr<ProgressManager> LinkActionLaunch::progressDisplay(std::string messageText) {
  ProgressDisplayFactory factory;
  {
    std::lock_guard lock(progressDisplays().mutex);
    factory = progressDisplays().factory;
  }
  std::shared_ptr<ProgressManager> display = factory ? factory() : nullptr;
  if (display) display->setMessageText(std::move(messageText));
  return display;
}

bool LinkActionLaunch::launch(const std::shared_ptr<Operation>& operation, Outcome outcome) const {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  if (delegate == nullptr || !operation) return false;
  auto completion = std::make_shared<BlockOperation>(
      [delegate, outcome = std::move(outcome), began = terminationReason_, finished = finishedReason_,
       script = startedByScript_] {
        if (std::optional<Report> report = outcome ? outcome() : std::nullopt) delegate->reportSink().report(*report);
        delegate->enableSuddenAndAutomaticTermination(began, finished);
        if (script) delegate->scriptOperationCounter().end();
      });
  if (!completion->addDependency(operation)) return false;
  delegate->disableSuddenAndAutomaticTermination(terminationReason_);
  if (startedByScript_) delegate->scriptOperationCounter().begin();
  if (!MainQueue::shared().addOperation(completion) || !delegate->defaultOperationQueue().addOperation(operation)) {
    delegate->enableSuddenAndAutomaticTermination(terminationReason_, finishedReason_);
    if (startedByScript_) delegate->scriptOperationCounter().end();
    completion->cancel();
    return false;
  }
  return true;
}

}  // namespace tessivane
