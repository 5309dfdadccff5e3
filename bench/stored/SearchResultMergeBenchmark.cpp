// SearchResultMergeBenchmark - merging two search results of 5,000 proteins and 50,000 peptides
// each into a new result, with and without deleting the sources. Half of the second result's
// proteins are identical to proteins of the first, and half of the peptides under those to the
// first's, so both the protein and the peptide match rules are exercised; the merged counts are
// checked against what the rules give before the case is reported. Reports proteins/s.
//
// Each iteration saves fresh sources (not timed) and times the merge with its two saves.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/SearchResultMerging.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

constexpr int proteinsPerResult = 5'000;
constexpr int peptidesPerProtein = 10;

template <typename T> T* insertOrFail(ManagedObjectContext& context, std::string_view entity) {
  Expected<T*> object = context.insertNewObject<T>(entity);
  if (!object) bench::failBenchSetup(object.error().description());
  return *object;
}

// Result "first" holds proteins 0..4999; "second" proteins 2500..7499, so 2,500 are shared. The
// peptides of protein p are sequences p-0..p-9 in the first and p-5..p-14 in the second, so 5 of
// the 10 of a shared protein are identical.
DatabaseSearchResult* makeResult(ManagedObjectContext& context, int firstProtein, int firstPeptide) {
  auto* result = insertOrFail<DatabaseSearchResult>(context, "DatabaseSearchResult");
  for (int p = firstProtein; p < firstProtein + proteinsPerResult; ++p) {
    auto* protein = insertOrFail<ProteinID>(context, "ProteinID");
    protein->setProteinAccession(fmt::format("P{:05}", p));
    protein->setProteinIDName(fmt::format("protein {}", p));
    protein->setDatabaseSearchResult(result);
    for (int k = firstPeptide; k < firstPeptide + peptidesPerProtein; ++k) {
      auto* peptide = insertOrFail<PeptideID>(context, "PeptideID");
      peptide->setSequence(fmt::format("PEP{}K{}", p, k));
      peptide->setCharge(2);
      peptide->setDatabaseSearchResult(result);
      if (!protein->mutablePeptideID().insert(peptide)) bench::failBenchSetup("a peptide could not join its protein");
    }
  }
  return result;
}

void BM_MergeTwoSearchResults(benchmark::State& state) {
  const bool withDeletion = state.range(0) != 0;
  ManagedObjectContext& context = bench::installBenchProcessDelegate("search-result-merge").managedObjectContext();
  const std::size_t expectedProteins = proteinsPerResult * 3 / 2;
  const std::size_t expectedPeptides = 2 * proteinsPerResult * peptidesPerProtein - proteinsPerResult / 2 * 5;
  for (auto _ : state) {
    state.PauseTiming();
    DatabaseSearchResult* sources[] = {makeResult(context, 0, 0), makeResult(context, proteinsPerResult / 2, 5)};
    auto* target = insertOrFail<DatabaseSearchResult>(context, "DatabaseSearchResult");
    if (!context.save()) bench::failBenchSetup("the sources could not be saved");
    state.ResumeTiming();

    Expected<void> merged = importDatabaseSearchResults(*target, sources, withDeletion);

    state.PauseTiming();
    if (!merged) bench::failBenchSetup(merged.error().description());
    if (target->proteinID().size() != expectedProteins || target->peptideID().size() != expectedPeptides)
      bench::failBenchSetup(fmt::format("merged {} proteins and {} peptides, not {} and {}", target->proteinID().size(),
                                        target->peptideID().size(), expectedProteins, expectedPeptides));
    if (!context.deleteObject(target) || !context.save()) bench::failBenchSetup("the merged result could not be removed");
    for (DatabaseSearchResult* source : sources)
      if (!withDeletion && (!context.deleteObject(source))) bench::failBenchSetup("a source could not be removed");
    if (!context.save()) bench::failBenchSetup("the sources could not be removed");
    context.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2 * proteinsPerResult);
}

BENCHMARK(BM_MergeTwoSearchResults)->ArgName("withDeletion")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
