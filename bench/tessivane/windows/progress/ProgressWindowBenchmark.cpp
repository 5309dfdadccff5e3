// Benchmark of the progress window under a flood: 100,000 updates from 8 threads while the main
// thread runs the main queue in slices of about 8 ms, as the application's event loop does. Reports
// the main thread's time per update and its longest slice (goal: no slice much beyond 8 ms, so that
// input never waits longer than that).
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

#include "platform/ops/MainQueue.h"
#include "tessivane/windows/progress/ProgressWindowManager.h"
#include "tessivane/windows/progress/rules/ProgressWindowState.h"

namespace tessivane {
namespace {

constexpr int progressBenchThreads = 8;
constexpr int progressBenchUpdates = 100'000;
constexpr std::chrono::milliseconds progressBenchSlice{8};

void ensureProgressBenchApplication() {
  static std::unique_ptr<QApplication> application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_progress_window";
    static char* argv[] = {name, nullptr};
    MainQueue::shared().bindToCurrentThread();
    return std::make_unique<QApplication>(argc, argv);
  }();
}

void BM_UpdatesFromEightThreads(benchmark::State& state) {
  ensureProgressBenchApplication();
  MainQueue& queue = MainQueue::shared();
  double mainSeconds = 0;
  double longestSlice = 0;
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
      bool more = queue.runPendingTasksWithin(progressBenchSlice);
      double slice = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
}
BENCHMARK(BM_UpdatesFromEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
