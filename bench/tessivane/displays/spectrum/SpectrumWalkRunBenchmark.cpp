// Benchmark of the arrow walk of a spectrum pane on the large imported run (TESSIVANE_BENCH_MZML,
// the 60-minute run of bench/rawforge/xml-import-bench.sh, imported once by another process): one
// step of a held right or left arrow once the fast walk runs (strides of 1 up to 8 spectra and the
// marker drawn in the linked pane; the goal: within 5 ms), on one core. The linked pane draws
// nothing, so that the step measures the walk through the run; "shown ms" is the mean time the pane
// took to show the spectrum reached at each release.
#include <benchmark/benchmark.h>

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <chrono>
#include <memory>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

// Imports the run before any thread starts, then the application and the process delegate.
Chromatogram& walkedRun() {
  static Chromatogram* run = [] {
    const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
    if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
    bench::startOffscreenApplication("bench_spectrum_walk_run");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegateIn(store.folder);
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);
    const std::optional<ManagedObjectID> runID =
        delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(store.runURI);
    auto* found = runID ? dynamic_cast<Chromatogram*>(context.existingObjectWithID(*runID).value_or(nullptr)) : nullptr;
    if (found == nullptr) bench::failBenchSetup("the imported run is gone");
    return found;
  }();
  return *run;
}

// The linked chromatogram pane, drawing nothing.
class SilentMarkerPane : public DisplayPane_DisplayManager, public LinkedMarkerDrawer {
public:
  void redrawLinkMarkers() override {}
  void drawLinkMarkerForSpectrum(SpectrumSingle&, Link&) override { ++marked; }
  std::size_t marked = 0;
};

class DroppedTasks final : public DelayedTaskScheduler {
public:
  void scheduleAfter(std::chrono::nanoseconds, Task) override {}
};

void BM_HeldArrowStep(benchmark::State& state) {
  Chromatogram& run = walkedRun();
  const double load = bench::machineLoad();
  DroppedTasks tasks;
  PaneEnvironment environment = paneEnvironment;
  environment.delayedTasks = &tasks;
  auto manager = makeManager<Spectrum_DisplayManager>(
      environment, std::string(Spectrum_DisplayManager::spectrumViewNib), firstSpectrum(run));
  manager->setDeviceWidth(1920);
  auto* pane = dynamic_cast<Spectrum_Display*>(manager->view());
  pane->resize(1920, 540);
  pane->show();
  auto marker = makeManager<SilentMarkerPane>(paneEnvironment);
  Link::make(manager.get(), marker.get())->registerForLink(LinkKinds::value(LinkKind::ChromSpec), true);
  double now = 0.0;
  pane->gestureTracker().setClock([&now] { return now; });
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
        const auto released = std::chrono::steady_clock::now();
        key(QEvent::KeyRelease, arrow, false);
        shownMilliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - released).count();
        arrow = arrow == Qt::Key_Right ? Qt::Key_Left : Qt::Key_Right;
      }
      ++walks;
      now += 10.0;
      key(QEvent::KeyPress, arrow, false);
      now += 0.7;  // past the wait before the fast walk
      key(QEvent::KeyPress, arrow, true);
      steps = 0;
      state.ResumeTiming();
    }
    now += 0.05;
    key(QEvent::KeyPress, arrow, true);
    ++steps;
  }
  key(QEvent::KeyRelease, arrow, false);
  state.counters["markers"] = static_cast<double>(marker->marked);
  state.counters["shown ms"] = walks > 1 ? shownMilliseconds / static_cast<double>(walks - 1) : 0.0;
  state.counters["load"] = load;
}
BENCHMARK(BM_HeldArrowStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
