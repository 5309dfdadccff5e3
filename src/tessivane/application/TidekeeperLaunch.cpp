// TidekeeperLaunch - the start of the deletion program beside the executable.
#include "tessivane/application/TidekeeperLaunch.h"

#include <string>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ipc/ChildProcessWatch.h"
#include "platform/ipc/ServiceLauncher.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "tessivane/application/LogCategory.h"

namespace tessivane {

// Starts the deletion program as a child process, either at once or as an operation that follows
// other work on a queue. queueAfter makes the operation, attaches the dependency and only then
// queues it; when its turn comes, the operation calls launch. Failures are logged where they
// occur.
std::shared_ptr<Operation> TidekeeperLaunch::makeOperation(std::filesystem::path directory) {
  return std::make_shared<BlockOperation>([directory = std::move(directory)] {
    ignoreResult(launch(directory), "a failed start is logged; the marks wait for the next start");
  });
}

std::shared_ptr<Operation> TidekeeperLaunch::queueAfter(const std::shared_ptr<Operation>& after, OperationQueue& queue,
                                                        std::filesystem::path directory) {
  std::shared_ptr<Operation> launchOperation = makeOperation(std::move(directory));
  if (after) {
    // The dependency has to stand before the operation is queued, or the program could start
    // before the work it relies on is done. If it cannot be set, the operation is not queued and
    // the caller gets null.
    if (Expected<void> chained = launchOperation->addDependency(after); !chained) {
      logError(applicationLogCategory,
               "Error when launching the delete operation. Reason: " + chained.error().message());
      return nullptr;
    }
  }
  if (Expected<void> added = queue.addOperation(launchOperation); !added) {
    logError(applicationLogCategory, "Error when launching the delete operation. Reason: " + added.error().message());
    return nullptr;
  }
  return launchOperation;
}

Expected<std::shared_ptr<ChildProcessWatch>> TidekeeperLaunch::launch(const std::filesystem::path& directory) {
  Expected<pid_t> child =
      ServiceLauncher::launchWithoutConnection(ServiceLaunch{std::string(executableName), directory});
  if (!child) {
    logError(applicationLogCategory, "Error when launching the delete operation. Reason: " + child.error().message());
    return unexpected(child.error());
  }
  logInfo(applicationLogCategory, "Launched the deletion program (process " + std::to_string(*child) + ")");
  // An ended child remains a zombie until its parent collects its exit status, hence the watch.
  return ChildProcessWatch::start(*child, {});
}

}  // namespace tessivane
