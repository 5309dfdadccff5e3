// IdentificationQuantitiesBenchmark - the quantities of a search result's peptides and proteins:
// storing the quantities of 5,000 peptides in 20 chromatograms one by one (plain and for one
// reference) with the save, and recalculating all quantities of 5,000 proteins in those 20
// chromatograms with two reference groups each (a molecular reference group and a reference
// protein group). Reports peptide quantities/s and proteins/s, and the peak memory a case adds.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PeptideID.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

// Two cases share one fixture: makeQuantifiedResult saves a result and QuantifiedResult keeps
// pointers to its objects, then storeAllPeptideQuantities stores the peptide values before any
// protein is calculated. The storing case builds and removes the fixture with the timer paused, so
// only the setters and the save are timed. The recalculating case builds it once, gives the
// proteins their first quantities untimed, and then times repeated recalculation over the same
// objects. Failed inserts, stores and saves end in bench::failBenchSetup.
constexpr int quantifiedPeptides = 5'000;
constexpr int quantifiedChromatograms = 20;
constexpr int peptidesPerQuantifiedProtein = 1;

template <typename T>
T* insertQuantityBenchObject(ManagedObjectContext& context, std::string_view entity) {
  Expected<T*> object = context.insertNewObject<T>(entity);
  // failBenchSetup must not return: the dereference below has no other guard against a failed
  // insert.
  if (!object) bench::failBenchSetup(object.error().description());
  return *object;
}

// Plain pointers to objects inserted into the context. The struct frees nothing, and the pointers
// are not to be used once the context has been reset.
struct QuantifiedResult {
  DatabaseSearchResult* result = nullptr;
  std::vector<ProteinID*> proteins;
  std::vector<PeptideID*> peptides;
  std::vector<Chromatogram*> chromatograms;
};

// A result of 5,000 proteins with one peptide each, and 20 chromatograms with both reference groups.
QuantifiedResult makeQuantifiedResult(ManagedObjectContext& context) {
  QuantifiedResult made;
  made.result = insertQuantityBenchObject<DatabaseSearchResult>(context, "DatabaseSearchResult");
  auto* references = insertQuantityBenchObject<MolecularReferenceGroup>(context, "MolecularReferenceGroup");
  auto* referenceProteins = insertQuantityBenchObject<ProteinGroup>(context, "ProteinGroup");
  for (int c = 0; c < quantifiedChromatograms; ++c) {
    auto* chromatogram = insertQuantityBenchObject<Chromatogram>(context, "Chromatogram");
    chromatogram->setMolecularReferenceGroup(references);
    chromatogram->setReferenceProteinGroup(referenceProteins);
    made.chromatograms.push_back(chromatogram);
  }
  // The division keeps the total at 5,000 peptides when more are put under one protein: 5 per
  // protein would give 1,000 proteins.
  for (int p = 0; p < quantifiedPeptides / peptidesPerQuantifiedProtein; ++p) {
    auto* protein = insertQuantityBenchObject<ProteinID>(context, "ProteinID");
    protein->setMass(50'000.0 + p);
    protein->setDatabaseSearchResult(made.result);
    made.proteins.push_back(protein);
    for (int k = 0; k < peptidesPerQuantifiedProtein; ++k) {
      auto* peptide = insertQuantityBenchObject<PeptideID>(context, "PeptideID");
      // p and k together keep the sequences distinct. With one peptide per protein they run from
      // PEP0K0 to PEP4999K0, and the m/z values from 400.00 to 449.99.
      peptide->setSequence(fmt::format("PEP{}K{}", p, k));
      peptide->setMzValue(400.0 + p * 0.01);
      peptide->setCharge(2);
      peptide->setElutionTime(10.0 + p * 0.001);
      peptide->setDatabaseSearchResult(made.result);
      if (!protein->mutablePeptideID().insert(peptide)) bench::failBenchSetup("a peptide could not join its protein");
      made.peptides.push_back(peptide);
    }
  }
  // Saved here so that the caller's later save has only the quantities left to write.
  if (!context.save()) bench::failBenchSetup("the result could not be saved");
  return made;
}

void storeAllPeptideQuantities(QuantifiedResult& made) {
  for (Chromatogram* chromatogram : made.chromatograms) {
    // The dereference is unchecked and relies on makeQuantifiedResult having set the group on each
    // chromatogram.
    const ManagedObjectID reference = chromatogram->molecularReferenceGroup()->objectID();
    double value = 1.0;
    for (PeptideID* peptide : made.peptides) {
      if (!peptide->setIonVolumeValue(value, 0, *chromatogram)) bench::failBenchSetup("a quantity could not be stored");
      if (!peptide->setIonVolumeValue(value / 2, 0, *chromatogram, reference))
        bench::failBenchSetup("a reference quantity could not be stored");
      value += 1.0;
    }
  }
}

void removeQuantifiedResult(ManagedObjectContext& context, QuantifiedResult& made) {
  // The groups are reached through the result, so they have to go before it does.
  for (IonVolumeGroup* group : made.result->ionVolumeGroups())
    if (!context.deleteObject(group)) bench::failBenchSetup("a group could not be removed");
  if (!context.deleteObject(made.result) || !context.save()) bench::failBenchSetup("the result could not be removed");
  context.reset();
}

void BM_StorePeptideQuantities(benchmark::State& state) {
  ManagedObjectContext& context =
      bench::installBenchProcessDelegate("identification-quantities").managedObjectContext();
  double peakMegabytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QuantifiedResult made = makeQuantifiedResult(context);
    // Made after the fixture and before the timer resumes, so the fixture does not count as added
    // memory and the probe's own setup is not timed.
    bench::PeakResidentProbe probe;
    state.ResumeTiming();

    storeAllPeptideQuantities(made);
    if (!context.save()) bench::failBenchSetup("the quantities could not be saved");

    state.PauseTiming();
    peakMegabytes = std::max(peakMegabytes, probe.peakAddedMegabytes());
    // The plain and the reference values of a chromatogram must share one group: 20 groups, not
    // 40.
    if (made.result->ionVolumeGroups().size() != quantifiedChromatograms)
      bench::failBenchSetup("one ion volume group per chromatogram was expected");
    removeQuantifiedResult(context, made);
    state.ResumeTiming();
  }
  // This kind of counter multiplies by the iteration count itself, so the figure given is that of
  // a single round.
  state.counters["peptide quantities/s"] =
      benchmark::Counter(static_cast<double>(quantifiedPeptides) * quantifiedChromatograms * 2,
                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak MB"] = peakMegabytes;
}
BENCHMARK(BM_StorePeptideQuantities)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecalculateAllProteinQuantities(benchmark::State& state) {
  ManagedObjectContext& context =
      bench::installBenchProcessDelegate("identification-quantities").managedObjectContext();
  QuantifiedResult made = makeQuantifiedResult(context);
  storeAllPeptideQuantities(made);
  // The first 5,000 x 20 = 100,000 calculations stay outside the timed loop, which then starts
  // from proteins already calculated and saved.
  for (ProteinID* protein : made.proteins)
    for (Chromatogram* chromatogram : made.chromatograms) protein->calculateQuantityForChromatogram(chromatogram);
  if (!context.save()) bench::failBenchSetup("the quantities could not be saved");
  double peakMegabytes = 0;
  for (auto _ : state) {
    bench::PeakResidentProbe probe;
    for (ProteinID* protein : made.proteins) protein->recalculateAllProteinQuantities();
    state.PauseTiming();
    peakMegabytes = std::max(peakMegabytes, probe.peakAddedMegabytes());
    // Samples the first protein only, but in each chromatogram, asking for its quantity against
    // the reference protein group.
    for (Chromatogram* chromatogram : made.chromatograms)
      if (!made.proteins.front()->ionVolumeInChromatogram(chromatogram, chromatogram->referenceProteinGroup()))
        bench::failBenchSetup("a protein lost quantities");
    state.ResumeTiming();
  }
  state.counters["proteins/s"] =
      benchmark::Counter(static_cast<double>(made.proteins.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak MB"] = peakMegabytes;
}
// The second round recalculates the same proteins as the first, with no save between them.
BENCHMARK(BM_RecalculateAllProteinQuantities)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace tessivane
