// DeletePassSequence - up to five passes of the deletion program.
#include "tidekeeper/DeletePassSequence.h"

#include "platform/ops/OperationQueue.h"
#include "tidekeeper/DeletionPass.h"
#include "tidekeeper/TidekeeperLog.h"

namespace tessivane {

// Repeats fresh deletion passes while they still find something to delete, and gathers their
// errors and count. Passes that delete 4, 1 and 0 objects end the run with a count of 3.
DeletePassSequence::Outcome DeletePassSequence::run(OperationQueue& queue, const MakePass& makePass) {
  Outcome outcome;
  for (bool again = true; again;) {
    TidekeeperLog::write(TidekeeperLog::startingPass);
    std::shared_ptr<DeletionPass> pass = makePass();
    Expected<void> waited = queue.addOperation(pass);
    if (waited) waited = pass->waitUntilFinished();
    ++outcome.passes;
    if (!waited) outcome.errors.push_back(waited.error());
    for (Error& error : pass->errors()) outcome.errors.push_back(std::move(error));
    TidekeeperLog::write(TidekeeperLog::endingPass);
    // A pass that could not be queued or waited for ends the run, and its deletion count is not
    // read; errors the pass itself recorded do not.
    again = waited && pass->numberOfDeletedObjects() > 0 && outcome.passes < maximumNumberOfPasses;
  }
  return outcome;
}

}  // namespace tessivane
