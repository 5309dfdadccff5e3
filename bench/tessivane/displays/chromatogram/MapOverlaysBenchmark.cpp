// Benchmarks of a run's map pane with five overlay maps, on the large imported run
// (TESSIVANE_BENCH_MZML, the 60-minute run of bench/rawforge/xml-import-bench.sh, imported once by
// another process with its first map), on a 1920 x 1080 screen, so that every map image is
// 1920 x 540, on the offscreen platform, main-thread time:
//   - one paint of the map view composing the run's map and the five overlays (60 frames per second
//     leave 16 ms);
//   - one event of a transparency drag: the slider moved, the topmost overlay's opacity set, the
//     picture composed again and the map view repainted (goal 8 ms).
// The overlays are maps of the run itself, each in a colour of its own, laid on as restored overlays
// (a pane never lays its own run over itself; the composition does not care whose maps they are).
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "operations/RunOperations.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/StoredArchiveTypes.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapOverlayControls.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

constexpr int paneWidth = 1920;
constexpr int paneHeight = 1080;
constexpr int overlayCount = 5;
const MapView_DisplayManager::ScreenPixels screen{paneWidth, paneHeight};

bool serveUntil(const std::function<bool()>& done) {
  return MainQueue::shared().runUntil(
      [&done] {
        QCoreApplication::processEvents();
        return done();
      },
      std::chrono::minutes(5), std::chrono::milliseconds(1));
}

void paint(QWidget& widget) {
  static QImage canvas(paneWidth, paneHeight, QImage::Format_ARGB32_Premultiplied);
  widget.render(&canvas);
}

Chromatogram& benchRun() {
  static Chromatogram* run = [] {
    const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
    if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
    bench::startOffscreenApplication("bench_map_overlays");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegateIn(store.folder);
    registerRunOperations(delegate.services());
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);
    const std::optional<ManagedObjectID> runID =
        delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(store.runURI);
    auto* found = runID ? dynamic_cast<Chromatogram*>(context.existingObjectWithID(*runID).value_or(nullptr)) : nullptr;
    if (found == nullptr) bench::failBenchSetup("the imported run is gone");
    if (!found->mapData()) bench::failBenchSetup("the imported run has no first map: import it anew");
    return found;
  }();
  return *run;
}

bool mapDrawn(const MapView_DisplayManager& manager) {
  return serveUntil([&manager] { return manager.currentDataExtractionOperation() == nullptr; }) &&
         !manager.mapImage().isNull();
}

// The run's map pane with five overlays, shown and painted once.
struct PaneWithOverlays {
  std::shared_ptr<ChromatogramMap_DisplayManager> manager;
  ChromatogramMap_Display* pane = nullptr;
};

PaneWithOverlays paneWithOverlays(Chromatogram& run) {
  auto manager = makeManager<ChromatogramMap_DisplayManager>(
      paneEnvironment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), &run);
  manager->setScreenPixelsSource([] { return screen; });
  auto* pane = dynamic_cast<ChromatogramMap_Display*>(manager->view());
  if (pane == nullptr) bench::failBenchSetup("the run's map pane was not made");
  pane->resize(paneWidth, paneHeight);
  pane->show();
  if (!mapDrawn(*manager)) bench::failBenchSetup("the run's map was not drawn");
  std::vector<std::shared_ptr<MapView_DisplayManager>> overlays;
  for (int i = 0; i < overlayCount; ++i) {
    auto overlay =
        makeManager<MapView_DisplayManager>(paneEnvironment, std::string(MapView_DisplayManager::mapViewNib), &run);
    overlay->setScreenPixelsSource([] { return screen; });
    overlay->setIsOverlay(true);
    overlay->setBasicMapColor(
        PixelColor{static_cast<std::uint8_t>(50 * i), 120, static_cast<std::uint8_t>(250 - 50 * i), 255});
    overlays.push_back(std::move(overlay));
  }
  pane->addOverlayMapsWithOverlayDisplayManagers(overlays);
  for (const auto& overlay : overlays)
    if (!mapDrawn(*overlay)) bench::failBenchSetup("an overlay's map was not drawn");
  const QImage& shown = overlays.front()->mapImage();
  if (shown.width() != paneWidth || shown.height() != paneHeight / 2)
    bench::failBenchSetup("the overlays' images are not 1920 x 540");
  pane->recomposeMapImage();
  paint(*pane);
  return PaneWithOverlays{std::move(manager), pane};
}

void BM_PaintComposingFiveOverlays(benchmark::State& state) {
  Chromatogram& run = benchRun();
  const double load = bench::machineLoad();
  PaneWithOverlays open = paneWithOverlays(run);
  MapView& view = *open.pane->viewOfMap();
  for (auto _ : state) paint(view);
  state.counters["overlays"] = static_cast<double>(open.manager->overlays().size());
  state.counters["load"] = load;
  open.manager.reset();
  QApplication::processEvents();
}
BENCHMARK(BM_PaintComposingFiveOverlays)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_TransparencyDragEvent(benchmark::State& state) {
  Chromatogram& run = benchRun();
  const double load = bench::machineLoad();
  PaneWithOverlays open = paneWithOverlays(run);
  MapOverlayControls* controls = open.pane->overlayControls();
  if (controls == nullptr) bench::failBenchSetup("the overlay controls were not made");
  QSlider& slider = *controls->transparencySlider();
  MapView& view = *open.pane->viewOfMap();
  int step = 0;
  for (auto _ : state) {
    // Back and forth over the slider's range, one step of a drag per event.
    step = (step + 37) % (MapOverlayControls::transparencySteps + 1);
    slider.setValue(step);
    paint(view);
  }
  state.counters["load"] = load;
  open.manager.reset();
  QApplication::processEvents();
}
BENCHMARK(BM_TransparencyDragEvent)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace tessivane
