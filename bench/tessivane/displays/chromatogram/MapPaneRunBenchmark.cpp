// Benchmarks of a map pane on the large imported run (TESSIVANE_BENCH_MZML, the 60-minute run of
// bench/rawforge/xml-import-bench.sh, imported once by another process): a new manager painting the
// whole run from the stored first map (main-thread time), a new 1920 x 540 map of a zoomed region
// until it is shown ("shown max ms": the slowest), with the longest stretch the main thread was
// busy meanwhile in wall and in its own processor time ("request max ms": the request itself), the
// main context's save with the pane's map data (the slowest), and one re-colouring of the pane's
// image with the run's own map as second source.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "foundations/FoundationsArchiveTypes.h"
#include "operations/RunOperations.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/RunOperationRegistry.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/framework/DisplayPane.h"  // completes the pane type the manager header needs

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using BenchClock = std::chrono::steady_clock;

struct PaneBench {
  bench::BenchProcessDelegate* delegate = nullptr;
  Chromatogram* run = nullptr;
};

// The run's first map as the import service makes it: 1920 x 540 cells over the first spectrum's
// m/z range and the run's time.
void makeFirstMap(bench::BenchProcessDelegate& delegate, Chromatogram& run) {
  Spectrum* first = firstSpectrum(run);
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  if (first == nullptr || index->empty()) bench::failBenchSetup("the imported run has no spectra");
  const double start = first->startX().value_or(0.0);
  const double end = first->endX().value_or(start + 1.0);
  const double duration = std::max(run.timeSpan().length, index->timeIndex.back());
  const MapRect range{start, 0.0, end - start, duration};
  Expected<std::shared_ptr<MapDataFilling>> fill = delegate.services().registry<RunOperationRegistry>().mapDataFill(
      MapDataFillJob{.chromatogramID = run.objectID(),
                     .mapDatas = {MapDataPiece{.xyRange = range, .mapSize = defaultFirstMapSize, .mapData = std::nullopt}},
                     .dataRangeOfInterest = range,
                     .mapSizeOfInterest = defaultFirstMapSize,
                     .importManager = nullptr});
  if (!fill || !delegate.services().defaultQueue().addOperation(*fill))
    bench::failBenchSetup("the first map could not be started");
  if (!MainQueue::shared().runUntil([&] { return (*fill)->isFinished(); }, std::chrono::hours(1)) ||
      !(*fill)->filledMapData())
    bench::failBenchSetup("the first map was not made");
  run.setMapData((*fill)->filledStoredMapData());
  if (!delegate.managedObjectContext().save()) bench::failBenchSetup("the first map was not saved");
}

// Imports the run before any thread starts, then the application and the process delegate.
PaneBench& paneBench() {
  static PaneBench bench = [] {
    const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
    if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
    bench::startOffscreenApplication("bench_map_pane_run");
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
    // The import makes the first map; a store kept from before it did has none, made here.
    if (!run->mapData()) makeFirstMap(delegate, *run);
    if (!run->mapData()) bench::failBenchSetup("the imported run has no first map");
    return PaneBench{&delegate, run};
  }();
  return bench;
}

std::shared_ptr<MapView_DisplayManager> newPane(Chromatogram& run) {
  auto manager =
      makeManager<MapView_DisplayManager>(paneEnvironment, std::string(MapView_DisplayManager::mapViewNib), &run);
  manager->setScreenPixelsSource([] { return MapView_DisplayManager::ScreenPixels{1920, 1080}; });
  manager->mapView()->resize(1920, 540);
  return manager;
}

void BM_WholeRunFromFirstMap(benchmark::State& state) {
  PaneBench& bench = paneBench();
  const double load = bench::machineLoad();
  std::int64_t extractions = 0;
  for (auto _ : state) {
    auto manager = newPane(*bench.run);
    manager->drawMap();
    if (manager->mapImage().isNull()) bench::failBenchSetup("the whole run was not painted");
    if (manager->currentDataExtractionOperation()) ++extractions;
    state.PauseTiming();
    manager->deleteWithUndo(nullptr);
    manager.reset();
    state.ResumeTiming();
  }
  state.counters["extractions"] = static_cast<double>(extractions);
  state.counters["load"] = load;
}
BENCHMARK(BM_WholeRunFromFirstMap)->Unit(benchmark::kMillisecond)->Iterations(10);

// The main thread's stretches between two looks at the pane: the longest in wall time and the
// longest in the thread's own processor time (the rest of a wall stretch is waiting for a processor
// on a loaded machine).
class MainThreadStretches {
public:
  // Starts a stretch without ending one (what passed since the last mark is not counted).
  void start() {
    wallMark_ = BenchClock::now();
    cpuMark_ = bench::threadProcessorSeconds();
  }
  // Ends the stretch since the last mark; answers its wall time in milliseconds.
  double mark() {
    const auto now = BenchClock::now();
    const double cpu = bench::threadProcessorSeconds();
    const double wallMs = std::chrono::duration<double, std::milli>(now - wallMark_).count();
    longestWallMs_ = std::max(longestWallMs_, wallMs);
    longestCpuMs_ = std::max(longestCpuMs_, (cpu - cpuMark_) * 1e3);
    wallMark_ = now;
    cpuMark_ = cpu;
    return wallMs;
  }
  double longestWallMs() const { return longestWallMs_; }
  double longestCpuMs() const { return longestCpuMs_; }

private:
  BenchClock::time_point wallMark_ = BenchClock::now();
  double cpuMark_ = bench::threadProcessorSeconds();
  double longestWallMs_ = 0;
  double longestCpuMs_ = 0;
};

void BM_ZoomedRegionMap(benchmark::State& state) {
  PaneBench& bench = paneBench();
  const double load = bench::machineLoad();
  auto manager = newPane(*bench.run);
  manager->drawMap();
  const Rect whole = manager->displayedDataBounds();
  // A user's first zoom comes after the pane has shown, while the main queue served what it posted.
  ignoreResult(MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(300)),
               "the time runs out: the queue was served meanwhile");
  MainThreadStretches main;
  MainThreadStretches requests;
  double longestShown = 0;
  double longestSave = 0;
  int step = 0;
  for (auto _ : state) {
    // A quarter of the run in m/z and in time, moved along so that no map data serves it.
    const double x = whole.x + whole.width * (0.1 + 0.2 * (step % 3));
    const double y = whole.y + whole.height * (0.1 + 0.2 * (step % 3));
    ++step;
    const double width = whole.width / 4;
    const double height = whole.height / 4;
    const auto asked = BenchClock::now();
    main.start();
    requests.start();
    manager->drawMapFromXToXFromYToY(x, x + width, y, y + height);
    main.mark();
    requests.mark();
    const auto shown = [&] {
      main.mark();
      return manager->currentDataExtractionOperation() == nullptr;
    };
    if (!MainQueue::shared().runUntil(shown, std::chrono::minutes(5), std::chrono::milliseconds(1)))
      bench::failBenchSetup("the zoomed map did not arrive");
    longestShown = std::max(longestShown, std::chrono::duration<double, std::milli>(BenchClock::now() - asked).count());
    state.PauseTiming();
    MainThreadStretches save;
    if (!bench.delegate->managedObjectContext().save()) bench::failBenchSetup("the main context did not save");
    longestSave = std::max(longestSave, save.mark());
    state.ResumeTiming();
  }
  const auto timed = [](auto&& work) {
    const auto start = BenchClock::now();
    work();
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
  };
  state.counters["recolour ms"] = timed([&] { manager->normalizeMapImageToIntensityRange(Interval{0, 1e5}); });
  state.counters["shown max ms"] = longestShown;
  state.counters["main busy max ms"] = main.longestWallMs();
  state.counters["main busy max cpu ms"] = main.longestCpuMs();
  state.counters["request max ms"] = requests.longestWallMs();
  state.counters["request max cpu ms"] = requests.longestCpuMs();
  state.counters["save with map max ms"] = longestSave;
  state.counters["load"] = load;
}
BENCHMARK(BM_ZoomedRegionMap)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace
}  // namespace tessivane
