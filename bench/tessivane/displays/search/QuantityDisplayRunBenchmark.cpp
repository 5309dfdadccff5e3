// Benchmarks of a quantity display on the large imported run (TESSIVANE_BENCH_MZML, the 60-minute
// run of bench/rawforge/xml-import-bench.sh, imported once by another process): from the click on a
// peptide's quantity to its quantitative ion chromatogram drawn in the linked chromatogram pane, the
// quantification done again synchronously and the trace stored with its file; once for one m/z
// (plain) and once for the isotope pattern (multiple isotopes). Goal: 150 ms on one core (run the
// binary under taskset -c 2). The peptide is put at the most intense point of the MS1 spectrum at
// 30 minutes, doubly charged.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "operations/RunOperations.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/Spectrum.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "support/BenchLoad.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "support/BenchRunImport.h"
#include "support/ImportedBenchStore.h"
#include "support/OffscreenApplication.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

using BenchClock = std::chrono::steady_clock;

struct QuantityBench {
  Chromatogram* run = nullptr;
  PeptideID* peptide = nullptr;
  std::shared_ptr<DatabaseSearchPeptide_DisplayManager> peptidePane;
  std::shared_ptr<Spectrum_DisplayManager> chromatogramPane;
};

// The peptide at the base peak of the spectrum at 30 minutes.
PeptideID* peptideAtBasePeak(ManagedObjectContext& context, Chromatogram& run, DatabaseSearchResult& result) {
  Spectrum* spectrum = spectrumAtTimePoint(run, 30.0);
  if (spectrum == nullptr) bench::failBenchSetup("the run has no spectrum at 30 minutes");
  const std::vector<XYPoint> points = spectrum->dataArray();
  if (points.empty()) bench::failBenchSetup("the spectrum at 30 minutes has no points");
  const XYPoint base = *std::max_element(points.begin(), points.end(), [](const XYPoint& a, const XYPoint& b) { return a.y < b.y; });
  auto* peptide = context.insertNewObject<PeptideID>("PeptideID").value_or(nullptr);
  if (peptide == nullptr) bench::failBenchSetup("no peptide could be made");
  peptide->setSequence("PEPTIDEK");
  peptide->setMzValue(base.x);
  peptide->setCharge(2);
  peptide->setElutionTime(spectrum->startX2().value_or(30.0));
  peptide->setElutionTimeMeasured(spectrum->startX2().value_or(30.0));
  peptide->setDatabaseSearchResult(&result);
  return peptide;
}

QuantityBench& quantityBench() {
  static QuantityBench bench = [] {
    const std::optional<std::filesystem::path> input = bench::benchMzMLInput();
    if (!input) bench::failBenchSetup(bench::missingBenchMzMLInput);
    const bench::ImportedBenchStore& store = bench::importedBenchStoreOnce(*input);
    bench::startOffscreenApplication("bench_quantity_display_run");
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
    auto* result = context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult").value_or(nullptr);
    if (result == nullptr) bench::failBenchSetup("no search result could be made");
    result->setChromatogram(run);
    QuantityBench made;
    made.run = run;
    made.peptide = peptideAtBasePeak(context, *run, *result);
    made.peptidePane = makeManager<DatabaseSearchPeptide_DisplayManager>(paneEnvironment, result);
    // The chromatogram pane a first click made, linked to the peptide pane.
    made.chromatogramPane = makeManager<Spectrum_DisplayManager>(
        paneEnvironment, std::string(Spectrum_DisplayManager::chromSpectrumViewNib), totalIonChromatogram(*run));
    made.chromatogramPane->setDeviceWidth(1920);
    made.chromatogramPane->view()->resize(960, 400);
    made.chromatogramPane->view()->show();
    if (!Link::make(made.peptidePane.get(), made.chromatogramPane.get())->registerForLink(LinkKinds::value(LinkKind::IonChromatogram), true))
      bench::failBenchSetup("the chromatogram pane could not be linked");
    return made;
  }();
  return bench;
}

void clickToDrawnTrace(benchmark::State& state, bool multipleIsotopes) {
  QuantityBench& bench = quantityBench();
  QuantitativeChromatogramPresenter presenter(
      *bench.peptidePane, QuantitativeChromatogramPresenter::Settings{.quantifyByPeakMatching = true, .multipleIsotopes = multipleIsotopes});
  const QuantitativeChromatogramPresenter::QuantityStore store = [&bench](double quantity, std::int64_t type) {
    bench.peptidePane->setIonVolumeValue(quantity, *bench.peptide, type, *bench.run, static_cast<MolecularReferenceGroup*>(nullptr));
  };
  double longest = 0.0;
  std::int64_t changing = 0;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    // Alternating modes, so that each click fits and integrates anew.
    const QuantitativeChromatogramPresenter::Outcome shown = presenter.present(
        QuantitativeChromatogramPresenter::Request{.peptide = bench.peptide,
                                                   .chromatogram = bench.run,
                                                   .storedVolume = bench.peptide->ionVolumeFor(bench.run),
                                                   .changing = (changing++ % 2) == 1},
        store);
    longest = std::max(longest, std::chrono::duration<double, std::milli>(BenchClock::now() - start).count());
    if (shown.chromatogramPane == nullptr) bench::failBenchSetup("no trace was shown");
  }
  const SpectrumSingle* trace = bench.chromatogramPane->spectrum();
  state.counters["max ms"] = longest;
  state.counters["points"] = trace != nullptr ? static_cast<double>(trace->dataArray().size()) : 0.0;
  state.counters["load"] = bench::machineLoad();
}

void BM_ClickToDrawnTracePlain(benchmark::State& state) { clickToDrawnTrace(state, false); }
BENCHMARK(BM_ClickToDrawnTracePlain)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_ClickToDrawnTraceMultipleIsotopes(benchmark::State& state) { clickToDrawnTrace(state, true); }
BENCHMARK(BM_ClickToDrawnTraceMultipleIsotopes)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
}  // namespace tessivane
