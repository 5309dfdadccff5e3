// Benchmark of a fragment spectrum pane on the large imported run (TESSIVANE_BENCH_MZML, the
// 60-minute run of bench/rawforge/xml-import-bench.sh, imported once by another process): a fragment
// spectrum summed over 100 fragment spectra, from the request until the pane shows it and has lifted
// its tint (the goal: within 150 ms), with the longest stretch the main thread was busy meanwhile,
// and the processor time of all threads per sum. The pane sums only runs with parallel
// fragmentation: the run is marked so in this process (never saved).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "foundations/FoundationsArchiveTypes.h"
#include "operations/RunOperations.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using BenchClock = std::chrono::steady_clock;
constexpr std::size_t summedSpectra = 100;

struct SumBench {
  bench::BenchProcessDelegate* delegate = nullptr;
  Chromatogram* run = nullptr;
};

// Imports the run before any thread starts, then the application and the process delegate.
SumBench& sumBench() {
  static SumBench bench = [] {
    const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
    if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
    bench::startOffscreenApplication("bench_fragment_spectrum_sum_run");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegateIn(store.folder);
    registerRunOperations(delegate.services());
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);
    const std::optional<ManagedObjectID> runID =
        delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(store.runURI);
    auto* run = runID ? dynamic_cast<Chromatogram*>(context.existingObjectWithID(*runID).value_or(nullptr)) : nullptr;
    if (run == nullptr) bench::failBenchSetup("the imported run is gone");
    if (fragmentSpectrumIndex(*run)->size() < 2 * summedSpectra)
      bench::failBenchSetup("the imported run has too few fragment spectra");
    run->setParallelFragmentation(true);
    return SumBench{&delegate, run};
  }();
  return bench;
}

void BM_SummedFragmentSpectrumShown(benchmark::State& state) {
  SumBench& bench = sumBench();
  const double load = bench::machineLoad();
  FragmentSpectrum* first = firstFragmentSpectrum(*bench.run);
  auto manager = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                      std::string(Spectrum_DisplayManager::fragSpectrumViewNib), first);
  manager->setDeviceWidth(1920);
  auto* pane = dynamic_cast<FragSpectrum_Display*>(manager->view());
  if (pane == nullptr) bench::failBenchSetup("no fragment spectrum pane was made");
  pane->resize(1920, 540);
  pane->show();
  const std::vector<double>& times = fragmentSpectrumIndex(*bench.run)->timeIndex;
  double longestBusy = 0.0;
  std::size_t step = 0;
  const double processorBefore = bench::processorSeconds();
  for (auto _ : state) {
    // 100 fragment spectra, moved along the run so that no cached file serves them all.
    const std::size_t start = (step++ % 3) * (times.size() - summedSpectra) / 3;
    auto checked = BenchClock::now();
    const auto shown = [&] {
      const auto now = BenchClock::now();
      longestBusy = std::max(longestBusy, std::chrono::duration<double, std::milli>(now - checked).count());
      checked = now;
      return !pane->sums().isSumming();
    };
    pane->displaySpectrumFromTimeToTime(times[start], times[start + summedSpectra - 1], std::nullopt);
    if (!MainQueue::shared().runUntil(shown, std::chrono::minutes(5), std::chrono::milliseconds(1)))
      bench::failBenchSetup("the summed fragment spectrum did not arrive");
  }
  state.counters["points"] = static_cast<double>(manager->spectrum()->dataArray().size());
  state.counters["main busy max ms"] = longestBusy;
  state.counters["load"] = load;
  state.counters["processor ms"] =
      1000.0 * (bench::processorSeconds() - processorBefore) / static_cast<double>(std::max<std::size_t>(step, 1));
}
BENCHMARK(BM_SummedFragmentSpectrumShown)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace
}  // namespace tessivane
