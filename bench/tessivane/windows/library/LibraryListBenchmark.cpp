// Benchmark of the library window's list of runs over 10,000 runs: the main-thread slices of its
// first display (the entry's fetch on another thread, the rows joining slice by slice and sorted in
// once they are all in), and the 1,000 runs of one "dataLibraryChanged" joining the shown list.
// Goal: no main-thread slice above about 8 ms, so that the window keeps answering while it fills.
// Each slice is timed twice: by the clock (longest_main_slice_ms) and by the main thread's own
// processor time (longest_main_slice_cpu_ms), which waiting for a processor on a loaded machine
// does not lengthen.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>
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
#include "support/OffscreenApplication.h"
#include "tessivane/application/TableOfContentEntries.h"
#include "tessivane/application/TableOfContentObject.h"
#include "tessivane/windows/library/LibraryListViewController.h"

namespace tessivane {
namespace {

constexpr std::size_t storedRuns = 10'000;
constexpr std::size_t insertedRuns = 1'000;

std::vector<ManagedObjectID> insertRuns(ManagedObjectContext& context, std::size_t count, std::size_t first) {
  std::vector<ManagedObjectID> ids;
  for (std::size_t index = first; index < first + count; ++index) {
    Expected<Chromatogram*> run = context.insertNewObject<Chromatogram>(Chromatogram::entityName);
    if (!run) bench::failBenchSetup(run.error().message());
    // Names out of order, so that sorting has work to do.
    (*run)->setChromatogramName("Run " + std::to_string((index * 7919) % (storedRuns * 10)));
    ids.push_back((*run)->objectID());
  }
  if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().message());
  return ids;
}

// The longest slice seen, by the clock and by the main thread's processor time.
struct Slices {
  double longest = 0.0;
  double longestProcessor = 0.0;

  void time(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    const double startProcessor = bench::threadProcessorSeconds();
    work();
    longestProcessor = std::max(longestProcessor, 1000.0 * (bench::threadProcessorSeconds() - startProcessor));
    longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  void report(benchmark::State& state) const {
    state.counters["longest_main_slice_ms"] = longest;
    state.counters["longest_main_slice_cpu_ms"] = longestProcessor;
  }
};

ManagedObjectContext& benchContext() {
  static ManagedObjectContext& context = [] -> ManagedObjectContext& {
    bench::startOffscreenApplication("bench_library_list");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-bench-library-list");
    MainQueue::shared().bindToCurrentThread();
    insertRuns(delegate.managedObjectContext(), storedRuns, 0);
    // The process's first list loads the style, the fonts and the delegates once, for whatever
    // window comes first: an empty list is built before the lists that are measured.
    TableOfContentObject nothing(delegate.managedObjectContext(), MainQueue::shared(), nullptr);
    LibraryListViewController warmUp(nothing, "LibraryChromatogramsListView", {});
    warmUp.presentedView()->resize(900, 600);
    return delegate.managedObjectContext();
  }();
  return context;
}

// Runs the main queue's tasks and the events posted to the list (its sorting), each timed.
void timeSlicesUntil(Slices& slices, const std::function<bool()>& done) {
  while (!done()) {
    std::size_t ran = 0;
    slices.time([&] { ran = MainQueue::shared().runPendingTasks(); });
    slices.time([] { QCoreApplication::processEvents(); });
    if (ran == 0) std::this_thread::yield();
  }
}

void BM_FirstDisplayOfTenThousandRuns(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  ManagedObjectContext& context = benchContext();
  OperationQueue fetchQueue;
  Slices slices;
  std::size_t shown = 0;
  for (auto _ : state) {
    TableOfContentObject chromatograms(context, MainQueue::shared(), nullptr, &fetchQueue);
    chromatograms.setObjectsFetchRequests(tableOfContentFetchRequests("Chromatograms"));
    LibraryListViewController list(chromatograms, "LibraryChromatogramsListView", {});
    slices.time([&] { list.presentedView()->resize(900, 600); });
    timeSlicesUntil(slices, [&] { return list.libraryListTableController().count() >= storedRuns; });
    slices.time([] { QCoreApplication::processEvents(); });  // the sorting
    shown = list.libraryListTableController().count();
  }
  state.counters["rows"] = static_cast<double>(shown);
  slices.report(state);
}
BENCHMARK(BM_FirstDisplayOfTenThousandRuns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ThousandInsertedRunsJoinTheShownList(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  ManagedObjectContext& context = benchContext();
  TableOfContentObject chromatograms(context, MainQueue::shared(), nullptr);
  chromatograms.setObjectsFetchRequests(tableOfContentFetchRequests("Chromatograms"));
  LibraryListViewController list(chromatograms, "LibraryChromatogramsListView", {});
  list.presentedView()->resize(900, 600);
  Slices filling;
  timeSlicesUntil(filling, [&] { return list.libraryListTableController().count() >= storedRuns; });
  Slices slices;
  std::size_t nextRun = storedRuns;
  for (auto _ : state) {
    state.PauseTiming();
    Value::Array uris;
    for (const ManagedObjectID& id : insertRuns(context, insertedRuns, nextRun)) uris.emplace_back(id.uriRepresentation());
    nextRun += insertedRuns;
    const Value userInfo(Value::Dictionary{{"insertedObjectIDs", Value(std::move(uris))}});
    state.ResumeTiming();
    slices.time([&] { chromatograms.updateDisplayedObjects(userInfo); });
    slices.time([] { QCoreApplication::processEvents(); });  // the sorting
  }
  state.counters["rows"] = static_cast<double>(list.libraryListTableController().count());
  slices.report(state);
}
BENCHMARK(BM_ThousandInsertedRunsJoinTheShownList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessivane
