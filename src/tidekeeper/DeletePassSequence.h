// DeletePassSequence - the passes of one run of the deletion program: a pass runs again only after
// a pass that deleted something, and at most maximumNumberOfPasses run in all. Errors do not stop
// the passes; those of all passes are gathered in pass order.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class DeletionPass;
class OperationQueue;

struct DeletePassSequence {
  static constexpr int maximumNumberOfPasses = 5;

  struct Outcome {
    int passes = 0;
    std::vector<Error> errors;
  };

  using MakePass = std::function<std::shared_ptr<DeletionPass>()>;

  // Runs the passes that makePass makes one after another on queue, waiting for each, and logs
  // "Starting delete operation" and "Ending delete operation" around each. Runs on a worker of queue
  // (whose concurrency must not be limited to one) or on any thread but the queue's.
  static Outcome run(OperationQueue& queue, const MakePass& makePass);
};

}  // namespace tessivane
