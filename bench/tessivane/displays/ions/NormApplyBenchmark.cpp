// Benchmark of the application of a normalisation: a normalisation group of 200 reference ions
// quantified in 20 chromatograms of one chromatogram group, over which 200 search results of 2,000
// proteins each (one quantified peptide a protein) are linked. Applying the norm values to a run
// stores its normalisation and quantifies every protein of those results in the run anew, on the
// main thread: goal 2 s. Each iteration applies values other than the last one's. Reports proteins/s and the peak memory the world adds.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QtWidgets/QApplication>
#include <memory>
#include <string>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/NormIonGroup.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "support/BenchMemory.h"
#include "support/BenchPaneEnvironment.h"
#include "support/BenchProcessDelegate.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"  // completes the pane type the manager header needs
#include "tessivane/displays/ions/NormGroup_DisplayManager.h"

namespace tessivane {
namespace {

// What the panes of these benchmarks get, set once their store is open.
PaneEnvironment paneEnvironment = bench::benchPaneEnvironment(nullptr);

constexpr int ionCount = 200;
constexpr int runCount = 20;
// With the next constant this gives 400,000 proteins, and as many peptides, since each protein
// gets one. Raising either multiplies the time and memory of the setup as well as the measured
// work.
constexpr int resultCount = 200;
constexpr int proteinsPerResult = 2'000;
// The duration of each run, and the span over which the ions and peptides are spread in time.
constexpr double runMinutes = 60.0;

template <typename T>
T* insertNormBenchObject(ManagedObjectContext& context, std::string_view entity) {
  Expected<T*> object = context.insertNewObject<T>(entity);
  if (!object) bench::failBenchSetup(object.error().description());
  return *object;
}

// What the benchmark needs from the setup. The plain pointers refer to objects of the managed
// object context and own nothing; applied is the first run, and probe is the first protein made,
// looked at after the loop to see that the results were reached.
struct NormApplyWorld {
  std::shared_ptr<NormGroup_DisplayManager> manager;
  NormIonGroup* group = nullptr;
  ChromatogramGroup* runs = nullptr;
  Chromatogram* applied = nullptr;
  ProteinID* probe = nullptr;
  // Two sets of norm values applied in turn, so that every apply stores new values.
  NormValueRows computedValues;
  // The computed values times 1.25, with the same rows and runs.
  NormValueRows scaledValues;
  double setupMegabytes = 0;
};

NormApplyWorld& world() {
  static NormApplyWorld made = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_norm_apply";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    // Made before the delegate and its store, and read at the end of the setup, so the figure
    // covers the store, its objects and the pane but not the application object constructed above.
    bench::PeakResidentProbe memory;
    bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-norm-apply-bench");
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    ManagedObjectContext& context = delegate.managedObjectContext();
    paneEnvironment = bench::benchPaneEnvironment(&context);

    NormApplyWorld built;
    built.runs = insertNormBenchObject<ChromatogramGroup>(context, "ChromatogramGroup");
    std::vector<Chromatogram*> chromatograms;
    for (int index = 0; index < runCount; ++index) {
      auto* run = insertNormBenchObject<Chromatogram>(context, "Chromatogram");
      run->setChromatogramName(fmt::format("Run {}", index + 1));
      run->setDuration(runMinutes);
      run->setIntegratedIonCount(1.0e9 + index * 1.0e7);
      if (!built.runs->mutableChromatograms().insert(run)) bench::failBenchSetup("a run could not join the group");
      chromatograms.push_back(run);
    }
    built.applied = chromatograms.front();

    built.group = insertNormBenchObject<NormIonGroup>(context, "NormIonGroup");
    built.group->setIonGroupName("Bench norms");
    ChromatographicIonSet ions;
    for (int index = 0; index < ionCount; ++index) {
      // The ions lie evenly over the run: ion 100 is put at 60 * 100 / 200 = 30 minutes and the
      // last at 59.7. The product with the double comes first, so no integer division cuts the
      // fractions off.
      auto ion = std::make_shared<ChromatographicNormIon>(400.0 + index, 2, runMinutes * index / ionCount);
      ion->setNormQuantity(1000.0 + index);
      ions.push_back(std::move(ion));
    }
    // The ions have to be in the group before the members are counted, and before the loop below
    // stores quantities through ionSet().
    built.group->addIons(ions);
    built.group->refreshMembersCount();
    built.group->setChromatogram(built.applied);
    built.group->setChromatogramGroup(built.runs);
    built.group->setNormalizedChromatogramGroup(built.runs);
    // Equal to the integrated ion count given to the first run, the one the values are applied to.
    // The other runs have higher counts, up to 1.19e9.
    built.group->setNormTotalIonCount(1.0e9);
    built.group->setTotalIonCountNormalization(true);
    for (Chromatogram* run : chromatograms) {
      // Starts anew for each run, so an ion position gets the same quantity in every run. The
      // values go from 800 to 1160 in steps of 10 and repeat after 37 ions: ion 36 gets 1160 and
      // ion 37 gets 800 again.
      int index = 0;
      for (const std::shared_ptr<ChromatographicIon>& ion : built.group->ionSet())
        if (!ion->setIonVolumeWithValue(800.0 + (index++ % 37) * 10.0, 1, *run)) bench::failBenchSetup("an ion quantity could not be stored");
    }

    for (int r = 0; r < resultCount; ++r) {
      auto* result = insertNormBenchObject<DatabaseSearchResult>(context, "DatabaseSearchResult");
      // Ties the result to the same chromatogram group that is later passed to
      // applyNormValuesForChromatogram; this is the link between the applied run and the proteins
      // to be quantified.
      result->setChromatogramGroup(built.runs);
      for (int p = 0; p < proteinsPerResult; ++p) {
        auto* protein = insertNormBenchObject<ProteinID>(context, "ProteinID");
        protein->setMass(50'000.0 + p);
        protein->setDatabaseSearchResult(result);
        auto* peptide = insertNormBenchObject<PeptideID>(context, "PeptideID");
        peptide->setSequence(fmt::format("PEP{}K{}", r, p));
        peptide->setMzValue(400.0 + p * 0.01);
        peptide->setCharge(2);
        // Spreads the peptides of a result over the whole run as well: peptide 1,000 of 2,000
        // elutes at 30 minutes.
        peptide->setElutionTime(runMinutes * p / proteinsPerResult);
        peptide->setDatabaseSearchResult(result);
        if (!protein->mutablePeptideID().insert(peptide)) bench::failBenchSetup("a peptide could not join its protein");
        // Peptides get a quantity in the applied run only; the other 19 runs have quantities for
        // the reference ions but none for peptides.
        if (!peptide->setIonVolumeValue(1000.0 + p, 0, *built.applied)) bench::failBenchSetup("a peptide quantity could not be stored");
        if (built.probe == nullptr) built.probe = protein;
      }
    }
    if (!context.save()) bench::failBenchSetup("the world could not be saved");

    built.manager = makeManager<NormGroup_DisplayManager>(paneEnvironment, built.group);
    // Computes the rows that normValues() returns, so it has to come before they are read. With
    // fewer than two rows the setup ends instead of measuring an apply with next to nothing in it.
    built.manager->updateNormValuesForChromatogram(built.applied);
    if (built.manager->normValues().size() < 2) bench::failBenchSetup("the norm values were not computed");
    built.computedValues = built.manager->normValues();
    built.scaledValues = built.computedValues;
    // Changes the copy in place through references, so computedValues keeps the original numbers:
    // 0.8 becomes 1.0 in scaledValues and stays 0.8 in the other.
    for (NormValueRow& row : built.scaledValues)
      for (auto& [run, value] : row.values) value *= 1.25;
    built.setupMegabytes = memory.peakAddedMegabytes();
    return built;
  }();
  return made;
}

void BM_ApplyNormValuesToARunWithItsResults(benchmark::State& state) {
  NormApplyWorld& shown = world();
  bool scaled = false;
  for (auto _ : state) {
    state.PauseTiming();
    // The first iteration applies the scaled values, the second the computed ones, and so on in
    // turn. The swap is done while the timer is paused, so only the apply itself is measured.
    scaled = !scaled;
    shown.manager->setNormValues(scaled ? shown.scaledValues : shown.computedValues);
    state.ResumeTiming();
    if (!shown.manager->applyNormValuesForChromatogram(shown.applied, shown.runs))
      bench::failBenchSetup("the norm values could not be applied");
  }
  // Checked once after the loop, outside the timing: an apply that reported success but stored no
  // normalisation, or left the probe protein without a quantity in the run, must not pass as a
  // fast one.
  if (shown.group->chromatogramNormalizationForChromatogram(shown.applied, shown.runs) == nullptr)
    bench::failBenchSetup("no normalisation was stored");
  if (!shown.probe->ionVolumeInChromatogram(shown.applied, nullptr)) bench::failBenchSetup("a protein has no quantity");
  // This kind of counter is multiplied by the number of iterations and divided by the measured
  // time. An apply that takes 2 s for its 400,000 proteins shows as 200,000 proteins/s.
  state.counters["proteins/s"] = benchmark::Counter(static_cast<double>(resultCount) * proteinsPerResult,
                                                    benchmark::Counter::kIsIterationInvariantRate);
  state.counters["world MB"] = shown.setupMegabytes;
}
// An even count, so the scaled and the computed values are applied twice each.
BENCHMARK(BM_ApplyNormValuesToARunWithItsResults)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
}  // namespace tessivane
