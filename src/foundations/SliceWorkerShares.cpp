// SliceWorkerShares - a program's workers shared out among running slices.
#include "foundations/SliceWorkerShares.h"

#include <algorithm>

#include "foundations/ProcessWorkers.h"

namespace tessivane {

// Divides a worker count by an atomic count of running slices, so a share grows as sliceEnded
// lowers that count, which stops at 0.
void SliceWorkerShares::start(std::size_t processors, std::size_t slices) {
  processors_ = std::max<std::size_t>(processors, 1);
  running_ = slices;
}

void SliceWorkerShares::sliceEnded() {
  std::size_t running = running_.load();
  while (running > 0 && !running_.compare_exchange_weak(running, running - 1)) {
  }
}

std::size_t SliceWorkerShares::share(const ProcessServices& services) const {
  // Read once, so the zero test and the division use the same count: 8 processors over 3 slices
  // give 2.
  const std::size_t running = running_.load();
  return running == 0 ? processWorkerCount(services) : std::max<std::size_t>(processors_.load() / running, 1);
}

}  // namespace tessivane
