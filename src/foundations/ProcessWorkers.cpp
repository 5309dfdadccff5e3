// ProcessWorkers - work shared out among a program's workers.
#include "foundations/ProcessWorkers.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"

namespace tessivane {
namespace {

// The calling thread's share of the workers; 0: no share, all of them.
thread_local std::size_t workerShare = 0;

}  // namespace

std::size_t processWorkerCount(const ProcessServices& services) {
  const auto all = static_cast<std::size_t>(services.threadCount());
  return workerShare > 0 ? std::min(all, workerShare) : all;
}

ProcessWorkerShare::ProcessWorkerShare(std::size_t workers) : previous_(workerShare) {
  workerShare = std::max<std::size_t>(workers, 1);
}

ProcessWorkerShare::~ProcessWorkerShare() {
  workerShare = previous_;
}

void runOnProcessWorkers(const ProcessServices& services, const std::function<void()>& work, std::size_t workers) {
  std::vector<std::shared_ptr<Operation>> helpers;
  for (std::size_t i = 1; i < workers; ++i) {
    auto helper = std::make_shared<BlockOperation>(work);
    if (services.defaultQueue().addOperation(helper)) helpers.push_back(std::move(helper));
  }
  work();
  // A helper that has not run yet finds nothing left to claim; its wait ends with the queue.
  // Each was added to a queue other than the main one: a wait without a time limit cannot fail.
  for (const std::shared_ptr<Operation>& helper : helpers) mustSucceed(helper->waitUntilFinished());
}

}  // namespace tessivane
