// PrecursorTableFilterBenchmark - the slow filters of the precursor table on a run of 57,600
// fragment spectra (the bench parallel-fragmentation run: 60 min, 32 windows, 2 s cycles): the
// intensity beyond the precursor and the marker fragment filter of ten ions. The spectra are copied
// on the main queue in slices, evaluated on the default queue, and the passing rows swapped in on
// the main queue, with the spinner showing.
//
// BM_PrecursorTableFilter/<kind>: 0 the intensity filter, 1 the marker fragment filter. Goal: 2 s
// from setting the filter to the rows swapped in, no main-queue turn longer than 8 ms. Reports the
// rows kept and the longest main-queue turn, in wall time and in the main thread's processor time.
// The first iteration reads the points files; later ones find the points the spectra keep. The ten
// marker ions are of two precursors that no one spectrum holds together, so that every spectrum is
// summed in all ten windows (none is kept).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/markers/MarkerFragment.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/markers/Precursor_DisplayManager.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using bench::failBenchSetup;
using namespace std::chrono_literals;

constexpr std::size_t markerIons = 10;

// The main thread's processor time: a loaded machine stretches a turn's wall time, not this.
std::chrono::nanoseconds mainThreadProcessorTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct BenchRun {
  Chromatogram* run = nullptr;
  MarkerFragmentGroup* markers = nullptr;
};

BenchRun& benchRun() {
  static bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-precursor-table-bench");
  static BenchRun made = [] {
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);
    const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::bench();
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(context, *delegate.dataLibrary(), spec);
    if (!built) failBenchSetup(built.error().message());
    Expected<MarkerFragmentGroup*> group = context.insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    if (!group) failBenchSetup("cannot make the marker fragment group");
    // Ten fragments of two precursors, so that some spectra hold them all.
    for (std::size_t i = 0; i < markerIons; ++i) {
      const double mz = spec.precursors[i / 6].fragments[i % 6].mz;
      (*group)->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context, Uuid::random(), (*group)->objectID()));
    }
    if (!context.save()) failBenchSetup("cannot save the marker fragment group");
    return BenchRun{built->run, *group};
  }();
  return made;
}

void BM_PrecursorTableFilter(benchmark::State& state) {
  bench::startOffscreenApplication("bench_precursor_table_filter");
  BenchRun& shown = benchRun();
  auto manager = makeManager<Precursor_DisplayManager>(paneEnvironment, shown.run);
  manager->view()->resize(1000, 600);
  std::chrono::nanoseconds longestMainTurn{0};
  std::chrono::nanoseconds longestMainTurnProcessorTime{0};
  std::size_t kept = 0;
  bool on = false;
  for (auto _ : state) {
    // Each iteration sets another filter than the one before, so that it is evaluated anew.
    on = !on;
    if (state.range(0) == 0) {
      manager->setFragmentSpectrumFilter(PrecursorTableRules::intensityFilter(on ? 5000.0 : 5001.0, 1));
    } else {
      manager->setFragmentSpectrumFilter({});
      if (!manager->setMarkerFragmentFilter(*shown.markers)) failBenchSetup("the marker fragment filter was refused");
    }
    auto last = std::chrono::steady_clock::now();
    auto lastProcessorTime = mainThreadProcessorTime();
    const bool finished = MainQueue::shared().runUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          longestMainTurn = std::max(longestMainTurn, std::chrono::duration_cast<std::chrono::nanoseconds>(now - last));
          const auto processorTime = mainThreadProcessorTime();
          last = now;
          longestMainTurnProcessorTime = std::max(longestMainTurnProcessorTime, processorTime - lastProcessorTime);
          lastProcessorTime = processorTime;
          return !manager->isFiltering();
        },
        600s, 1ms);
    if (!finished) failBenchSetup("the filter did not finish");
    kept = manager->precursorTableController().count();
  }
  state.counters["spectra"] = static_cast<double>(manager->precursorTableController().content().size());
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["longestMainTurn_ms"] = std::chrono::duration<double, std::milli>(longestMainTurn).count();
  state.counters["longestMainTurnCpu_ms"] =
      std::chrono::duration<double, std::milli>(longestMainTurnProcessorTime).count();
}
BENCHMARK(BM_PrecursorTableFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tessivane
