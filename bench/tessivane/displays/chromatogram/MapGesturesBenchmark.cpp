// Benchmarks of the mouse actions in a run's map pane on the large imported run
// (TESSIVANE_BENCH_MZML, the 60-minute run, imported once by another process with its first map),
// at 1920 x 1080 on the offscreen platform, main-thread time throughout:
//   - one mouse move of a zoom drag with the repaint it causes: only the union of the old and the
//     new frame is painted (goal: 2 ms);
//   - the same for a measurement, whose labels are laid out anew at every move (goal: 2 ms);
//   - the intensity sum over a tenth of the map (a third of the m/z range by a third of the time
//     range), from queueing to the result on the main thread (goal: 250 ms);
//   - a running sum over the whole map cancelled: from the cancel to its end (goal: 50 ms);
//   - from the release of a sideways Option-Command line to the extracted ion chromatogram drawn in
//     the linked chromatogram pane (goal: 150 ms);
//   - one step of a held Right or Left arrow walking the linked chromatogram's m/z window, with the
//     band's repaint on the map (goal: 5 ms).
// Each prints the machine's load.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "foundations/FoundationsArchiveTypes.h"
#include "operations/MapSumCalculationOperation.h"
#include "operations/RunOperations.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using BenchClock = std::chrono::steady_clock;
constexpr int paneWidth = 1920;
constexpr int paneHeight = 1080;

bool serveUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return MainQueue::shared().runUntil(
      [&done] {
        QCoreApplication::processEvents();
        return done();
      },
      timeout, std::chrono::milliseconds(1));
}

struct BenchWorld {
  Chromatogram* run = nullptr;
  ProcessServices* services = nullptr;
};

const BenchWorld& benchWorld() {
  static const BenchWorld world = [] {
    const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
    if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
    bench::startOffscreenApplication("bench_map_gestures");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegateIn(store.folder);
    static ProcessServices services = delegate.services();
    registerRunOperations(services);
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    registerChromatogramLinkWiring(LinkWiring::shared());
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);
    const std::optional<ManagedObjectID> runID =
        delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(store.runURI);
    auto* found = runID ? dynamic_cast<Chromatogram*>(context.existingObjectWithID(*runID).value_or(nullptr)) : nullptr;
    if (found == nullptr) bench::failBenchSetup("the imported run is gone");
    return BenchWorld{found, &services};
  }();
  return world;
}

// The run's map pane in a shown window, with its map drawn.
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
  static QWidget* window = [] {
    auto* made = new QWidget;
    made->resize(paneWidth, paneHeight);
    made->show();
    return made;
  }();
  pane->setParent(window);
  pane->resize(paneWidth, paneHeight);
  pane->show();
  if (!serveUntil([&manager] { return manager->currentDataExtractionOperation() == nullptr; }, std::chrono::minutes(5)))
    bench::failBenchSetup("the map was not drawn");
  QApplication::processEvents();
  return OpenPane{std::move(manager), pane};
}

void closePane(OpenPane& open) {
  serveUntil([&open] { return open.manager->currentDataExtractionOperation() == nullptr; }, std::chrono::minutes(5));
  open.manager->deleteWithUndo(nullptr);
  open.manager.reset();
  QApplication::processEvents();
}

void sendMouse(QWidget& pane, QEvent::Type type, QPointF at, Qt::KeyboardModifiers keys) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, pane.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, keys);
  QApplication::sendEvent(&pane, &event);
}

// Moves of a drag with the keys, each followed by the repaint it asked for.
void dragMoves(benchmark::State& state, Qt::KeyboardModifiers keys) {
  const double load = bench::machineLoad();
  OpenPane open = openPane(*benchWorld().run);
  const QRectF region(open.pane->mapDisplayRegion());
  const QPointF press = region.topLeft() + QPointF(region.width() * 0.2, region.height() * 0.2);
  sendMouse(*open.pane, QEvent::MouseButtonPress, press, keys);
  int step = 0;
  for (auto _ : state) {
    // The pointer wanders over the map, so that the feedback changes at every move.
    const double f = 0.4 + 0.4 * ((step++ % 50) / 50.0);
    sendMouse(*open.pane, QEvent::MouseMove, region.topLeft() + QPointF(region.width() * f, region.height() * f), keys);
    QApplication::processEvents();
  }
  sendMouse(*open.pane, QEvent::MouseButtonRelease, press, keys);
  closePane(open);
  state.counters["load"] = load;
}

void BM_ZoomFrameMove(benchmark::State& state) { dragMoves(state, Qt::AltModifier); }
BENCHMARK(BM_ZoomFrameMove)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_MeasuringMove(benchmark::State& state) { dragMoves(state, Qt::ControlModifier); }
BENCHMARK(BM_MeasuringMove)->Unit(benchmark::kMillisecond)->Iterations(300);

std::shared_ptr<MapSumCalculationOperation> queuedSum(const OpenPane& open, const MapRect& rect) {
  auto sum = std::make_shared<MapSumCalculationOperation>(*benchWorld().services);
  sum->setChromatogramMapID(open.manager->chromatogramMap()->objectID());
  sum->setDataRect(rect);
  if (!benchWorld().services->defaultQueue().addOperation(sum)) bench::failBenchSetup("the sum could not be queued");
  return sum;
}

void BM_SumOfATenthOfTheMap(benchmark::State& state) {
  const double load = bench::machineLoad();
  OpenPane open = openPane(*benchWorld().run);
  const Rect whole = open.manager->wholeRunBounds();
  const double side = 1.0 / 3.0;
  const MapRect tenth{whole.x + whole.width * side, whole.y + whole.height * side, whole.width * side, whole.height * side};
  double intensity = 0.0;
  for (auto _ : state) {
    std::shared_ptr<MapSumCalculationOperation> sum = queuedSum(open, tenth);
    if (!serveUntil([&sum] { return sum->isFinished(); }, std::chrono::minutes(1))) bench::failBenchSetup("the sum did not end");
    intensity = sum->intensitySum();
  }
  closePane(open);
  state.counters["sum"] = intensity;
  state.counters["load"] = load;
}
BENCHMARK(BM_SumOfATenthOfTheMap)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RunningSumCancelled(benchmark::State& state) {
  const double load = bench::machineLoad();
  OpenPane open = openPane(*benchWorld().run);
  const Rect whole = open.manager->wholeRunBounds();
  for (auto _ : state) {
    std::shared_ptr<MapSumCalculationOperation> sum = queuedSum(open, MapRect{whole.x, whole.y, whole.width, whole.height});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const BenchClock::time_point cancelled = BenchClock::now();
    sum->cancel();
    if (!serveUntil([&sum] { return sum->isFinished(); }, std::chrono::minutes(1))) bench::failBenchSetup("the sum did not end");
    state.SetIterationTime(std::chrono::duration<double>(BenchClock::now() - cancelled).count());
  }
  closePane(open);
  state.counters["load"] = load;
}
BENCHMARK(BM_RunningSumCancelled)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

double millisecondsSince(BenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

// A chromatogram pane of the run linked to the map by "ChromMap", as the first sideways
// Option-Command line leaves it (the benchmark's map lies in no collection window to place one in).
struct LinkedTracePane {
  std::shared_ptr<Spectrum_DisplayManager> manager;
  ChromSpectrum_Display* pane = nullptr;
};

LinkedTracePane linkedTracePane(const OpenPane& open, Chromatogram& run) {
  auto manager = makeManager<Spectrum_DisplayManager>(
      paneEnvironment, std::string(Spectrum_DisplayManager::chromSpectrumViewNib), totalIonChromatogram(run));
  manager->setDeviceWidth(paneWidth);
  auto* pane = dynamic_cast<ChromSpectrum_Display*>(manager->view());
  if (pane == nullptr) bench::failBenchSetup("the chromatogram pane was not made");
  pane->resize(paneWidth, paneHeight / 3);
  pane->show();
  if (!Link::make(open.manager.get(), manager.get())->registerForLink(LinkKinds::value(LinkKind::ChromMap), true))
    bench::failBenchSetup("the chromatogram pane could not be linked to the map");
  return LinkedTracePane{std::move(manager), pane};
}

void waitForTheTrace(const LinkedTracePane& trace) {
  if (!serveUntil([&trace] { return !trace.pane->isReconstructing(); }, std::chrono::minutes(5)))
    bench::failBenchSetup("the chromatogram did not arrive");
  QApplication::processEvents();
}

void BM_OptionCommandLineToDrawnTrace(benchmark::State& state) {
  const double load = bench::machineLoad();
  OpenPane open = openPane(*benchWorld().run);
  const LinkedTracePane trace = linkedTracePane(open, *benchWorld().run);
  const QRectF region(open.pane->mapDisplayRegion());
  const Qt::KeyboardModifiers optionCommand = Qt::AltModifier | Qt::ControlModifier;
  int step = 0;
  double longest = 0.0;
  for (auto _ : state) {
    // A line of 6 pixels across the middle of the run, somewhere else at every iteration.
    const double f = 0.2 + 0.6 * ((step++ % 25) / 25.0);
    const QPointF from = region.topLeft() + QPointF(region.width() * f, region.height() * 0.5);
    const QPointF to = from + QPointF(6.0, 0.0);
    sendMouse(*open.pane, QEvent::MouseButtonPress, from, optionCommand);
    sendMouse(*open.pane, QEvent::MouseMove, from + QPointF(3.0, 0.0), optionCommand);
    sendMouse(*open.pane, QEvent::MouseMove, to, optionCommand);
    const BenchClock::time_point released = BenchClock::now();
    sendMouse(*open.pane, QEvent::MouseButtonRelease, to, optionCommand);
    waitForTheTrace(trace);
    const double milliseconds = millisecondsSince(released);
    longest = std::max(longest, milliseconds);
    state.SetIterationTime(milliseconds / 1000.0);
  }
  state.counters["max ms"] = longest;
  state.counters["points"] = static_cast<double>(trace.manager->spectrum()->dataArray().size());
  closePane(open);
  state.counters["load"] = load;
}
BENCHMARK(BM_OptionCommandLineToDrawnTrace)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_MapHeldArrowStep(benchmark::State& state) {
  const double load = bench::machineLoad();
  OpenPane open = openPane(*benchWorld().run);
  const LinkedTracePane trace = linkedTracePane(open, *benchWorld().run);
  const Rect whole = open.manager->wholeRunBounds();
  const double middle = whole.x + whole.width / 2.0;
  trace.pane->displayChromatogramFromXToX(middle, middle + 0.5, std::nullopt);
  waitForTheTrace(trace);
  double now = 0.0;
  open.pane->gestureTracker().setClock([&now] { return now; });
  ChromatogramMap_Display* pane = open.pane;
  const auto key = [pane](QEvent::Type type, int arrow, bool repeat) {
    QKeyEvent event(type, arrow, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(pane, &event);
  };
  // Each walk runs 60 steps (strides of 1, 2 and 4 windows of 0.5), then the key is released, the
  // chromatogram of the window reached arrives, and the next walk turns round.
  constexpr int stepsPerWalk = 60;
  int arrow = Qt::Key_Left;
  int steps = stepsPerWalk;
  bool walking = false;
  for (auto _ : state) {
    if (steps == stepsPerWalk) {
      state.PauseTiming();
      if (walking) {
        key(QEvent::KeyRelease, arrow, false);
        waitForTheTrace(trace);
        arrow = arrow == Qt::Key_Right ? Qt::Key_Left : Qt::Key_Right;
      }
      walking = true;
      now += 10.0;
      key(QEvent::KeyPress, arrow, false);
      now += 0.7;  // past the wait before the fast walk
      key(QEvent::KeyPress, arrow, true);
      QApplication::processEvents();
      steps = 0;
      state.ResumeTiming();
    }
    now += 0.05;
    key(QEvent::KeyPress, arrow, true);
    QApplication::processEvents();
    ++steps;
  }
  key(QEvent::KeyRelease, arrow, false);
  waitForTheTrace(trace);
  closePane(open);
  state.counters["load"] = load;
}
BENCHMARK(BM_MapHeldArrowStep)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace tessivane
