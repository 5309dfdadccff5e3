// ProcessWorkers - work shared out among the process's workers.
#include "foundations/ProcessWorkers.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {
namespace {

// The calling thread's share of the workers; 0: no share, all of them.
thread_local std::size_t workerShare = 0;

}  // namespace

std::size_t processWorkerCount() {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  const auto all =
      static_cast<std::size_t>(std::max<std::int64_t>(delegate != nullptr ? delegate->maximumNumberOfThreads() : 1, 1));
  return workerShare > 0 ? std::min(all, workerShare) : all;
}

ProcessWorkerShare::ProcessWorkerShare(std::size_t workers) : previous_(workerShare) {
  workerShare = std::max<std::size_t>(workers, 1);
}

ProcessWorkerShare::~ProcessWorkerShare() {
  workerShare = previous_;
}

void runOnProcessWorkers(const std::function<void()>& work, std::size_t workers) {
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  std::vector<std::shared_ptr<Operation>> helpers;
  for (std::size_t i = 1; delegate != nullptr && i < workers; ++i) {
    auto helper = std::make_shared<BlockOperation>(work);
    if (delegate->defaultOperationQueue().addOperation(helper)) helpers.push_back(std::move(helper));
  }
  work();
  // A helper that has not run yet finds nothing left to claim; its wait ends with the queue.
  // Each was added to a queue other than the main one: a wait without a time limit cannot fail.
  for (const std::shared_ptr<Operation>& helper : helpers) mustSucceed(helper->waitUntilFinished());
}

}  // namespace tessivane
