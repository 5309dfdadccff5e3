// MaxQuantImportBenchmark - the import of a MaxQuant result folder written by our own generator:
// 20,000 identified peptides in two raw files, and an msms.txt of about range(0) megabytes whose
// rows (40 fragment ions each) reach those peptides again and again. The tables are streamed, so
// the peak resident memory the import adds stays near what the folder's objects take whatever the
// size of msms.txt; the throughput is reported in MB of msms.txt per second.
//
// The second case imports a small folder into a store that already holds about 1,000,000
// identifications of other search results (500,000 proteins with one peptide each), written behind
// the store's back: the clean-up's batch deletions, limited to the folder, must not cost in
// proportion to the store.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "foundations/ProcessAlias.h"
#include "foundations/protocols/ImportManager.h"
#include "idforge/MaxQuantFolderAnalysis.h"
#include "idforge/MaxQuantImportOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "support/BenchFolder.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

constexpr int folderPeptides = 20'000;
constexpr int peptidesPerGroup = 10;
constexpr int msmsIons = 40;
constexpr std::int64_t otherProteins = 500'000;

class SilentImportManager final : public ImportManager {
public:
  void openProgressManager() override {}
  void updateProgressManager(Value::Dictionary) override {}
  void closeProgressManager() override {}
};

std::string rawFileOf(int peptide) {
  return peptide % 2 == 0 ? "RUN_A" : "RUN_B";
}
std::string sequenceOf(int peptide) {
  return fmt::format("PEPTIDE{}K", peptide);
}

// Writes the folder; msms.txt grows to about msmsBytes. Answers the folder.
std::filesystem::path writeMaxQuantFolder(std::string_view name, std::uint64_t msmsBytes) {
  std::filesystem::path folder = bench::makeBenchFolder(name);
  std::ofstream peptides(folder / "peptides.txt");
  std::ofstream groups(folder / "proteinGroups.txt");
  std::ofstream modified(folder / "modificationSpecificPeptides.txt");
  peptides << "Sequence\tLeading razor protein\tid\n";
  groups
      << "Protein IDs\tProtein names\tFasta headers\tSequence coverage [%]\tMol. weight [kDa]\tSequence lengths\tid\n";
  modified << "Sequence\tModifications\tMass\tProtein Groups\tPEP\tMS/MS scan number\tRaw file\tScore\tDelta score\n";
  for (int peptide = 0; peptide < folderPeptides; ++peptide) {
    int group = peptide / peptidesPerGroup;
    peptides << fmt::format("{}\tP{}\t{}\n", sequenceOf(peptide), group, peptide);
    if (peptide % peptidesPerGroup == 0)
      groups << fmt::format("P{0};Q{0}\tProtein {0}\t>P{0} protein\t12.5\t{1:.3f}\t{2}\t{0}\n", group,
                            20.0 + group % 100, 200 + group % 300);
    modified << fmt::format("{}\tUnmodified\t{:.4f}\t{}\t0.001\t{}\t{}\t{}\t{}\n", sequenceOf(peptide),
                            900.0 + peptide * 0.01, group, 1000 + peptide, rawFileOf(peptide), 50 + peptide % 100,
                            peptide % 20);
  }
  std::ofstream msms(folder / "msms.txt");
  msms << "Raw file\tScan number\tSequence\tCharge\tm/z\tRetention time\tNumber of Matches\tMasses\tIntensities\n";
  std::string row;
  std::uint64_t written = 0;
  for (std::int64_t index = 0; written < msmsBytes || index < folderPeptides; ++index) {
    int peptide = static_cast<int>(index % folderPeptides);
    row.clear();
    fmt::format_to(std::back_inserter(row), "{}\t{}\t{}\t2\t{:.5f}\t{:.3f}\t{}\t", rawFileOf(peptide), 1000 + peptide,
                   sequenceOf(peptide), 450.0 + peptide * 0.005, 20.0 + static_cast<double>(index % 97), msmsIons);
    for (int ion = 0; ion < msmsIons; ++ion)
      fmt::format_to(std::back_inserter(row), "{}{:.5f}", ion ? ";" : "", 1500.0 - ion * 31.7 + peptide * 1e-4);
    row += '\t';
    for (int ion = 0; ion < msmsIons; ++ion)
      fmt::format_to(std::back_inserter(row), "{}{:.1f}", ion ? ";" : "", 1000.0 + ion);
    row += '\n';
    msms << row;
    written += row.size();
  }
  return folder;
}

// Runs the import of the folder to its end, serving the main queue (the batch deletions merge
// into the main context); answers the operation.
std::shared_ptr<MaxQuantImportOperation> importFolder(const std::filesystem::path& folder,
                                                      bench::BenchProcessDelegate& delegate) {
  Value::Dictionary analysis = MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(folder);
  auto store = std::make_shared<ServiceStore>();
  store->settle(ServiceStore::Open{delegate.persistentStoreCoordinator(), nullptr});
  auto operation = std::make_shared<MaxQuantImportOperation>(std::vector<Value::Dictionary>{analysis}, store,
                                                             std::make_shared<SilentImportManager>(),
                                                             MaxQuantImportOperation::Settings{});
  OperationQueue queue;
  if (!queue.addOperation(operation) ||
      !MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::hours(1)))
    bench::failBenchSetup("the import did not finish");
  if (!operation->errors().empty()) bench::failBenchSetup(operation->errors().front().description());
  if (operation->importedDatabaseSearchResultIDs().size() != 2) bench::failBenchSetup("not two search results");
  return operation;
}

std::size_t countOf(bench::BenchProcessDelegate& delegate, std::string_view entity,
                    std::optional<Predicate> predicate = {}) {
  ManagedObjectContext& context = delegate.managedObjectContext();
  context.reset();
  Expected<std::size_t> count =
      context.countForFetchRequest(FetchRequest{.entityName = std::string(entity), .predicate = std::move(predicate)});
  return count.value_or(0);
}

void BM_MaxQuantImportStreamsMsms(benchmark::State& state) {
  MainQueue::shared().bindToCurrentThread();
  const std::uint64_t msmsBytes = static_cast<std::uint64_t>(state.range(0)) << 20;
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("maxquant-import");
  std::filesystem::path folder = writeMaxQuantFolder("maxquant-folder", msmsBytes);
  double seconds = 0;
  double peakMegabytes = 0;
  for (auto _ : state) {
    bench::PeakResidentProbe probe;
    auto start = std::chrono::steady_clock::now();
    importFolder(folder, delegate);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
    peakMegabytes = std::max(peakMegabytes, probe.peakAddedMegabytes());
    state.PauseTiming();
    std::size_t withIons =
        countOf(delegate, "PeptideID", Predicate::keyPath("ionData", PredicateOperator::notEqualTo, nullptr));
    if (withIons < static_cast<std::size_t>(folderPeptides))
      bench::failBenchSetup(fmt::format("{} peptides with ions, not {}", withIons, folderPeptides));
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  state.counters["msms MB/s"] = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()) / seconds;
  state.counters["peak added MB"] = peakMegabytes;
}
BENCHMARK(BM_MaxQuantImportStreamsMsms)->Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void executeBenchSql(sqlite3* database, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
    bench::failBenchSetup(sql.substr(0, 200) + ": " + (message != nullptr ? message : "?"));
}

// 1,000 search results of other imports with otherProteins proteins and as many peptides, each
// peptide linked to its protein, written in one transaction with keys above any the store hands out.
void fillStoreWithOtherIdentifications() {
  sqlite3* database = nullptr;
  if (sqlite3_open(ProcessAlias::delegate()->URLForStore().c_str(), &database) != SQLITE_OK)
    bench::failBenchSetup("cannot open the store file");
  std::string join;
  bool proteinOwns = true;
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(database,
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                     "('_join.ProteinID.peptideID', '_join.PeptideID.proteinID')",
                     -1, &statement, nullptr);
  if (sqlite3_step(statement) == SQLITE_ROW) join = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  if (join.empty()) bench::failBenchSetup("no join table of proteins and peptides");
  proteinOwns = join == "_join.ProteinID.peptideID";
  executeBenchSql(database, "BEGIN IMMEDIATE");
  executeBenchSql(database, R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
      INSERT INTO "DatabaseSearchResult" ("_pk", "_entity", "_version", "databaseSearchResultName")
      SELECT 900000000 + i, 'DatabaseSearchResult', 1, 'other ' || i FROM n)");
  executeBenchSql(database, fmt::format(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0})
      INSERT INTO "ProteinID" ("_pk", "_entity", "_version", "proteinIDName", "databaseSearchResult")
      SELECT 900000000 + i, 'ProteinID', 1, 'P' || i, 900000001 + i % 1000 FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0})
      INSERT INTO "PeptideID" ("_pk", "_entity", "_version", "sequence", "databaseSearchResult")
      SELECT 900000000 + i, 'PeptideID', 1, 'PEPTIDE', 900000001 + i % 1000 FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {0})
      INSERT INTO "{1}" ("_owner", "_member") SELECT 900000000 + i, 900000000 + i FROM n)",
                                        otherProteins, join));
  (void)proteinOwns;  // a protein and its peptide share their key: either side may own the join
  executeBenchSql(database, "COMMIT");
  sqlite3_close(database);
}

void BM_MaxQuantCleanUpInStoreOfMillionIdentifications(benchmark::State& state) {
  MainQueue::shared().bindToCurrentThread();
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("maxquant-clean-up");
  std::filesystem::path folder = writeMaxQuantFolder("maxquant-small-folder", std::uint64_t{16} << 20);
  // The same import into the empty store, for comparison.
  auto emptyStoreStart = std::chrono::steady_clock::now();
  importFolder(folder, delegate);
  std::chrono::duration<double> emptyStoreSeconds = std::chrono::steady_clock::now() - emptyStoreStart;
  fillStoreWithOtherIdentifications();
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    importFolder(folder, delegate);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
  }
  if (countOf(delegate, "ProteinID") < static_cast<std::size_t>(otherProteins) ||
      countOf(delegate, "PeptideID") < static_cast<std::size_t>(otherProteins))
    bench::failBenchSetup("the clean-up removed identifications of other search results");
  state.counters["import s"] = seconds / static_cast<double>(state.iterations());
  state.counters["import s, empty store"] = emptyStoreSeconds.count();
  state.counters["identifications in store"] = static_cast<double>(2 * otherProteins);
}
BENCHMARK(BM_MaxQuantCleanUpInStoreOfMillionIdentifications)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tessivane
