// Benchmarks of the spectrum pane, one core: the info layer's labels of a 50,000-point spectrum with
// 200 peaks (the goal: within 16 ms), and a layout pass of an 800 x 400 pane whose axes keep their
// labels (within 2 ms), and a zoom of a 1920 x 1080 pane carrying 500 movable labels, which the
// labels follow by placing themselves again (within 8 ms of main-thread time). The counters say how
// many labels were placed and how often the x axis was laid out anew during the passes (0: the pass
// only moved transforms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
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
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

ManagedObjectContext& paneBenchContext() {
  static ManagedObjectContext* context = [] {
    bench::startOffscreenApplication("bench_spectrum_pane");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-spectrum-pane-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    return &delegate.managedObjectContext();
  }();
  return *context;
}

// Delayed work is dropped: the benchmarks measure the passes themselves.
class DroppingScheduler final : public DelayedTaskScheduler {
public:
  void scheduleAfter(std::chrono::nanoseconds, Task) override {}
};

// count points from 400 to 2000 m/z with peaks Gaussian peaks of falling height, evenly spaced.
Spectrum& peakSpectrum(std::size_t count, int peaks) {
  std::vector<XYPoint> points(count);
  const double step = 1600.0 / static_cast<double>(count);
  const double spacing = 1600.0 / peaks;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 400.0 + static_cast<double>(i) * step;
    const double offset = std::fmod(x - 400.0, spacing) - spacing / 2.0;
    points[i] = {x, 10.0 + 1000.0 * std::exp(-offset * offset / 0.02) * (1.0 + 0.5 * std::sin(x))};
  }
  Spectrum* spectrum = paneBenchContext().insertNewObject<Spectrum>("Spectrum").value();
  spectrum->setMySpectrumModel(std::make_shared<SpectrumModel>());
  spectrum->setStartX(points.front().x);
  spectrum->setEndX(points.back().x);
  spectrum->setYMin(0.0);
  spectrum->setYMax(1600.0);
  spectrum->setDataArray(std::move(points));
  return *spectrum;
}

void BM_InfoLabels(benchmark::State& state) {
  auto pane = makeManager<Spectrum_DisplayManager>(
      bench::benchPaneEnvironment(&paneBenchContext()), std::string(Spectrum_DisplayManager::spectrumViewNib),
      &peakSpectrum(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1))));
  pane->setDeviceWidth(3840);
  pane->graphView()->resize(3840, 1000);
  SpectrumInfo_DisplayManager& info = pane->infoDisplayManager();
  info.view()->resize(3840, 1020);
  pane->drawSpectrum();
  for (auto _ : state) info.drawInfoLabels();
  state.counters["labels"] = static_cast<double>(info.drawObjects().size());
  state.counters["drawnPoints"] = static_cast<double>(pane->pointsOfDrawnSpectrum().size());
}
BENCHMARK(BM_InfoLabels)->ArgNames({"points", "peaks"})->Args({50'000, 200})->Unit(benchmark::kMillisecond);

void BM_LayoutPassWithoutAxisRedraw(benchmark::State& state) {
  DroppingScheduler scheduler;
  PaneEnvironment environment = bench::benchPaneEnvironment(&paneBenchContext());
  environment.delayedTasks = &scheduler;
  auto manager = makeManager<Spectrum_DisplayManager>(environment, std::string(Spectrum_DisplayManager::spectrumViewNib),
                                                      &peakSpectrum(10'500, 20));
  manager->setDeviceWidth(800);
  auto* pane = dynamic_cast<Spectrum_Display*>(manager->view());
  pane->resize(800, 400);
  pane->show();
  pane->paneLayout().layoutSpectrumPane();
  const std::int16_t laidOut = manager->xAxisDisplayManager().maximumNumberOfLabels();
  std::size_t axisLayouts = 0;
  for (auto _ : state) {
    pane->paneLayout().layoutSpectrumPane();
    if (manager->xAxisDisplayManager().maximumNumberOfLabels() != laidOut) ++axisLayouts;
  }
  state.counters["axisLayouts"] = static_cast<double>(axisLayouts);
  state.counters["labels"] = static_cast<double>(manager->infoDisplayManager().drawObjects().size());
}
BENCHMARK(BM_LayoutPassWithoutAxisRedraw)->Unit(benchmark::kMillisecond);

// The displayed range switches between two zooms; every label places itself again at each switch.
void BM_LabelsFollowAZoom(benchmark::State& state) {
  DroppingScheduler scheduler;
  PaneEnvironment environment = bench::benchPaneEnvironment(&paneBenchContext());
  environment.delayedTasks = &scheduler;
  auto manager = makeManager<Spectrum_DisplayManager>(environment, std::string(Spectrum_DisplayManager::spectrumViewNib),
                                                      &peakSpectrum(50'000, 200));
  manager->setDeviceWidth(1920);
  auto* pane = dynamic_cast<Spectrum_Display*>(manager->view());
  pane->resize(1920, 1080);
  pane->show();
  pane->paneLayout().layoutSpectrumPane();
  const auto count = static_cast<std::size_t>(state.range(0));
  LabelRecords labels;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 400.0 + 1600.0 * static_cast<double>(i) / static_cast<double>(count);
    labels.push_back(LabelRecord{Point{x, 200.0 + static_cast<double>(i % 7) * 100.0},
                                 SpectrumLabel::labelText("m/z " + std::to_string(x)), true});
  }
  pane->labels().insertLabels(labels);
  const Rect whole = manager->displayedDataBounds();
  const Rect zoomed{800.0, whole.y, 400.0, whole.height / 2.0};
  bool zoomedIn = false;
  for (auto _ : state) {
    zoomedIn = !zoomedIn;
    manager->setDisplayedDataBounds(zoomedIn ? zoomed : whole);
  }
  // How far the middle label moves between the two zooms (0 would mean the labels did not follow).
  SpectrumLabel* middle = pane->labels().all()[count / 2];
  manager->setDisplayedDataBounds(whole);
  const int before = middle->x();
  manager->setDisplayedDataBounds(zoomed);
  state.counters["labels"] = static_cast<double>(pane->labels().all().size());
  state.counters["middleMoved"] = static_cast<double>(middle->x() - before);
}
BENCHMARK(BM_LabelsFollowAZoom)->ArgNames({"labels"})->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
