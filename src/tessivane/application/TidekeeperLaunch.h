// TidekeeperLaunch - starts the deletion program "tidekeeper", which lies beside the running
// executable, with no arguments: it opens the store by itself, deletes what is marked for deletion
// and tells the running application through its info files (RemoteDeletionMerge).
//
// The work the program must find saved (the marks of a delete) runs first by dependency: the
// operation is made here, the caller makes it depend on that work and queues it on the default
// queue. Nothing ever waits on the main thread for it. A failed start is one log line; the marked
// objects stay marked for a later start.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class ChildProcessWatch;
class Operation;
class OperationQueue;

class TidekeeperLaunch {
public:
  static constexpr std::string_view executableName = "tidekeeper";

  // The launch as an operation that is not queued yet. directory: where the program lies (empty:
  // the running executable's folder).
  static std::shared_ptr<Operation> makeOperation(std::filesystem::path directory = {});

  // The launch queued on queue to follow after (none: nothing to wait for); answers it.
  static std::shared_ptr<Operation> queueAfter(const std::shared_ptr<Operation>& after, OperationQueue& queue,
                                               std::filesystem::path directory = {});

  // Starts the program now; the watch reaps it. A failure is logged as "Error when launching the
  // delete operation. Reason: ..." and answered.
  [[nodiscard]] static Expected<std::shared_ptr<ChildProcessWatch>> launch(const std::filesystem::path& directory = {});
};

}  // namespace tessivane
