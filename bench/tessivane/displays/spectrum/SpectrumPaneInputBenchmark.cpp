// Benchmarks of a spectrum pane's input on one core, over a 1920 x 1080 pane of a 10,500-point
// profile: one wheel event that slides the layers (the goal: within 2 ms of main-thread time), one
// move of a selection drag and of a measuring drag (within 2 ms each), each with the repaint it
// asks for, and the redraw once the wheel rests (within 4 ms).
#include <benchmark/benchmark.h>

#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

// The static is filled by the first call alone, so each benchmark in this process shares one
// application, one process delegate and one context. The archive types and default settings are
// registered before the context is handed out, hence before a spectrum or pane is made with it.
ManagedObjectContext& inputBenchContext() {
  static ManagedObjectContext* context = [] {
    bench::startOffscreenApplication("bench_spectrum_pane_input");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-spectrum-input-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    return &delegate.managedObjectContext();
  }();
  return *context;
}

// Keeps delayed work for the benchmark to run or drop.
class KeptTasks final : public DelayedTaskScheduler {
public:
  // The delay is ignored: a task waits here, in the order it was scheduled, until a benchmark
  // takes it out.
  void scheduleAfter(std::chrono::nanoseconds, Task task) override { tasks.push_back(std::move(task)); }
  std::vector<Task> tasks;
};

// A profile of 10,500 points from 400 to 2000 m/z with 20 peaks.
Spectrum& profileSpectrum() {
  constexpr std::size_t count = 10'500;
  std::vector<XYPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 400.0 + 1600.0 * static_cast<double>(i) / static_cast<double>(count);
    // Peaks stand 80 m/z apart (1600 / 20) with their tops at 440, 520 and so on. At x = 440 the
    // offset is 0 and the height 1010; 2 m/z away it is about 145, and midway between peaks it
    // falls to the baseline of 10.
    const double offset = std::fmod(x - 400.0, 80.0) - 40.0;
    points[i] = {x, 10.0 + 1000.0 * std::exp(-offset * offset / 2.0)};
  }
  Spectrum* spectrum = inputBenchContext().insertNewObject<Spectrum>("Spectrum").value();
  spectrum->setMySpectrumModel(std::make_shared<SpectrumModel>());
  // The ends are read before the points are moved away below; afterwards the vector no longer
  // holds them.
  spectrum->setStartX(points.front().x);
  spectrum->setEndX(points.back().x);
  spectrum->setYMin(10.0);
  spectrum->setYMax(1010.0);
  spectrum->setDataArray(std::move(points));
  return *spectrum;
}

// A laid-out pane with a hand-driven clock and scheduler. The manager's environment points to
// tasks, which is declared first and so outlives the manager. The clock captures this, so a
// BenchPane must stay where it was built.
struct BenchPane {
  KeptTasks tasks;
  std::shared_ptr<Spectrum_DisplayManager> manager;
  Spectrum_Display* pane = nullptr;
  double now = 100.0;

  BenchPane() {
    PaneEnvironment environment = bench::benchPaneEnvironment(&inputBenchContext());
    environment.delayedTasks = &tasks;
    manager = makeManager<Spectrum_DisplayManager>(environment, std::string(Spectrum_DisplayManager::spectrumViewNib),
                                                   &profileSpectrum());
    manager->setDeviceWidth(1920);
    pane = dynamic_cast<Spectrum_Display*>(manager->view());
    pane->resize(1920, 1080);
    pane->show();
    pane->paneLayout().layoutSpectrumPane();
    pane->gestureTracker().setClock([this] { return now; });
    // Work queued while the pane was built and laid out is dropped, so that later runs of the list
    // hold only what the input events scheduled.
    tasks.tasks.clear();
  }

  // Turns fractions of the curve region into a widget position. The region counts y upwards and Qt
  // counts it downwards, hence the flip: with height 1080, r.y 80 and r.height 1000, fy = 0.2
  // gives 1080 - 280 = 800.
  QPointF inCurve(double fx, double fy) const {
    const Rect r = pane->paneLayout().spectrumDisplayRegion();
    return QPointF(r.x + fx * r.width, pane->height() - (r.y + fy * r.height));
  }

  void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers keys) {
    // As Qt reports them, a move names no button as its cause but the left one as held, and a
    // release names the left one with none held any more.
    QMouseEvent event(type, at, pane->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, keys);
    QApplication::sendEvent(pane, &event);
  }
};

void BM_WheelEventSlidesTheLayers(benchmark::State& state) {
  BenchPane bench;
  bench.pane->selections().addSelectionFromXToX(800.0, 900.0);
  const QPointF at = bench.inCurve(0.5, 0.5);
  // The direction alternates, 3 pixels one way and then 3 back, so a long run does not drift along
  // the spectrum. Delayed tasks only pile up in the list here, which keeps the redraw at rest out
  // of the timing.
  int sign = 1;
  for (auto _ : state) {
    QWheelEvent event(at, bench.pane->mapToGlobal(at), QPoint(3 * sign, 0), QPoint(), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bench.pane, &event);
    QApplication::processEvents();  // the repaint
    sign = -sign;
  }
  state.counters["drawnPoints"] = static_cast<double>(bench.manager->pointsOfDrawnSpectrum().size());
}
BENCHMARK(BM_WheelEventSlidesTheLayers)->Unit(benchmark::kMillisecond);

// One press starts the drag outside the timing, and each iteration is a further move of that same
// drag.
void dragMoves(benchmark::State& state, Qt::KeyboardModifiers keys) {
  BenchPane bench;
  bench.mouse(QEvent::MouseButtonPress, bench.inCurve(0.3, 0.2), keys);
  double fraction = 0.4;
  for (auto _ : state) {
    bench.mouse(QEvent::MouseMove, bench.inCurve(fraction, 0.7), keys);
    QApplication::processEvents();  // the repaint
    // The pointer sweeps from 0.4 to about 0.9 of the width in steps of 0.01 and jumps back,
    // staying right of the press at 0.3.
    fraction = fraction < 0.9 ? fraction + 0.01 : 0.4;
  }
  // Both counts are taken before the release, while the drag is still in progress.
  state.counters["selections"] = static_cast<double>(bench.pane->selections().getSelectionRanges().size());
  state.counters["frontElements"] = static_cast<double>(bench.pane->layers().viewOfFrontSelection()->drawElements().size());
  bench.mouse(QEvent::MouseButtonRelease, bench.inCurve(fraction, 0.7), keys);
}

void BM_SelectionDragMove(benchmark::State& state) { dragMoves(state, {}); }
BENCHMARK(BM_SelectionDragMove)->Unit(benchmark::kMillisecond);

void BM_MeasuringDragMove(benchmark::State& state) { dragMoves(state, Qt::ControlModifier); }
BENCHMARK(BM_MeasuringDragMove)->Unit(benchmark::kMillisecond);

// The draw at rest: the range the layers slid to, 21 points further each time.
void BM_RedrawWhenTheWheelRests(benchmark::State& state) {
  BenchPane bench;
  const QPointF at = bench.inCurve(0.5, 0.5);
  int sign = 1;
  for (auto _ : state) {
    // The wheel event and the early tick are set-up; only the tasks left for the second tick are
    // timed.
    state.PauseTiming();
    QWheelEvent event(at, bench.pane->mapToGlobal(at), QPoint(21 * sign, 0), QPoint(), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bench.pane, &event);
    sign = -sign;
    bench.now += 0.25;
    // The list is emptied before its tasks run, so a task that schedules itself again lands in the
    // fresh list and not in the vector being looped over.
    std::vector<DelayedTaskScheduler::Task> first = std::exchange(bench.tasks.tasks, {});
    for (auto& task : first) task();  // a tick right after the wheel: not at rest yet
    // The clock now stands 0.5 past the wheel event, and what the first tick scheduled is taken
    // out for the timed run.
    bench.now += 0.25;
    std::vector<DelayedTaskScheduler::Task> resting = std::exchange(bench.tasks.tasks, {});
    state.ResumeTiming();
    for (auto& task : resting) task();
  }
}
BENCHMARK(BM_RedrawWhenTheWheelRests)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
