// QuantitationTextExportBenchmark - the five text and XML writers of protein quantities over a
// made-up search group of 5,000 joined proteins with 4 joined peptides each (20,000) quantified in
// 20 chromatograms, and a protein group of the same shape: the text table, the XML document and the
// MaxQuant-layout table of the search group, its peptide list, and the protein group's peptide
// list. The store is made and saved once and read back before the first case (not measured).
// Reports the wall time of each writer, MB written, the peak resident memory during the write and
// what it added. The whole text of each file is built in memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "exchange/PeptideListExport.h"
#include "exchange/ProteinQuantitationExport.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

// These counts apply to the search group and to the protein group alike, so the store ends up with
// 10,000 protein objects, 40,000 peptide objects and one set of 20 chromatograms that both groups
// share.
constexpr int quantitationBenchProteins = 5000;
constexpr int quantitationBenchPeptidesPerProtein = 4;
constexpr int quantitationBenchRuns = 20;

// Ends the benchmark through failBenchSetup when the insert fails. The dereference after it relies
// on that call not returning, because a failed Expected holds no pointer.
template <typename T> T* insertedForQuantitationBench(ManagedObjectContext& context, std::string_view entity) {
  Expected<T*> object = context.insertNewObject<T>(entity);
  if (!object) bench::failBenchSetup(object.error().description());
  return *object;
}

// IDs are kept instead of pointers because each case resets the context and then has to find the
// join or the group again in the store.
struct QuantitationBenchObjects {
  ManagedObjectID join;
  ManagedObjectID proteinGroup;
};

// Builds one protein's archived quantities, one entry per run, keyed by the chromatogram itself.
// Protein 3 in run 2 gets 1000 + 51 + 2 = 1053. A protein's values rise by 1 from run to run and
// by 17 from one protein to the next, so the ranges of neighbours overlap: run 17 of one protein
// equals run 0 of the next.
ArchivedBytes quantitiesOver(const std::vector<Chromatogram*>& runs, int protein) {
  ProteinQuantityMap quantities;
  for (std::size_t run = 0; run < runs.size(); ++run)
    quantities[proteinQuantityKey(*runs[run])] = 1000.0 + 17.0 * protein + static_cast<double>(run);
  return archivedProteinQuantities(quantities);
}

// Fills a join that the caller has already inserted, and leaves saving to the caller. The members
// must be the chromatograms of the given group, since the quantities are keyed by them.
void makeSearchGroup(ManagedObjectContext& context, ChromatogramGroup* runs, const std::vector<Chromatogram*>& members,
                     DatabaseSearchJoin* join) {
  join->setName("bench join");
  join->setChromatogramGroup(runs);
  for (int p = 0; p < quantitationBenchProteins; ++p) {
    auto* protein = insertedForQuantitationBench<ProteinIDJoined>(context, "ProteinIDJoined");
    protein->setProteinAccession(fmt::format("P{:06}", p));
    protein->setProteinDescription(fmt::format("Protein number {}", p));
    protein->setIdNumber(p + 1);
    // Masses run from 10,000 for the first protein to 74,987 for the last, so no two proteins
    // share one.
    protein->setMass(10000.0 + 13.0 * p);
    protein->setQuantity(quantitiesOver(members, p));
    protein->setDatabaseSearchJoin(join);
    for (int k = 0; k < quantitationBenchPeptidesPerProtein; ++k) {
      auto* peptide = insertedForQuantitationBench<PeptideIDJoined>(context, "PeptideIDJoined");
      peptide->setSequence("PEPTIDEK");
      peptide->setCharge(2);
      // The term p * 4 + k numbers the peptides across all proteins from 0 to 19,999, which
      // spreads the m/z values from 400.00 to 599.99 without repeats. The 4 has to follow
      // quantitationBenchPeptidesPerProtein if that changes, or the numbers overlap or leave gaps.
      peptide->setMzValue(400.0 + 0.01 * (p * 4 + k));
      peptide->setRawFileName("run.raw");
      // A peptide is tied to the join directly as well as to its protein, so it can be reached
      // from either side.
      peptide->setDatabaseSearchJoin(join);
      peptide->setProteinIDJoined(protein);
    }
  }
}

// Mirrors makeSearchGroup with the same names, sequences and quantities, but on the Protein and
// Peptide entities, and without masses, ID numbers, m/z values or raw file names.
void makeProteinGroup(ManagedObjectContext& context, ChromatogramGroup* runs, const std::vector<Chromatogram*>& members,
                      ProteinGroup* group) {
  group->setName("bench group");
  group->setChromatogramGroup(runs);
  for (int p = 0; p < quantitationBenchProteins; ++p) {
    auto* protein = insertedForQuantitationBench<Protein>(context, "Protein");
    protein->setName(fmt::format("P{:06}", p));
    protein->setInfo(fmt::format("Protein number {}", p));
    protein->setQuantity(quantitiesOver(members, p));
    protein->setProteinGroup(group);
    for (int k = 0; k < quantitationBenchPeptidesPerProtein; ++k) {
      auto* peptide = insertedForQuantitationBench<Peptide>(context, "Peptide");
      peptide->setSequence("PEPTIDEK");
      peptide->setChargeState(2);
      peptide->setProtein(protein);
    }
  }
}

// The runs come first because the quantities of both groups are keyed by them. Everything is saved
// in one go at the end, so a failed insert ends the program before any of it is saved here.
QuantitationBenchObjects quantitationBenchObjects(ManagedObjectContext& context) {
  auto* runs = insertedForQuantitationBench<ChromatogramGroup>(context, "ChromatogramGroup");
  std::vector<Chromatogram*> members;
  for (int run = 0; run < quantitationBenchRuns; ++run) {
    auto* chromatogram = insertedForQuantitationBench<Chromatogram>(context, "Chromatogram");
    chromatogram->setChromatogramName(fmt::format("Run {}", run));
    chromatogram->setRawFileName(fmt::format("run{}.raw", run));
    if (!runs->mutableChromatograms().insert(chromatogram)) bench::failBenchSetup("a run could not join its group");
    members.push_back(chromatogram);
  }
  auto* join = insertedForQuantitationBench<DatabaseSearchJoin>(context, "DatabaseSearchJoin");
  makeSearchGroup(context, runs, members, join);
  auto* group = insertedForQuantitationBench<ProteinGroup>(context, "ProteinGroup");
  makeProteinGroup(context, runs, members, group);
  if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().description());
  // The IDs are read before the reset, while join and group still point to live objects of the
  // context.
  QuantitationBenchObjects objects{join->objectID(), group->objectID()};
  context.reset();
  return objects;
}

using QuantitationWriter = std::function<Expected<void>(ManagedObjectContext&, const QuantitationBenchObjects&,
                                                        const std::filesystem::path&)>;

// One null check covers three cases: the lookup failed, it gave no object, or the object has
// another type, where dynamic_cast yields null.
template <typename T> T& benchObject(ManagedObjectContext& context, const ManagedObjectID& id) {
  auto* object = dynamic_cast<T*>(context.existingObjectWithID(id).value_or(nullptr));
  if (object == nullptr) bench::failBenchSetup("a benchmark object is gone");
  return *object;
}

// Shared body of the five cases. The writer finds its own root object by ID, so each case differs
// only in the function it passes.
void runQuantitationWriter(benchmark::State& state, const QuantitationWriter& writer) {
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-quantitation-export-bench");
  ManagedObjectContext& context = delegate.managedObjectContext();
  // A function-local static, so whichever case runs first builds the store and the later ones
  // reuse its IDs. This also holds when a filter selects a single case. It requires the delegate
  // installed by later calls to work on that same store.
  static const QuantitationBenchObjects objects = quantitationBenchObjects(context);
  const std::filesystem::path output = bench::makeBenchFolder("tessivane-quantitation-export") / "export.txt";
  const double load = bench::machineLoad();
  double seconds = 0;
  double peakResident = 0;
  double addedResident = 0;
  for (auto _ : state) {
    context.reset();  // every case reads the objects from the store
    bench::PeakStatusSampler resident("VmRSS");
    bench::PeakResidentProbe added;
    // The clock starts after the reset and the memory probes are set up, so "wall s" leaves them
    // out. It does include the object lookup inside the writer and the loading of objects from the
    // store. The framework's own time covers the whole loop body.
    const auto start = std::chrono::steady_clock::now();
    if (Expected<void> written = writer(context, objects, output); !written)
      bench::failBenchSetup(written.error().description());
    // Assigned rather than summed, so the counters describe the last iteration, which is the only
    // one with Iterations(1).
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peakResident = resident.peakMegabytes();
    addedResident = added.peakAddedMegabytes();
  }
  state.counters["wall s"] = seconds;
  // Decimal megabytes, unlike the memory counters in MiB. The size has to be read before the file
  // is removed below.
  state.counters["MB written"] = static_cast<double>(std::filesystem::file_size(output)) / 1e6;
  state.counters["VmRSS peak MiB"] = peakResident;
  state.counters["RSS added MiB"] = addedResident;
  state.counters["load"] = load;
  std::filesystem::remove(output);
}

void BM_SearchGroupQuantitationText(benchmark::State& state) {
  runQuantitationWriter(state, [](ManagedObjectContext& context, const QuantitationBenchObjects& objects,
                                  const std::filesystem::path& file) {
    return saveProteinQuantitationsAsText(benchObject<DatabaseSearchJoin>(context, objects.join), file);
  });
}

void BM_SearchGroupQuantitationXML(benchmark::State& state) {
  runQuantitationWriter(state, [](ManagedObjectContext& context, const QuantitationBenchObjects& objects,
                                  const std::filesystem::path& file) {
    return saveProteinQuantitationsAsXML(benchObject<DatabaseSearchJoin>(context, objects.join), file, "urn:bench");
  });
}

void BM_SearchGroupMaxQuantTable(benchmark::State& state) {
  runQuantitationWriter(state, [](ManagedObjectContext& context, const QuantitationBenchObjects& objects,
                                  const std::filesystem::path& file) {
    return saveProteinQuantitationsAsMaxQuantProteinGroups(benchObject<DatabaseSearchJoin>(context, objects.join),
                                                           file);
  });
}

void BM_SearchGroupPeptideList(benchmark::State& state) {
  runQuantitationWriter(state, [](ManagedObjectContext& context, const QuantitationBenchObjects& objects,
                                  const std::filesystem::path& file) {
    return saveIdentifiedPeptides(benchObject<DatabaseSearchJoin>(context, objects.join), file);
  });
}

// The one case that starts from the protein group; the other four read the search join.
void BM_ProteinGroupPeptideList(benchmark::State& state) {
  runQuantitationWriter(state, [](ManagedObjectContext& context, const QuantitationBenchObjects& objects,
                                  const std::filesystem::path& file) {
    return savePeptides(benchObject<ProteinGroup>(context, objects.proteinGroup), file);
  });
}

// Real time is used so that the figure is elapsed time and not the CPU time of the benchmark
// thread, which would miss waiting on the disk.
BENCHMARK(BM_SearchGroupQuantitationText)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchGroupQuantitationXML)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchGroupMaxQuantTable)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchGroupPeptideList)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProteinGroupPeptideList)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
