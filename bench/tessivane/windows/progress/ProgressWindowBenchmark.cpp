// Benchmark of the progress window under a flood: 100,000 updates from 8 threads while the main
// thread runs the main queue in slices of about 8 ms, as the application's event loop does. Reports
// the main thread's time per update and its longest slice, in wall time and in the main thread's
// processor time (goal: no slice much beyond 8 ms, so that input never waits longer than that).
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <time.h>

#include <benchmark/benchmark.h>


#include "platform/ops/MainQueue.h"
#include "support/OffscreenApplication.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"
#include "tessivane/windows/progress/rules/ProgressWindowState.h"

namespace tessivane {
namespace {

constexpr int progressBenchThreads = 8;
constexpr int progressBenchUpdates = 100'000;
constexpr std::chrono::milliseconds progressBenchSlice{8};

// The calling thread's processor time, which a loaded machine's preemptions do not inflate.
double progressBenchThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void ensureProgressBenchApplication() {
  [[maybe_unused]] static const bool warmedUp = [] {
    bench::startOffscreenApplication("bench_progress_window");
    MainQueue::shared().bindToCurrentThread();
    // The first window loads the fonts and the style; that is no part of an update's cost.
    auto warmUp = ProgressWindowManager::make();
    warmUp->setMessageText("Warming up");
    warmUp->showWindow();
    warmUp.reset();
    MainQueue::shared().runPendingTasks();
    return true;
  }();
}

void BM_UpdatesFromEightThreads(benchmark::State& state) {
  ensureProgressBenchApplication();
  MainQueue& queue = MainQueue::shared();
  double mainSeconds = 0;
  double longestSlice = 0;
  double longestSliceProcessorTime = 0;
  for (auto _ : state) {
    auto manager = ProgressWindowManager::make();
    manager->setMessageText("Importing Mass Data");
    manager->setMaximumIndicatorValue(progressBenchUpdates);
    manager->showWindow();
    std::vector<std::thread> workers;
    for (int thread = 0; thread < progressBenchThreads; ++thread)
      workers.emplace_back([&manager] {
        for (int step = 0; step < progressBenchUpdates / progressBenchThreads; ++step) {
          manager->incrementProgressbarBy(1);
          if (step % 64 == 0) manager->setInfoText("step " + std::to_string(step));
        }
      });
    while (manager->shownState().completedUnitCount < progressBenchUpdates) {
      auto start = std::chrono::steady_clock::now();
      double processorStart = progressBenchThreadSeconds();
      bool more = queue.runPendingTasksWithin(progressBenchSlice);
      double slice = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      longestSliceProcessorTime = std::max(longestSliceProcessorTime, progressBenchThreadSeconds() - processorStart);
      mainSeconds += slice;
      longestSlice = std::max(longestSlice, slice);
      if (!more) std::this_thread::yield();
    }
    for (std::thread& worker : workers) worker.join();
    manager.reset();
    queue.runPendingTasks();
  }
  state.counters["main_ns_per_update"] =
      benchmark::Counter(mainSeconds * 1e9 / (double(progressBenchUpdates) * double(state.iterations())));
  state.counters["longest_slice_ms"] = benchmark::Counter(longestSlice * 1e3);
  state.counters["longest_slice_cpu_ms"] = benchmark::Counter(longestSliceProcessorTime * 1e3);
}
BENCHMARK(BM_UpdatesFromEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
