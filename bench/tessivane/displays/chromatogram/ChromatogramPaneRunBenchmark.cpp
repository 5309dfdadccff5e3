// Benchmarks of a chromatogram pane on the large imported run (TESSIVANE_BENCH_MZML, the 60-minute
// run of bench/rawforge/xml-import-bench.sh, imported once by another process):
// - from the request of an extracted ion trace to the empty tinted trace (the call itself);
// - to the drawn trace of one m/z window over the whole run, with the tint lifted ("cold ms": the
//   first request of the process, before the spectra's files are cached; the iterations are warm);
// - the same for a trace of 10 windows;
// - one redraw of the run's total ion trace (one point per MS1 spectrum): the curve drawn over its
//   full range and painted into an image of the curve's size.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <algorithm>
#include <chrono>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "operations/RunOperations.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/BenchLoad.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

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
    registerChromatogramSpectrumPane();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    DisplayPane_DisplayManager::setMainContext(&context);
    const std::optional<ManagedObjectID> runID =
        delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(store.runURI);
    auto* run = runID ? dynamic_cast<Chromatogram*>(context.existingObjectWithID(*runID).value_or(nullptr)) : nullptr;
    if (run == nullptr) bench::failBenchSetup("the imported run is gone");
    PaneBench made;
    made.run = run;
    made.manager = makeManager<Spectrum_DisplayManager>(std::string(Spectrum_DisplayManager::chromSpectrumViewNib),
                                                        totalIonChromatogram(*run));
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
  for (auto _ : state) {
    const auto start = BenchClock::now();
    requestOneWindow(*bench.pane, step++);
    waitForTheTrace(*bench.pane);
    longest = std::max(longest, millisecondsSince(start));
  }
  state.counters["cold ms"] = *bench.coldMilliseconds;
  state.counters["max ms"] = longest;
  state.counters["points"] = static_cast<double>(bench.manager->spectrum()->dataArray().size());
  state.counters["load"] = bench::machineLoad();
}
BENCHMARK(BM_OneWindowTraceDrawn)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_TenWindowTraceDrawn(benchmark::State& state) {
  PaneBench& bench = paneBench();
  std::size_t step = 0;
  double longest = 0.0;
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
  state.counters["load"] = bench::machineLoad();
}
BENCHMARK(BM_TenWindowTraceDrawn)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_TotalIonTraceRedrawn(benchmark::State& state) {
  PaneBench& bench = paneBench();
  bench.pane->displayTotalIonChromatogramWithChromatogram(bench.run);
  DrawContainer* curve = bench.pane->viewOfSpectrum();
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

}  // namespace
}  // namespace tessivane
