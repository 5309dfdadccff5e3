// SearchJoinBenchmark - joining two search results of 5,000 proteins and 50,000 peptides each into
// a search group, and unjoining one of them again. Half of the second result's proteins are
// identical to proteins of the first, and half of the peptides under those to the first's, so both
// identity tests decide; the joined counts are checked against what the rules give before the case
// is reported. Reports proteins/s.
//
// Joining: each iteration saves fresh results and an empty group (not timed) and times the two
// joins, run from the main queue. Unjoining: each iteration joins and saves (not timed) and times
// the unjoining of the first result with its two saves.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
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

// Proteins firstProtein.. with the peptide sequences p-firstPeptide.. (see the merge benchmark).
DatabaseSearchResult* makeResult(ManagedObjectContext& context, int firstProtein, int firstPeptide) {
  auto* result = insertOrFail<DatabaseSearchResult>(context, "DatabaseSearchResult");
  result->setRawFileName(fmt::format("run{}.raw", firstProtein));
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

void drainMainQueue() {
  while (MainQueue::shared().runPendingTasks() > 0) {
  }
}

struct JoinedPair {
  DatabaseSearchJoin* join;
  DatabaseSearchResult* first;
  DatabaseSearchResult* second;
};

JoinedPair savedResultsAndGroup(ManagedObjectContext& context) {
  JoinedPair pair{insertOrFail<DatabaseSearchJoin>(context, "DatabaseSearchJoin"), makeResult(context, 0, 0),
                  makeResult(context, proteinsPerResult / 2, 5)};
  if (!context.save()) bench::failBenchSetup("the results could not be saved");
  return pair;
}

void joinBoth(const JoinedPair& pair) {
  pair.join->addDatabaseSearchResultsToJoinWithCompletionHandler({pair.first, pair.second}, nullptr);
  drainMainQueue();
}

void checkCounts(DatabaseSearchJoin& join, std::size_t proteins, std::size_t peptides) {
  if (join.proteinIDsJoined().size() != proteins || join.peptideIDsJoined().size() != peptides)
    bench::failBenchSetup(fmt::format("joined {} proteins and {} peptides, not {} and {}", join.proteinIDsJoined().size(),
                                      join.peptideIDsJoined().size(), proteins, peptides));
}

void removeAll(ManagedObjectContext& context, const JoinedPair& pair) {
  for (ManagedObject* object : std::vector<ManagedObject*>{pair.join, pair.first, pair.second})
    if (!object->isDeleted() && !context.deleteObject(object)) bench::failBenchSetup("an object could not be removed");
  if (!context.save()) bench::failBenchSetup("the objects could not be removed");
  context.reset();
}

constexpr std::size_t joinedProteins = proteinsPerResult * 3 / 2;
constexpr std::size_t joinedPeptides = 2 * proteinsPerResult * peptidesPerProtein - proteinsPerResult / 2 * 5;

void BM_JoinTwoSearchResults(benchmark::State& state) {
  ManagedObjectContext& context = bench::installBenchProcessDelegate("search-join").managedObjectContext();
  for (auto _ : state) {
    state.PauseTiming();
    JoinedPair pair = savedResultsAndGroup(context);
    state.ResumeTiming();

    joinBoth(pair);

    state.PauseTiming();
    checkCounts(*pair.join, joinedProteins, joinedPeptides);
    removeAll(context, pair);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2 * proteinsPerResult);
}

// Of the first result's proteins, the 2,500 the second lacks go with their 10 peptides each; of
// the 2,500 shared, the 5 peptides each that only the first holds.
void BM_UnjoinOneSearchResult(benchmark::State& state) {
  ManagedObjectContext& context = bench::installBenchProcessDelegate("search-unjoin").managedObjectContext();
  for (auto _ : state) {
    state.PauseTiming();
    JoinedPair pair = savedResultsAndGroup(context);
    joinBoth(pair);
    if (!context.save()) bench::failBenchSetup("the group could not be saved");
    state.ResumeTiming();

    pair.join->removeDatabaseSearchResultFromJoin(pair.first);
    drainMainQueue();

    state.PauseTiming();
    checkCounts(*pair.join, proteinsPerResult, proteinsPerResult * peptidesPerProtein);
    removeAll(context, pair);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * proteinsPerResult);
}

BENCHMARK(BM_JoinTwoSearchResults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnjoinOneSearchResult)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
