// Benchmark of the library window's Chromatograms entry over 10,000 runs: the main-thread slices of
// its first display (the read, then each main-queue slice that takes in what the fetch, run on
// another thread, found), and the increment
// of 1,000 inserted runs announced by one "dataLibraryChanged". Goal: no main-thread slice above
// about 8 ms, so that the window keeps answering while the list fills.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"
#include "tessivane/application/TableOfContentEntries.h"
#include "tessivane/application/TableOfContentObject.h"

namespace tessivane {
namespace {

constexpr std::size_t storedRuns = 10'000;
constexpr std::size_t insertedRuns = 1'000;

std::vector<ManagedObjectID> insertRuns(ManagedObjectContext& context, std::size_t count) {
  std::vector<ManagedObjectID> ids;
  for (std::size_t index = 0; index < count; ++index) {
    Expected<Chromatogram*> run = context.insertNewObject<Chromatogram>(Chromatogram::entityName);
    if (!run) bench::failBenchSetup(run.error().message());
    (*run)->setChromatogramName("Run " + std::to_string(index));
    ids.push_back((*run)->objectID());
  }
  if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().message());
  return ids;
}

double millisecondsOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

ManagedObjectContext& benchContext() {
  static ManagedObjectContext& context = [] -> ManagedObjectContext& {
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-bench-table-of-content");
    MainQueue::shared().bindToCurrentThread();
    insertRuns(delegate.managedObjectContext(), storedRuns);
    return delegate.managedObjectContext();
  }();
  return context;
}

void BM_FirstDisplayOfTenThousandRuns(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  ManagedObjectContext& context = benchContext();
  OperationQueue fetchQueue;
  double longestSlice = 0;
  std::size_t shown = 0;
  for (auto _ : state) {
    TableOfContentObject chromatograms(context, MainQueue::shared(), nullptr, &fetchQueue);
    chromatograms.setObjectsFetchRequests(tableOfContentFetchRequests("Chromatograms"));
    longestSlice = std::max(longestSlice, millisecondsOf([&] { chromatograms.displayedObjects(); }));
    // The fetch runs on the queue's thread; each main-queue slice is timed as it runs.
    while (chromatograms.displayedObjects().size() < storedRuns) {
      std::size_t ran = 0;
      longestSlice = std::max(longestSlice, millisecondsOf([&] { ran = MainQueue::shared().runPendingTasks(); }));
      if (ran == 0) std::this_thread::yield();
    }
    shown = chromatograms.displayedObjects().size();
  }
  state.counters["rows"] = static_cast<double>(shown);
  state.counters["longest_main_slice_ms"] = longestSlice;
}
BENCHMARK(BM_FirstDisplayOfTenThousandRuns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ThousandInsertedRunsInOneNotice(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  ManagedObjectContext& context = benchContext();
  TableOfContentObject chromatograms(context, MainQueue::shared(), nullptr);
  chromatograms.setObjectsFetchRequests(tableOfContentFetchRequests("Chromatograms"));
  double longestSlice = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Value::Array uris;
    for (const ManagedObjectID& id : insertRuns(context, insertedRuns)) uris.emplace_back(id.uriRepresentation());
    const Value userInfo(Value::Dictionary{{"insertedObjectIDs", Value(std::move(uris))}});
    state.ResumeTiming();
    longestSlice = std::max(longestSlice, millisecondsOf([&] { chromatograms.updateDisplayedObjects(userInfo); }));
  }
  state.counters["longest_main_slice_ms"] = longestSlice;
}
BENCHMARK(BM_ThousandInsertedRunsInOneNotice)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessivane
