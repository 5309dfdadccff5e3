// Benchmark of a spectrum pane on the large imported run (TESSIVANE_BENCH_MZML, the 60-minute run of
// bench/rawforge/xml-import-bench.sh, imported once by another process): a spectrum summed over
// 1,000 MS1 spectra, from the request until the pane shows it and has lifted its tint (the goal:
// within 150 ms), with the longest stretch the main thread was busy meanwhile, the time until the
// sum reached the main queue ("sum ms") and the longest time the pane took to show it ("display
// max ms": writing the points file, drawing, labels), and the processor time of all threads per sum.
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
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/extraction/ChromatogramAsyncExtraction.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using BenchClock = std::chrono::steady_clock;
constexpr std::size_t summedSpectra = 1000;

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
    bench::startOffscreenApplication("bench_spectrum_sum_run");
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
    if (spectrumIndex(*run)->size() < 2 * summedSpectra) bench::failBenchSetup("the imported run has too few MS1 spectra");
    return SumBench{&delegate, run};
  }();
  return bench;
}

void BM_SummedSpectrumShown(benchmark::State& state) {
  SumBench& bench = sumBench();
  const double load = bench::machineLoad();
  Spectrum* first = firstSpectrum(*bench.run);
  auto manager = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                      std::string(Spectrum_DisplayManager::spectrumViewNib), first);
  manager->setDeviceWidth(1920);
  auto* pane = dynamic_cast<Spectrum_Display*>(manager->view());
  pane->resize(1920, 540);
  pane->show();
  const std::vector<double>& times = spectrumIndex(*bench.run)->timeIndex;
  double longestBusy = 0.0;
  double longestDisplay = 0.0;
  double sumMilliseconds = 0.0;
  auto requested = BenchClock::now();
  pane->sums().setSpectrumSummer([&](Chromatogram& run, double t1, double t2, SpectrumDisplayBlock display,
                              std::shared_ptr<Operation> completion) {
    SpectrumDisplayBlock timed = [&, display](const std::string& name, const std::vector<double>& mzValues,
                                              const std::vector<double>& intensities) {
      const auto start = BenchClock::now();
      sumMilliseconds += std::chrono::duration<double, std::milli>(start - requested).count();
      display(name, mzValues, intensities);
      longestDisplay = std::max(longestDisplay, std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
    };
    return spectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation(run, t1, t2, std::move(timed), std::move(completion));
  });
  std::size_t step = 0;
  const double processorBefore = bench::processorSeconds();
  for (auto _ : state) {
    // 1,000 MS1 spectra, moved along the run so that no cached file serves them all.
    const std::size_t start = (step++ % 3) * (times.size() - summedSpectra) / 3;
    auto checked = BenchClock::now();
    requested = checked;
    const auto shown = [&] {
      const auto now = BenchClock::now();
      longestBusy = std::max(longestBusy, std::chrono::duration<double, std::milli>(now - checked).count());
      checked = now;
      return !pane->sums().isSumming();
    };
    pane->displaySpectrumFromTimeToTime(times[start], times[start + summedSpectra - 1], std::nullopt);
    if (!MainQueue::shared().runUntil(shown, std::chrono::minutes(5), std::chrono::milliseconds(1)))
      bench::failBenchSetup("the summed spectrum did not arrive");
  }
  state.counters["points"] = static_cast<double>(manager->spectrum()->dataArray().size());
  state.counters["main busy max ms"] = longestBusy;
  state.counters["sum ms"] = sumMilliseconds / static_cast<double>(std::max<std::size_t>(step, 1));
  state.counters["display max ms"] = longestDisplay;
  state.counters["load"] = load;
  // All threads' processor time per sum shown: what it costs whatever the load.
  state.counters["processor ms"] =
      1000.0 * (bench::processorSeconds() - processorBefore) / static_cast<double>(std::max<std::size_t>(step, 1));
}
BENCHMARK(BM_SummedSpectrumShown)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace
}  // namespace tessivane
