// Benchmarks of the protein masses of a spectrum pane on the large imported run (TESSIVANE_BENCH_MZML,
// the 60-minute run of bench/rawforge/xml-import-bench.sh, imported once by another process), on the
// run's middle MS1 spectrum:
// - a protein spectrum over 10 000 to 60 000 Da on the run's model grid from the spectrum's whole
//   m/z range, built, stored and named (the goal: within 100 ms of the main thread);
// - the bars and legend of six projected masses over a pane 1920 pixels wide (the goal: 4 ms).
#include <benchmark/benchmark.h>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumPaneProteinMasses.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/ProteinMassMarks.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

// Times two pieces of work on one stored spectrum: reconstructing a protein spectrum from it, and
// building the drawables that mark projected masses on its pane. The first call of proteinBench()
// opens the imported store, fills the shared paneEnvironment and picks the spectrum; later calls
// return the same struct. shownPane() reads paneEnvironment, so each benchmark calls
// proteinBench() first and only then makes a pane of its own.
struct ProteinBench {
  Spectrum* spectrum = nullptr;
};

// Imports the run before any thread starts, then the application and the process delegate.
ProteinBench& proteinBench() {
  static ProteinBench bench = [] {
    const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
    if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
    bench::startOffscreenApplication("bench_protein_mass_run");
    // The delegate works in the folder of the imported store, so that the run's URI can be turned
    // into an object ID of that store further down.
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegateIn(store.folder);
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);
    const std::optional<ManagedObjectID> runID =
        delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(store.runURI);
    // No ID for the URI, no object for the ID and an object of another class all end as null here,
    // so the one check below covers them.
    auto* run = runID ? dynamic_cast<Chromatogram*>(context.existingObjectWithID(*runID).value_or(nullptr)) : nullptr;
    if (run == nullptr) bench::failBenchSetup("the imported run is gone");
    const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(*run);
    if (index == nullptr || index->empty()) bench::failBenchSetup("the imported run has no MS1 spectra");
    // The emptiness check above keeps this position in range: 1 spectrum gives position 0, 5 give
    // 2, and 4 also give 2. The time found there is then turned into the spectrum.
    Spectrum* middle = spectrumAtTimePoint(*run, index->timeIndex[index->size() / 2]);
    if (middle == nullptr) bench::failBenchSetup("the run's middle spectrum is missing");
    return ProteinBench{middle};
  }();
  return bench;
}

// Sizes, lays out and draws the pane before returning it, because a caller may read the bounds it
// displays. The caller has to keep the returned pointer for as long as it uses anything reached
// through the manager.
std::shared_ptr<Spectrum_DisplayManager> shownPane(Spectrum& spectrum) {
  auto manager = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                      std::string(Spectrum_DisplayManager::spectrumViewNib), &spectrum);
  manager->setDeviceWidth(1920);
  auto* pane = dynamic_cast<Spectrum_Display*>(manager->view());
  if (pane == nullptr) bench::failBenchSetup("no spectrum pane was made");
  pane->resize(1920, 540);
  pane->show();
  pane->paneLayout().layoutSpectrumPane();
  manager->drawSpectrum();
  return manager;
}

void BM_ProteinSpectrumOverTheModelGrid(benchmark::State& state) {
  ProteinBench& bench = proteinBench();
  const double load = bench::machineLoad();
  auto manager = shownPane(*bench.spectrum);
  const double from = bench.spectrum->startX().value_or(0.0);
  const double to = bench.spectrum->endX().value_or(0.0);
  std::size_t points = 0;
  for (auto _ : state) {
    Expected<SpectrumSingle*> made = manager->proteinMasses().reconstructProteinSpectrum(10'000.0, 60'000.0, from, to);
    // The check, the count and the deletion stay out of the measured time.
    state.PauseTiming();
    if (!made) bench::failBenchSetup("no protein spectrum: " + made.error().description());
    points = (*made)->dataArray().size();
    // The point count is read before this, since the object must not be used once deleted.
    // Deleting it here keeps the spectra of earlier passes from piling up in the context.
    ignoreResult((*made)->managedObjectContext()->deleteObject(*made), "the benchmark's spectrum is new");
    state.ResumeTiming();
  }
  state.counters["stored points"] = static_cast<double>(points);
  state.counters["load"] = load;
}
BENCHMARK(BM_ProteinSpectrumOverTheModelGrid)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_BarsOfSixMassesOver1920Pixels(benchmark::State& state) {
  ProteinBench& bench = proteinBench();
  const double load = bench::machineLoad();
  auto manager = shownPane(*bench.spectrum);
  DrawContainer* layer = manager->infoDisplayManager().view();
  const Rect shown = manager->displayedDataBounds();
  const std::vector<ProjectedMass> masses{{10'000.0, 1.2}, {15'000.0, 0.0}, {22'000.0, 3.5},
                                          {31'000.0, 0.4}, {45'000.0, 12.0}, {60'000.0, 0.0}};
  std::size_t elements = 0;
  for (auto _ : state) {
    // A new list for each pass: the call below appends, so a list kept across passes would grow
    // and the element count would be a running total.
    std::vector<std::shared_ptr<Drawable>> drawn;
    SpectrumInfo_DisplayManager::appendProjectedProteinMasses(drawn, masses, shown, *layer);
    elements = drawn.size();
    benchmark::DoNotOptimize(drawn.data());
  }
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["shown m/z"] = shown.width;
  state.counters["load"] = load;
}
// Unlike the reconstruction, no iteration count is fixed here, so the library repeats the loop
// until its time is long enough to measure.
BENCHMARK(BM_BarsOfSixMassesOver1920Pixels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
