// CorrelationSliceTask - one slice of a correlation stage's items: an operation queued on the
// operation's queue, or, when the queue does not take the operation, the slice's results computed
// at once on the calling thread. The stages keep their slices in order
// and collect the results in that order once the queued ones have finished.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ops/BlockResultOperation.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {

template <typename Results> struct CorrelationSliceTask {
  std::shared_ptr<BlockResultOperation<Results>> queued;
  Results doneHere;

  // Queues work on queue, or runs it here.
  static CorrelationSliceTask start(OperationQueue& queue, std::function<std::optional<Results>()> work) {
    auto operation = std::make_shared<BlockResultOperation<Results>>(work);
    if (queue.addOperation(operation).has_value()) return {std::move(operation), Results{}};
    return {nullptr, work().value_or(Results{})};
  }

  // The results; for a queued slice, once it has finished (none when it was cancelled before it ran).
  Results takeResults() {
    if (!queued) return std::move(doneHere);
    return queued->result().value_or(Results{});
  }
};

}  // namespace tessivane
