// ExtractionLaunch - starts extraction work on the process's default operation queue.
#include "stored/extraction/ExtractionLaunch.h"

#include <string>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Fatal.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {

bool launchExtractionOnDefaultQueue(const std::shared_ptr<Operation>& work, std::function<void()> finishing,
                                    std::string_view finishedReason, const std::shared_ptr<Operation>& completion) {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  if (delegate == nullptr || !work) return false;
  const bool startedByScript = delegate->isExecutingScriptCommand();
  auto step = std::make_shared<BlockOperation>(
      [delegate, startedByScript, finishing = std::move(finishing), reason = std::string(finishedReason)] {
        if (finishing) finishing();
        delegate->enableSuddenAndAutomaticTermination(generatingChromatogramReason, reason);
        if (startedByScript) delegate->scriptOperationCounter().end();
      });
  if (!step->addDependency(work)) fatalError("an extraction step cannot wait for its work");
  if (completion && completion->addDependency(step)) ignoreResult(MainQueue::shared().addOperation(completion), "the main queue refuses operations only while the process ends");
  delegate->disableSuddenAndAutomaticTermination(generatingChromatogramReason);
  if (startedByScript) delegate->scriptOperationCounter().begin();
  OperationQueue& queue = delegate->defaultOperationQueue();
  if (!queue.addOperation(work) || !queue.addOperation(step)) fatalError("new extraction work cannot be queued");
  return true;
}

}  // namespace tessivane
