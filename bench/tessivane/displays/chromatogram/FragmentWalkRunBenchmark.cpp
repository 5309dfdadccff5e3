// Benchmarks of the arrow walks through the fragment spectra of a precursor on a run recorded with
// parallel fragmentation (the synthetic bench run of the test support: 60 min, 32 windows of 25 m/z,
// 2 s cycles, 1,800 fragment spectra per window; built into a fresh store once per process): one
// step of a held right or left arrow once the fast walk runs (strides of 1 up to 8 spectra, the time
// band of the linked fragment chromatogram pane moved and repainted; the goal: within 5 ms),
//   - BM_HeldArrowStepInFragmentPane: held in the fragment spectrum pane;
//   - BM_HeldArrowStepInFragmentTrace: held in the fragment chromatogram pane.
// "shown ms" is the mean time from a release to the fragment spectrum shown. Each prints the load.
#include <benchmark/benchmark.h>

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <chrono>
#include <memory>
#include <string>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/OffscreenApplication.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using BenchClock = std::chrono::steady_clock;

struct WalkBench {
  testing::ParallelFragmentationRun run;
  std::shared_ptr<Spectrum_DisplayManager> fragmentManager;
  FragSpectrum_Display* fragmentPane = nullptr;
  std::shared_ptr<Spectrum_DisplayManager> traceManager;
  ChromSpectrum_Display* tracePane = nullptr;
};

// The run, then a fragment spectrum pane of the middle window's precursor at 30 min linked
// "ChromFragSpec" to a chromatogram pane of that precursor's fragment trace, both 1920 x 540.
WalkBench& walkBench() {
  static WalkBench bench = [] {
    bench::startOffscreenApplication("bench_fragment_walk_run");
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-fragment-walk-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    registerChromatogramLinkWiring(LinkWiring::shared());
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);
    Expected<testing::ParallelFragmentationRun> built =
        testing::buildParallelFragmentationRun(context, *delegate.dataLibrary(), testing::ParallelFragmentationRunSpec::bench());
    if (!built) bench::failBenchSetup(built.error().message());
    WalkBench made;
    made.run = *built;
    const std::size_t window = made.run.windows.size() / 2;
    const std::vector<FragmentSpectrum*>& spectra = made.run.fragmentSpectra[window];
    made.fragmentManager = makeManager<Spectrum_DisplayManager>(
        paneEnvironment, std::string(Spectrum_DisplayManager::fragSpectrumViewNib), spectra[spectra.size() / 2]);
    made.fragmentManager->setDeviceWidth(1920);
    made.fragmentPane = dynamic_cast<FragSpectrum_Display*>(made.fragmentManager->view());
    ChromatogramSpectrum* trace = nullFragmentChromatogram(*made.run.run);
    if (made.fragmentPane == nullptr || trace == nullptr) bench::failBenchSetup("the fragment spectrum pane was not made");
    trace->setPrecursorSelection(made.run.windows[window]);
    made.traceManager = makeManager<Spectrum_DisplayManager>(
        paneEnvironment, std::string(Spectrum_DisplayManager::chromSpectrumViewNib), trace);
    made.traceManager->setDeviceWidth(1920);
    made.tracePane = dynamic_cast<ChromSpectrum_Display*>(made.traceManager->view());
    if (made.tracePane == nullptr) bench::failBenchSetup("the fragment chromatogram pane was not made");
    for (Spectrum_Display* pane : {static_cast<Spectrum_Display*>(made.fragmentPane), static_cast<Spectrum_Display*>(made.tracePane)}) {
      pane->resize(1920, 540);
      pane->show();
    }
    if (!Link::make(made.fragmentManager.get(), made.traceManager.get())
             ->registerForLink(LinkKinds::value(LinkKind::ChromFragSpec), true))
      bench::failBenchSetup("the panes could not be linked");
    QApplication::processEvents();
    return made;
  }();
  return bench;
}

// Steps of a held arrow in pane: each walk runs 200 steps (a held key of 10 s: strides 1, 2, 4, then
// 8), is released and turns round.
void heldArrowSteps(benchmark::State& state, Spectrum_Display& pane) {
  const double load = bench::machineLoad();
  double now = 0.0;
  pane.gestureTracker().setClock([&now] { return now; });
  const auto key = [&pane](QEvent::Type type, int arrow, bool repeat) {
    QKeyEvent event(type, arrow, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(&pane, &event);
  };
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
        shownMilliseconds += std::chrono::duration<double, std::milli>(BenchClock::now() - released).count();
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
  pane.gestureTracker().setClock([] { return std::chrono::duration<double>(BenchClock::now().time_since_epoch()).count(); });
  state.counters["shown ms"] = walks > 1 ? shownMilliseconds / static_cast<double>(walks - 1) : 0.0;
  state.counters["load"] = load;
}

void BM_HeldArrowStepInFragmentPane(benchmark::State& state) { heldArrowSteps(state, *walkBench().fragmentPane); }
BENCHMARK(BM_HeldArrowStepInFragmentPane)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_HeldArrowStepInFragmentTrace(benchmark::State& state) { heldArrowSteps(state, *walkBench().tracePane); }
BENCHMARK(BM_HeldArrowStepInFragmentTrace)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace
}  // namespace tessivane
