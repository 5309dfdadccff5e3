// SliceWorkerShares - a program's workers shared out among the parallel slices of an operation
// that are still running: each slice reads its many small windows on its share of the workers
// (under a ProcessWorkerShare) instead of queueing helpers behind the other slices, and the share
// grows as slices end.
#pragma once

#include <atomic>
#include <cstddef>

namespace tessivane {

class ProcessServices;

class SliceWorkerShares {
public:
  // slices slices start sharing processors workers.
  void start(std::size_t processors, std::size_t slices);
  void sliceEnded();
  // The workers of one running slice (processors over the running slices, at least 1); every
  // worker of services (processWorkerCount) while none runs.
  std::size_t share(const ProcessServices& services) const;

private:
  std::atomic<std::size_t> processors_{1};
  std::atomic<std::size_t> running_{0};
};

}  // namespace tessivane
