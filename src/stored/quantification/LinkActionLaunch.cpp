// LinkActionLaunch - how the link actions start their quantification operation.
#include "stored/quantification/LinkActionLaunch.h"

#include "foundations/InstalledFunction.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane {
namespace {

struct ProgressDisplayTag;
using InstalledProgressDisplays = InstalledFunction<ProgressDisplayTag, LinkActionLaunch::ProgressDisplayFactory>;

}  // namespace

// The script flag is read from services_, not from the parameter, which has been moved from by
// then; this relies on services_ being declared before startedByScript_.
LinkActionLaunch::LinkActionLaunch(std::optional<ProcessServices> services, std::string terminationReason,
                                   std::string finishedReason)
    : services_(std::move(services)),
      terminationReason_(std::move(terminationReason)),
      finishedReason_(std::move(finishedReason)),
      startedByScript_(services_ && services_->delegate().isExecutingScriptCommand()) {}

void LinkActionLaunch::setProgressDisplayFactory(const ProcessServices& services, ProgressDisplayFactory factory) {
  InstalledProgressDisplays::install(services, std::move(factory));
}

std::shared_ptr<ProgressManager> LinkActionLaunch::progressDisplay(std::string messageText) const {
  return services_ ? progressDisplay(*services_, std::move(messageText)) : nullptr;
}

std::shared_ptr<ProgressManager> LinkActionLaunch::progressDisplay(const ProcessServices& services,
                                                                   std::string messageText) {
  // Null comes back both when no factory is installed and when the factory itself returns null, so
  // callers must check the display.
  ProgressDisplayFactory factory = InstalledProgressDisplays::of(services);
  std::shared_ptr<ProgressManager> display = factory ? factory() : nullptr;
  if (display) display->setMessageText(std::move(messageText));
  return display;
}

bool LinkActionLaunch::launch(const std::shared_ptr<Operation>& operation, Outcome outcome) const {
  if (!services_ || !operation) return false;
  ProcessDelegateProtocol* delegate = &services_->delegate();
  // The completion captures copies of the reasons and the flag instead of this, so the launch
  // object may be gone when it runs, and a later setFinishedReason does not reach it. The delegate
  // is held as a plain pointer and must outlive the completion.
  auto completion = std::make_shared<BlockOperation>(
      [delegate, outcome = std::move(outcome), began = terminationReason_, finished = finishedReason_,
       script = startedByScript_] {
        // The outcome is worked out and reported while termination is still disabled. An empty
        // outcome function reports nothing, but the two releases below still follow.
        if (std::optional<Report> report = outcome ? outcome() : std::nullopt) delegate->reportSink().report(*report);
        delegate->enableSuddenAndAutomaticTermination(began, finished);
        if (script) delegate->scriptOperationCounter().end();
      });
  // Nothing has been disabled or counted up to here, so this return has nothing to undo.
  if (!completion->addDependency(operation)) return false;
  // Both holds are taken before anything is queued, so that the completion cannot release them
  // first.
  delegate->disableSuddenAndAutomaticTermination(terminationReason_);
  if (startedByScript_) delegate->scriptOperationCounter().begin();
  // The completion goes first: if it is refused, the operation is not queued at all. If the
  // operation is refused, the completion is already waiting for something that was not queued, so
  // the holds are released here and the completion is cancelled.
  if (!MainQueue::shared().addOperation(completion) || !services_->defaultQueue().addOperation(operation)) {
    delegate->enableSuddenAndAutomaticTermination(terminationReason_, finishedReason_);
    if (startedByScript_) delegate->scriptOperationCounter().end();
    completion->cancel();
    return false;
  }
  return true;
}

}  // namespace tessivane
