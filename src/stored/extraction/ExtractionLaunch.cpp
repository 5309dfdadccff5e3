// ExtractionLaunch - starts extraction work on the program's default operation queue.
#include "stored/extraction/ExtractionLaunch.h"

#include <string>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Fatal.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {

bool launchExtractionOnDefaultQueue(const ProcessServices& services, const std::shared_ptr<Operation>& work,
                                    std::function<void()> finishing, std::string_view finishedReason,
                                    const std::shared_ptr<Operation>& completion) {
  if (!work) return false;
  ProcessDelegateProtocol* delegate = &services.delegate();
  // Read once at launch and captured, so that the begin below and the end in the step match even
  // if the script command is over by the time the step runs.
  const bool startedByScript = delegate->isExecutingScriptCommand();
  auto step = std::make_shared<BlockOperation>(
      [delegate, startedByScript, finishing = std::move(finishing), reason = std::string(finishedReason)] {
        // Runs first, so that termination stays disabled and a script start stays counted while
        // finishing works.
        if (finishing) finishing();
        delegate->enableSuddenAndAutomaticTermination(generatingChromatogramReason, reason);
        if (startedByScript) delegate->scriptOperationCounter().end();
      });
  // Set while neither operation is queued; added later, the dependency could come after the step
  // had already started.
  if (!step->addDependency(work)) fatalError("an extraction step cannot wait for its work");
  if (completion && completion->addDependency(step)) ignoreResult(MainQueue::shared().addOperation(completion), "the main queue refuses operations only while the process ends");
  // Disabling and counting come before the work is queued, since the step could otherwise run on
  // another thread and undo them before they were made.
  delegate->disableSuddenAndAutomaticTermination(generatingChromatogramReason);
  if (startedByScript) delegate->scriptOperationCounter().begin();
  OperationQueue& queue = services.defaultQueue();
  if (!queue.addOperation(work) || !queue.addOperation(step)) fatalError("new extraction work cannot be queued");
  return true;
}

}  // namespace tessivane
