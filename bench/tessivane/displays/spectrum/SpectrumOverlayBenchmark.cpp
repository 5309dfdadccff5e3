// Benchmarks of a spectrum pane's overlays on one core, over a 1920 x 1080 pane of a 10,500-point
// profile: one mouse move of a drag of the movable overlay (a 10,500-point spectrum) with the
// repaint it asks for (the goal: within 4 ms per event), and five overlays of 10,500 points
// redrawn after a zoom of the pane, with the repaint (within 16 ms).
#include <benchmark/benchmark.h>

#include <QtGui/QMouseEvent>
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
#include "tessivane/displays/spectrum/Overlay.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

ManagedObjectContext& overlayBenchContext() {
  static ManagedObjectContext* context = [] {
    bench::startOffscreenApplication("bench_spectrum_overlays");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-spectrum-overlay-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    return &delegate.managedObjectContext();
  }();
  return *context;
}

class HeldOverlayTasks final : public DelayedTaskScheduler {
public:
  void scheduleAfter(std::chrono::nanoseconds, Task task) override { tasks.push_back(std::move(task)); }
  std::vector<Task> tasks;
};

// 10,500 points from 400 to 2000 m/z with 20 peaks, the peaks moved by offset.
Spectrum& overlaidProfile(double offset) {
  constexpr std::size_t count = 10'500;
  std::vector<XYPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 400.0 + 1600.0 * static_cast<double>(i) / static_cast<double>(count);
    const double fromApex = std::fmod(x - 400.0 + offset, 80.0) - 40.0;
    points[i] = {x, 10.0 + 1000.0 * std::exp(-fromApex * fromApex / 2.0)};
  }
  Spectrum* spectrum = overlayBenchContext().insertNewObject<Spectrum>("Spectrum").value();
  spectrum->setMySpectrumModel(std::make_shared<SpectrumModel>());
  spectrum->setStartX(points.front().x);
  spectrum->setEndX(points.back().x);
  spectrum->setYMin(10.0);
  spectrum->setYMax(1010.0);
  spectrum->setDataArray(std::move(points));
  return *spectrum;
}

struct OverlaidPane {
  HeldOverlayTasks tasks;
  std::shared_ptr<Spectrum_DisplayManager> manager;
  Spectrum_Display* pane = nullptr;

  explicit OverlaidPane(int overlays) {
    PaneEnvironment environment = bench::benchPaneEnvironment(&overlayBenchContext());
    environment.delayedTasks = &tasks;
    manager = makeManager<Spectrum_DisplayManager>(environment, std::string(Spectrum_DisplayManager::spectrumViewNib),
                                                   &overlaidProfile(0.0));
    manager->setDeviceWidth(1920);
    pane = dynamic_cast<Spectrum_Display*>(manager->view());
    pane->resize(1920, 1080);
    pane->show();
    pane->paneLayout().layoutSpectrumPane();
    for (int i = 0; i < overlays; ++i) manager->overlayCurves().addOverlayWithSpectrum(&overlaidProfile(10.0 * (i + 1)), std::nullopt);
    QApplication::processEvents();
    tasks.tasks.clear();
  }
};

void BM_MovableOverlayDragMove(benchmark::State& state) {
  OverlaidPane bench(1);
  bench.manager->overlayCurves().setMovableOverlay(bench.manager->overlays().back());
  auto* view = dynamic_cast<Overlay*>(bench.manager->overlays().back()->curveViewIfLoaded());
  // On the flank of a peak of the overlay (apexes at 430 + 80 k m/z), below its curve.
  const QPointF inView = view->dataToViewTransformation().map(QPointF(830.0, 200.0));
  const QPointF start(inView.x(), view->height() - inView.y());
  const auto send = [view](QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QApplication::sendEvent(view, &event);
  };
  send(QEvent::MouseButtonPress, start);
  QApplication::processEvents();  // the first paint of the overlay and its shadows
  // The pointer's path is fixed in the pane; the view moves under it, so each event's position is
  // taken in the view where it is at that moment.
  const QPointF startInPane = view->mapToParent(start);
  double step = 1.0;
  for (auto _ : state) {
    send(QEvent::MouseMove, view->mapFromParent(startInPane + QPointF(step, -step / 2.0)));
    QApplication::processEvents();  // the repaint
    step = step >= 200.0 ? 1.0 : step + 1.0;
  }
  state.counters["dragging"] = view->isDragging() ? 1.0 : 0.0;
  state.counters["xShift"] = bench.manager->overlays().back()->xShift();
  send(QEvent::MouseButtonRelease, start);
}
BENCHMARK(BM_MovableOverlayDragMove)->Unit(benchmark::kMillisecond);

void BM_FiveOverlaysRedrawnAfterAZoom(benchmark::State& state) {
  OverlaidPane bench(5);
  bool narrow = true;
  for (auto _ : state) {
    if (narrow) bench.manager->drawSpectrumFromXToX(800.0, 1200.0);
    else bench.manager->drawSpectrumFromXToX(400.0, 2000.0);
    bench.manager->zoomOfViewDidEnd();
    QApplication::processEvents();  // the repaint
    narrow = !narrow;
  }
  state.counters["overlayPoints"] = static_cast<double>(bench.manager->overlays().front()->pointsOfDrawnSpectrum().size());
}
BENCHMARK(BM_FiveOverlaysRedrawnAfterAZoom)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
