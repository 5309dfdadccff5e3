// ConcurrentWork - pieces of one drawing step on a few threads at once.
#include "tessivane/drawing/ConcurrentWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <latch>
#include <mutex>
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
  // On a thread of the pool itself, no other thread of it may be free to help: the pieces are
  // taken here alone.
  const bool onHelper = WorkerThreads::current() == &helperThreads();
  const std::size_t helpers = onHelper ? 0 : std::min(concurrentHelperCount(), count > 0 ? count - 1 : 0);
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto takePieces = [&] {
    try {
      for (std::size_t index = next.fetch_add(1); index < count; index = next.fetch_add(1)) piece(index);
    } catch (...) {
      next.store(count);
      const std::lock_guard lock(failureMutex);
      if (failure == nullptr) failure = std::current_exception();
    }
  };
  if (helpers == 0) {
    takePieces();
  } else {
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
  if (failure != nullptr) std::rethrow_exception(failure);
}

}  // namespace tessivane
