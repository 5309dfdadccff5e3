// CorrelationSliceTask - one slice of a correlation stage's items: an operation queued on the
// process's default queue, or, when there is no queue or it does not take the operation, the
// slice's results computed at once on the calling thread. The stages keep their slices in order
// and collect the results in that order once the queued ones have finished.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/ops/BlockResultOperation.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {

template <typename Results> struct CorrelationSliceTask {
  std::shared_ptr<BlockResultOperation<Results>> queued;
  Results doneHere;

  // Queues work, or runs it here.
  static CorrelationSliceTask start(std::function<std::optional<Results>()> work) {
    auto operation = std::make_shared<BlockResultOperation<Results>>(work);
    ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
    if (delegate != nullptr && delegate->defaultOperationQueue().addOperation(operation).has_value())
      return {std::move(operation), Results{}};
    return {nullptr, work().value_or(Results{})};
  }

  // The results; for a queued slice, once it has finished (none when it was cancelled before it ran).
  Results takeResults() {
    if (!queued) return std::move(doneHere);
    return queued->result().value_or(Results{});
  }
};

}  // namespace tessivane
