// Benchmarks of a chromatogram pane on the large imported run (TESSIVANE_BENCH_MZML, the 60-minute
// run of bench/rawforge/xml-import-bench.sh, imported once by another process):
// - from the request of an extracted ion trace to the empty tinted trace (the call itself);
// - to the drawn trace of one m/z window over the whole run, with the tint lifted ("cold ms": the
//   first request of the process, before the spectra's files are cached; the iterations are warm);
//   "cpu ms" is the processor time of the whole process per trace, the workers' included;
// - the same for a trace of 10 windows;
// - one redraw of the run's total ion trace (one point per MS1 spectrum): the curve drawn over its
//   full range and painted into an image of the curve's size;
// - one step of a held right or left arrow in the total ion trace once the fast walk runs (strides
//   of 1 up to 8 spectra, the time band of the linked spectrum pane moved and repainted; the goal:
//   within 5 ms). "shown ms" is the mean time from a release to the spectrum shown in that pane.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <chrono>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "operations/RunOperations.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using BenchClock = std::chrono::steady_clock;

double millisecondsSince(BenchClock::time_point start) {
  return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

struct PaneBench {
  Chromatogram* run = nullptr;
  std::shared_ptr<Spectrum_DisplayManager> manager;
  ChromSpectrum_Display* pane = nullptr;
  std::optional<double> coldMilliseconds;
};

// Imports the run before any thread starts, then the application, the process delegate and a
// 1920 x 540 chromatogram pane of the run's total ion trace.
PaneBench& paneBench() {
  static PaneBench bench = [] {
    const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
    if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
    bench::startOffscreenApplication("bench_chromatogram_pane_run");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegateIn(store.folder);
    registerRunOperations(delegate.services());
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);
    const std::optional<ManagedObjectID> runID =
        delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(store.runURI);
    auto* run = runID ? dynamic_cast<Chromatogram*>(context.existingObjectWithID(*runID).value_or(nullptr)) : nullptr;
    if (run == nullptr) bench::failBenchSetup("the imported run is gone");
    PaneBench made;
    made.run = run;
    made.manager = makeManager<Spectrum_DisplayManager>(
        paneEnvironment, std::string(Spectrum_DisplayManager::chromSpectrumViewNib), totalIonChromatogram(*run));
    made.manager->setDeviceWidth(1920);
    made.pane = dynamic_cast<ChromSpectrum_Display*>(made.manager->view());
    if (made.pane == nullptr) bench::failBenchSetup("the chromatogram pane was not made");
    made.pane->resize(1920, 540);
    made.pane->show();
    made.manager->drawSpectrum();
    return made;
  }();
  return bench;
}

void waitForTheTrace(ChromSpectrum_Display& pane) {
  if (!MainQueue::shared().runUntil([&pane] { return !pane.isReconstructing(); }, std::chrono::minutes(5),
                                    std::chrono::milliseconds(1)))
    bench::failBenchSetup("the chromatogram did not arrive");
}

// One window of 0.02 m/z, moved a little at each iteration so that no result is reused.
void requestOneWindow(ChromSpectrum_Display& pane, std::size_t step) {
  const double lower = 500.0 + 0.37 * static_cast<double>(step % 50);
  pane.displayChromatogramFromXToX(lower, lower + 0.02, std::nullopt);
}

void BM_EmptyTintedTraceShown(benchmark::State& state) {
  PaneBench& bench = paneBench();
  double longest = 0.0;
  std::size_t step = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    requestOneWindow(*bench.pane, step++);
    const double request = millisecondsSince(start);
    longest = std::max(longest, request);
    state.SetIterationTime(request / 1000.0);
    if (!bench.pane->isReconstructing()) bench::failBenchSetup("the pane was not tinted");
    waitForTheTrace(*bench.pane);
  }
  state.counters["max ms"] = longest;
  state.counters["load"] = bench::machineLoad();
}
BENCHMARK(BM_EmptyTintedTraceShown)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_OneWindowTraceDrawn(benchmark::State& state) {
  PaneBench& bench = paneBench();
  if (!bench.coldMilliseconds) {
    const auto start = BenchClock::now();
    requestOneWindow(*bench.pane, 0);
    waitForTheTrace(*bench.pane);
    bench.coldMilliseconds = millisecondsSince(start);
  }
  std::size_t step = 1;
  double longest = 0.0;
  const double processorStart = bench::processorSeconds();
  for (auto _ : state) {
    const auto start = BenchClock::now();
    requestOneWindow(*bench.pane, step++);
    waitForTheTrace(*bench.pane);
    longest = std::max(longest, millisecondsSince(start));
  }
  state.counters["cold ms"] = *bench.coldMilliseconds;
  state.counters["max ms"] = longest;
  state.counters["cpu ms"] =
      (bench::processorSeconds() - processorStart) * 1000.0 / static_cast<double>(state.iterations());
  state.counters["points"] = static_cast<double>(bench.manager->spectrum()->dataArray().size());
  state.counters["load"] = bench::machineLoad();
}
BENCHMARK(BM_OneWindowTraceDrawn)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_TenWindowTraceDrawn(benchmark::State& state) {
  PaneBench& bench = paneBench();
  std::size_t step = 0;
  double longest = 0.0;
  const double processorStart = bench::processorSeconds();
  for (auto _ : state) {
    std::vector<Interval> windows;
    for (int i = 0; i < 10; ++i)
      windows.push_back(Interval{450.0 + 50.0 * i + 0.13 * static_cast<double>(step % 7), 0.02});
    ++step;
    const auto start = BenchClock::now();
    bench.pane->displayChromatogramFromXRanges(windows, std::nullopt);
    waitForTheTrace(*bench.pane);
    longest = std::max(longest, millisecondsSince(start));
  }
  state.counters["max ms"] = longest;
  state.counters["cpu ms"] =
      (bench::processorSeconds() - processorStart) * 1000.0 / static_cast<double>(state.iterations());
  state.counters["load"] = bench::machineLoad();
}
BENCHMARK(BM_TenWindowTraceDrawn)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_TotalIonTraceRedrawn(benchmark::State& state) {
  PaneBench& bench = paneBench();
  bench.pane->reconstruction().displayTotalIonChromatogramWithChromatogram(bench.run);
  DrawContainer* curve = bench.pane->layers().viewOfSpectrum();
  QImage image(curve->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    bench.manager->drawSpectrum();
    QPainter painter(&image);
    curve->render(&painter);
  }
  state.counters["points"] = static_cast<double>(bench.manager->spectrum()->dataArray().size());
  state.counters["load"] = bench::machineLoad();
}
BENCHMARK(BM_TotalIonTraceRedrawn)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

void BM_HeldArrowStepInTrace(benchmark::State& state) {
  PaneBench& bench = paneBench();
  bench.pane->reconstruction().displayTotalIonChromatogramWithChromatogram(bench.run);
  bench.manager->drawSpectrum();
  auto spectrumManager = makeManager<Spectrum_DisplayManager>(
      paneEnvironment, std::string(Spectrum_DisplayManager::spectrumViewNib), spectrumAtTimePoint(*bench.run, 30.0));
  spectrumManager->setDeviceWidth(1920);
  auto* spectrumPane = dynamic_cast<Spectrum_Display*>(spectrumManager->view());
  if (spectrumPane == nullptr) bench::failBenchSetup("the spectrum pane was not made");
  spectrumPane->resize(1920, 540);
  spectrumPane->show();
  if (!Link::make(bench.manager.get(), spectrumManager.get())->registerForLink(LinkKinds::value(LinkKind::ChromSpec), true))
    bench::failBenchSetup("the spectrum pane could not be linked");
  QApplication::processEvents();
  double now = 0.0;
  bench.pane->gestureTracker().setClock([&now] { return now; });
  ChromSpectrum_Display* pane = bench.pane;
  const auto key = [pane](QEvent::Type type, int arrow, bool repeat) {
    QKeyEvent event(type, arrow, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(pane, &event);
  };
  // Each walk runs 200 steps (a held key of 10 s: strides 1, 2, 4, then 8), then turns round.
  constexpr int stepsPerWalk = 200;
  int arrow = Qt::Key_Right;
  int steps = stepsPerWalk;
  std::size_t walks = 0;
  double shownMilliseconds = 0.0;
  for (auto _ : state) {
    if (steps == stepsPerWalk) {
      state.PauseTiming();
      if (walks > 0) {
        const auto released = BenchClock::now();
        key(QEvent::KeyRelease, arrow, false);
        QApplication::processEvents();
        shownMilliseconds += millisecondsSince(released);
        arrow = arrow == Qt::Key_Right ? Qt::Key_Left : Qt::Key_Right;
      }
      ++walks;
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
  // The pane outlives this benchmark: its walks go back to the steady clock.
  bench.pane->gestureTracker().setClock([] { return std::chrono::duration<double>(BenchClock::now().time_since_epoch()).count(); });
  state.counters["shown ms"] = walks > 1 ? shownMilliseconds / static_cast<double>(walks - 1) : 0.0;
  state.counters["load"] = bench::machineLoad();
}
BENCHMARK(BM_HeldArrowStepInTrace)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace
}  // namespace tessivane
