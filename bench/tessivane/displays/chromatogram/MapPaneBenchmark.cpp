// Benchmarks of a run's map pane on the large imported run (TESSIVANE_BENCH_MZML, the 60-minute run
// of bench/rawforge/xml-import-bench.sh, imported once by another process with its first map), at
// 1920 x 1080 on the offscreen platform, main-thread time throughout:
//   - the pane made, laid out and painted with the whole run from the first map;
//   - one wheel event over the map with the repaint it causes (60 frames per second leave 16 ms);
//   - the refined map after the wheel rests: from the rest to the new map shown;
//   - the layout of the pane with its axes at a new size;
//   - 5,000 ion ovals of a linked display drawn into the info layer and painted ("marking ms": the
//     part that made them).
// Each prints the machine's load; the first also the peak resident memory the pane added
// ("peak MB") and the process's ("process peak MB"), which bench/peers/toppview-map.sh sets beside
// the peer's.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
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
#include "stored/runs/MapDataFilling.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapMarkerSource.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using BenchClock = std::chrono::steady_clock;
constexpr int paneWidth = 1920;
constexpr int paneHeight = 1080;

// Serves the main queue and Qt's events (the pane's timers) until done.
bool serveUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return MainQueue::shared().runUntil(
      [&done] {
        QCoreApplication::processEvents();
        return done();
      },
      timeout, std::chrono::milliseconds(1));
}

// Paints the pane as the screen would, into an image of its size.
void paint(QWidget& pane) {
  static QImage canvas(paneWidth, paneHeight, QImage::Format_ARGB32_Premultiplied);
  pane.render(&canvas);
}

Chromatogram*& benchRun() {
  static Chromatogram* run = [] {
    const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
    if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
    bench::startOffscreenApplication("bench_map_pane");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegateIn(store.folder);
    registerRunOperations(delegate.services());
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    registerChromatogramLinkWiring(LinkWiring::shared());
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
  return run;
}

// A run's map pane as a collection opens it, shown and painted once.
struct OpenPane {
  std::shared_ptr<ChromatogramMap_DisplayManager> manager;
  ChromatogramMap_Display* pane = nullptr;
};

OpenPane openPane(Chromatogram& run) {
  auto manager = makeManager<ChromatogramMap_DisplayManager>(
      paneEnvironment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), &run);
  manager->setScreenPixelsSource([] { return MapView_DisplayManager::ScreenPixels{paneWidth, paneHeight}; });
  auto* pane = dynamic_cast<ChromatogramMap_Display*>(manager->view());
  if (pane == nullptr) bench::failBenchSetup("the run's map pane was not made");
  // In a shown window, as in a collection's grid: a child's resize is laid out at once.
  static QWidget* window = [] {
    auto* made = new QWidget;
    made->resize(paneWidth, paneHeight);
    made->show();
    return made;
  }();
  pane->setParent(window);
  pane->resize(paneWidth, paneHeight);
  pane->show();
  paint(*pane);
  return OpenPane{std::move(manager), pane};
}

void closePane(OpenPane& open) {
  open.manager->deleteWithUndo(nullptr);
  open.manager.reset();
  QApplication::processEvents();
}

bool waitForMap(const MapView_DisplayManager& manager) {
  return serveUntil([&manager] { return manager.currentDataExtractionOperation() == nullptr; }, std::chrono::minutes(5));
}

void sendWheel(QWidget& pane, QPointF at, QPoint pixels) {
  QWheelEvent wheel(at, pane.mapToGlobal(at), pixels, pixels * 2, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&pane, &wheel);
}

void BM_RunPaneOpensPainted(benchmark::State& state) {
  Chromatogram& run = *benchRun();
  const double load = bench::machineLoad();
  std::int64_t extractions = 0;
  double peak = 0.0;
  for (auto _ : state) {
    const bench::PeakResidentProbe memory;
    OpenPane open = openPane(run);
    if (open.manager->mapImage().isNull()) bench::failBenchSetup("the whole run was not painted");
    state.PauseTiming();
    peak = std::max(peak, memory.peakAddedMegabytes());
    if (open.manager->currentDataExtractionOperation()) ++extractions;
    waitForMap(*open.manager);
    closePane(open);
    state.ResumeTiming();
  }
  state.counters["extractions"] = static_cast<double>(extractions);
  state.counters["peak MB"] = peak;
  state.counters["process peak MB"] = bench::maxResidentMegabytes();
  state.counters["load"] = load;
}
BENCHMARK(BM_RunPaneOpensPainted)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WheelEventWithRepaint(benchmark::State& state) {
  Chromatogram& run = *benchRun();
  const double load = bench::machineLoad();
  OpenPane open = openPane(run);
  waitForMap(*open.manager);
  const QPointF centre = QRectF(open.pane->mapDisplayRegion()).center();
  int step = 0;
  for (auto _ : state) {
    // Back and forth, so that the image stays over the map region.
    sendWheel(*open.pane, centre, QPoint(0, (step++ % 2 == 0) ? 40 : -40));
    paint(*open.pane);
  }
  waitForMap(*open.manager);
  closePane(open);
  state.counters["load"] = load;
}
BENCHMARK(BM_WheelEventWithRepaint)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_RefinedMapAfterWheelRest(benchmark::State& state) {
  Chromatogram& run = *benchRun();
  const double load = bench::machineLoad();
  OpenPane open = openPane(run);
  waitForMap(*open.manager);
  const QPointF centre = QRectF(open.pane->mapDisplayRegion()).center();
  std::optional<BenchClock::time_point> rested;
  const Subscription restWatch = open.manager->observe(std::string(DisplayPane_DisplayManager::displayedDataBoundsKey),
                                                       [&rested](const Change&) {
                                                         if (!rested) rested = BenchClock::now();
                                                       });
  int step = 0;
  for (auto _ : state) {
    rested.reset();
    // A short turn of the wheel, alternately up and down the run.
    for (int event = 0; event < 5; ++event) sendWheel(*open.pane, centre, QPoint(0, (step % 2 == 0) ? 60 : -60));
    ++step;
    if (!serveUntil([&rested] { return rested.has_value(); }, std::chrono::seconds(10)) || !waitForMap(*open.manager))
      bench::failBenchSetup("the map was not refined after the wheel rested");
    paint(*open.pane);
    state.SetIterationTime(std::chrono::duration<double>(BenchClock::now() - *rested).count());
  }
  closePane(open);
  state.counters["load"] = load;
}
BENCHMARK(BM_RefinedMapAfterWheelRest)->Unit(benchmark::kMillisecond)->Iterations(8)->UseManualTime();

void BM_LayoutWithAxes(benchmark::State& state) {
  Chromatogram& run = *benchRun();
  const double load = bench::machineLoad();
  OpenPane open = openPane(run);
  waitForMap(*open.manager);
  int step = 0;
  for (auto _ : state) {
    // Widths and heights that change the axes' labels.
    const int shrink = (step++ % 4) * 120;
    open.pane->resize(paneWidth - shrink, paneHeight - shrink / 2);
  }
  // The map's width at the last size shows that the layout followed.
  state.counters["last map width"] = open.pane->mapDisplayRegion().width();
  waitForMap(*open.manager);
  closePane(open);
  state.counters["load"] = load;
}
BENCHMARK(BM_LayoutWithAxes)->Unit(benchmark::kMillisecond)->Iterations(100);

// A linked display whose objects the map marks with ovals.
class OvalSource : public DisplayPane_DisplayManager, public MapMarkerSource {
public:
  OvalSource() : DisplayPane_DisplayManager(std::string("OvalSourceView")) {}
  std::vector<MapOval> mapOvals(std::int64_t /*kind*/, Chromatogram* /*run*/) const override { return ovals; }
  std::vector<MapOval> ovals;
};

void BM_FiveThousandIonOvals(benchmark::State& state) {
  Chromatogram& run = *benchRun();
  const double load = bench::machineLoad();
  OpenPane open = openPane(run);
  waitForMap(*open.manager);
  const Rect shown = open.manager->displayedDataBounds();
  auto ions = makeManager<OvalSource>(paneEnvironment);
  constexpr int ovalCount = 5000;
  for (int i = 0; i < ovalCount; ++i) {
    // Spread over the map on a grid of 100 x 50.
    const Point at{shown.x + shown.width * ((i % 100) + 0.5) / 100.0, shown.y + shown.height * ((i / 100) + 0.5) / 50.0};
    ions->ovals.push_back(MapOval{.point = at, .look = MapOval::Look::linkColour});
  }
  std::shared_ptr<Link> link = Link::make(open.manager.get(), ions.get());
  if (!link->registerForLink(LinkKinds::value(LinkKind::IonGroupMap), true))
    bench::failBenchSetup("the ions could not be linked to the map");
  MapInfo_DisplayManager& info = open.manager->infoDisplayManager();
  double markingMs = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    info.drawIonMarker();
    markingMs += std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
    paint(*open.pane);
  }
  link->unregister();
  closePane(open);
  // The part of the time the ovals took to be made; the rest is the pane's paint.
  state.counters["marking ms"] = markingMs / static_cast<double>(state.iterations());
  state.counters["ovals"] = ovalCount;
  state.counters["load"] = load;
}
BENCHMARK(BM_FiveThousandIonOvals)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tessivane
