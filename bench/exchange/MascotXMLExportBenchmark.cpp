// MascotXMLExportBenchmark - the streamed Mascot search results XML export of a made-up search
// result of 5,000 proteins and 50,000 peptide identifications (10 a protein, each with 40 fragment
// ions), saved to the store before the case (not measured). Reports hits/s and queries/s of the
// whole export, MB written, and the peak resident memory during the export beside the resident
// size before it: streamed in chunks of 200, the export should add little whatever the result's size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/FragmentIonData.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "exchange/DatabaseSearchResultMascotXMLExport.h"

namespace tessivane {
namespace {

using MascotBenchClock = std::chrono::steady_clock;

// Query numbers run on across proteins, so the last one is 5000 × 10 = 50,000, and the values
// derived from the query number below scale with these counts.
constexpr int mascotBenchProteins = 5000;
constexpr int mascotBenchPeptidesPerProtein = 10;
constexpr int mascotBenchIons = 40;

// The object is dereferenced right after the check, so this relies on failBenchSetup not
// returning.
template <typename T> T* insertedForMascotBench(ManagedObjectContext& context, std::string_view entity) {
  Expected<T*> object = context.insertNewObject<T>(entity);
  if (!object) bench::failBenchSetup(object.error().description());
  return *object;
}

// The result, made and saved once per process; its ID.
ManagedObjectID mascotBenchResult(ManagedObjectContext& context) {
  auto* result = insertedForMascotBench<DatabaseSearchResult>(context, DatabaseSearchResult::entityName);
  result->setDatabaseSearchResultName("bench");
  std::vector<FragmentIonPeak> ions;
  // The peaks rise evenly from (150.0, 1000.0) to (1074.3, 13129.0) at ion 39.
  for (int ion = 0; ion < mascotBenchIons; ++ion) ions.push_back({150.0 + 23.7 * ion, 1000.0 + 311.0 * ion});
  // The ions are encoded once and the same data is set on every peptide, which keeps the set-up
  // short while each query still has its full ion list.
  const Data ionData = ionDataFromFragmentIons(ions);
  int query = 0;
  for (int p = 0; p < mascotBenchProteins; ++p) {
    auto* protein = insertedForMascotBench<ProteinID>(context, ProteinID::entityName);
    protein->setProteinAccession("P" + std::to_string(100000 + p));
    protein->setProteinDescription("Protein number " + std::to_string(p));
    // Scatters the scores between 20 and 1019 instead of letting them rise with p: protein 1 gets
    // 939. As 7919 and 1000 share no factor, the scores repeat only after 1000 proteins.
    protein->setScore(20.0 + (p * 7919) % 1000);
    protein->setMass(10000.0 + 13.0 * p);
    protein->setDatabaseSearchResult(result);
    for (int k = 0; k < mascotBenchPeptidesPerProtein; ++k) {
      auto* peptide = insertedForMascotBench<PeptideID>(context, PeptideID::entityName);
      // Counts from 1 and is not reset for a new protein: p = 2 and k = 3 give query 24.
      peptide->setQueryNumber(++query);
      peptide->setRank(1);
      peptide->setSequence("PEPTIDEK");
      peptide->setCharge(2);
      peptide->setMzValue(400.0 + 0.01 * query);
      // Keeps in step with the m/z value at charge 2: query 100 has m/z 401.0 and mass 800.0,
      // about twice the m/z less two protons.
      peptide->setCalculatedMass(798.0 + 0.02 * query);
      peptide->setScore(10.0 + query % 70);
      peptide->setElutionTime(0.001 * query);
      peptide->setIonData(ionData);
      peptide->setDatabaseSearchResult(result);
      // Peptides are linked both to the result and to their protein. This insert can fail, and a
      // lost link would leave the protein with fewer peptides than the case promises.
      if (!protein->mutablePeptideID().insert(peptide)) bench::failBenchSetup("a peptide could not join its protein");
    }
  }
  if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().description());
  // The ID is read before the reset, after which the result pointer is no longer used; the
  // benchmark fetches the object again by this ID.
  const ManagedObjectID id = result->objectID();
  context.reset();
  return id;
}

void BM_MascotXMLExport(benchmark::State& state) {
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("tessivane-mascot-export-bench");
  ManagedObjectContext& context = delegate.managedObjectContext();
  // Being static, the result is made on the first call only, even if the library calls this
  // function again.
  static const ManagedObjectID resultID = mascotBenchResult(context);
  const std::filesystem::path output = bench::makeBenchFolder("tessivane-mascot-export") / "export.xml";
  // A failed fetch becomes null and the cast of null stays null, so the one test below covers a
  // missing object and one of another type.
  auto* result = dynamic_cast<DatabaseSearchResult*>(context.existingObjectWithID(resultID).value_or(nullptr));
  if (result == nullptr) bench::failBenchSetup("the result is gone");
  double seconds = 0;
  double peakResident = 0;
  double addedResident = 0;
  std::int64_t hits = 0;
  std::int64_t queries = 0;
  const double load = bench::machineLoad();
  for (auto _ : state) {
    // Both memory probes are made before the clock starts, so their set-up is not in the wall
    // time.
    bench::PeakStatusSampler resident("VmRSS");
    bench::PeakResidentProbe added;
    // The completion block captures these by reference, so they must live until it has run; the
    // wait below keeps this scope open.
    std::optional<Error> failure;
    bool done = false;
    const auto start = MascotBenchClock::now();
    saveAsMascotXMLToFileWithProgressUpdaterAndCompletionBlock(
        delegate.services(), *result, output, {}, [&](bool, std::optional<Error> error, std::int64_t written, std::int64_t peptides) {
          failure = std::move(error);
          hits = written;
          queries = peptides;
          // Set last, because the wait ends on it and the other values are read right after.
          done = true;
        });
    // The wait gives up after an hour. With no failure recorded, the message therefore means that
    // the completion block did not run in time.
    if (!MainQueue::shared().runUntil([&] { return done; }, std::chrono::hours(1)) || failure)
      bench::failBenchSetup(failure ? failure->description() : "the export did not end");
    seconds = std::chrono::duration<double>(MascotBenchClock::now() - start).count();
    peakResident = resident.peakMegabytes();
    addedResident = added.peakAddedMegabytes();
  }
  // With a single iteration, the figures kept from the loop are those of the whole case.
  state.counters["hits/s"] = static_cast<double>(hits) / seconds;
  state.counters["queries/s"] = static_cast<double>(queries) / seconds;
  state.counters["MB written"] = static_cast<double>(std::filesystem::file_size(output)) / 1e6;
  state.counters["wall s"] = seconds;
  state.counters["VmRSS peak MiB"] = peakResident;
  state.counters["RSS added MiB"] = addedResident;
  state.counters["load"] = load;
  // Must follow the file_size call above, which throws if the file is gone.
  std::filesystem::remove(output);
}

// Real time is used because the main thread spends part of the export waiting, which its CPU time
// would leave out.
BENCHMARK(BM_MascotXMLExport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
