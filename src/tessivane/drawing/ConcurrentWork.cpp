// ConcurrentWork - pieces of one drawing step on a few threads at once.
#include "tessivane/drawing/ConcurrentWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "platform/ops/WorkerThreads.h"

namespace tessivane {
namespace {

WorkerThreads& helperThreads() {
  // Made once and kept for the process: its threads end when idle for a while.
  static WorkerThreads* const workers =
      new WorkerThreads(std::max<std::size_t>(concurrentHelperCount(), 1), std::chrono::seconds(10));
  return *workers;
}

}  // namespace

std::size_t concurrentHelperCount() {
  static const std::size_t count = std::min<std::size_t>(3, std::max(1u, std::thread::hardware_concurrency()) - 1);
  return count;
}

void runConcurrently(std::size_t count, const std::function<void(std::size_t)>& piece) {
  const std::size_t helpers = std::min(concurrentHelperCount(), count > 0 ? count - 1 : 0);
  std::atomic<std::size_t> next{0};
  const auto takePieces = [&] {
    for (std::size_t index = next.fetch_add(1); index < count; index = next.fetch_add(1)) piece(index);
  };
  if (helpers == 0) {
    takePieces();
    return;
  }
  std::latch done(static_cast<std::ptrdiff_t>(helpers));
  const auto help = [&] {
    takePieces();
    done.count_down();
  };
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      helperThreads().submit(help);
    } catch (...) {
      // No thread to help: the pieces are taken here all the same.
      done.count_down();
    }
  }
  takePieces();
  done.wait();
}

}  // namespace tessivane
