// MascotImportBenchmark - the import of a Mascot XML file of 50,000 queries, each identified by one
// peptide with 40 fragment ions, written by our own generator: queries per second, the peak
// resident memory the import adds, and the progress messages per second that reach the import
// manager (they are merged on the way; here every one is counted). The stored counts are checked
// before the case is reported. The range argument is the number of slices' threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>

#include <fmt/format.h>

#include "foundations/protocols/ImportManager.h"
#include "idforge/MascotImportOperation.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "platform/io/FileReference.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "support/BenchFolder.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"

namespace tessivane {
namespace {

// Must stay a multiple of ten: the writer closes a protein and its hit at each tenth query, and
// another count would leave the last ones open.
constexpr int benchQueries = 50'000;
// The m/z values fall by 31.7 per ion from 1500, so 40 ions end at 263.7; with more than 48 they
// would drop below zero.
constexpr int ionsPerQuery = 40;

// Counts the progress messages and ignores their content. The counter is atomic so that messages
// may arrive from several threads, and relaxed order is enough because it guards no other data.
class CountingImportManager final : public ImportManager {
public:
  void openProgressManager() override {}
  void updateProgressManager(Value::Dictionary) override { messages.fetch_add(1, std::memory_order_relaxed); }
  void closeProgressManager() override {}
  std::atomic<std::int64_t> messages{0};
};

// Writes the identifications first and the ion lists after them, in two passes joined by the query
// number, which starts at 1. The stream closes on return, so the caller gets the path of a
// completely written file.
std::filesystem::path writeMascotFile(const std::filesystem::path& folder) {
  std::filesystem::path path = folder / "generated.mascotXML";
  std::ofstream file(path);
  file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mascot_search_results majorVersion=\"2\">\n"
          "<header><URI>http://example.org/F1.dat</URI></header>\n<hits>\n";
  for (int query = 1; query <= benchQueries; ++query) {
    // Query 1 opens hit 1 with protein P1 and query 10 closes it, query 11 opens the next with
    // P11, which makes 5,000 proteins of ten peptides.
    if (query % 10 == 1) file << fmt::format("<hit number=\"{}\"><protein accession=\"P{}\">\n", query, query);
    // The query number is part of the sequence, so no two peptides share one. Query 500 gets m/z
    // 405.0000, score 50 and a title with 1.00 min.
    file << fmt::format(
        "<peptide query=\"{0}\" rank=\"1\"><pep_exp_mz>{1:.4f}</pep_exp_mz><pep_exp_z>2</pep_exp_z>"
        "<pep_score>{2}</pep_score><pep_seq>PEPTIDE{0}K</pep_seq><pep_var_mod/>"
        "<pep_scan_title>run, {3:.2f} min, scan {0}</pep_scan_title></peptide>\n",
        query, 400.0 + query * 0.01, query % 90, query * 0.002);
    if (query % 10 == 0) file << "</protein></hit>\n";
  }
  file << "</hits>\n<queries>\n";
  for (int query = 1; query <= benchQueries; ++query) {
    // NumVals states the number of pairs the loop below writes, so both take it from the same
    // constant. The list starts 1500.0000:100.0,1468.3000:101.0, with the comma left out before
    // the first pair.
    file << fmt::format("<query number=\"{}\">\n<NumVals>{}</NumVals>\n<StringIons1>", query, ionsPerQuery);
    for (int ion = 0; ion < ionsPerQuery; ++ion)
      file << fmt::format("{}{:.4f}:{:.1f}", ion ? "," : "", 1500.0 - ion * 31.7, 100.0 + ion);
    file << "</StringIons1>\n</query>\n";
  }
  file << "</queries>\n</mascot_search_results>\n";
  return path;
}

void BM_MascotImport50000Queries(benchmark::State& state) {
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("mascot-import");
  // Static, because the function runs again for each thread count: the file is written on the
  // first run and read by the later ones, so it must not be removed at the end of a run.
  static const std::filesystem::path file = writeMascotFile(bench::makeBenchFolder("mascot-file"));
  Expected<FileReference> reference = FileReference::toFile(file);
  if (!reference) bench::failBenchSetup(reference.error().description());
  std::optional<Value::Dictionary> analysis =
      SearchResultFileAnalysis::analyzeSearchResultFile(file, reference->toValue(), {});
  if (!analysis) bench::failBenchSetup("the generated file could not be analysed");
  auto store = std::make_shared<ServiceStore>();
  store->settle(ServiceStore::Open{delegate.persistentStoreCoordinator(), nullptr});
  OperationQueue queue;
  double seconds = 0;
  double peakMegabytes = 0;
  std::int64_t messages = 0;
  for (auto _ : state) {
    // A new manager for each iteration starts its count at zero; the totals are added up after the
    // operation has finished.
    auto manager = std::make_shared<CountingImportManager>();
    MascotImportOperation::Settings settings;
    // The range argument of the case, 1 or 4.
    settings.maximumNumberOfThreads = state.range(0);
    bench::PeakResidentProbe probe;
    auto start = std::chrono::steady_clock::now();
    auto operation = std::make_shared<MascotImportOperation>(
        std::vector<SearchResultImportFile>{SearchResultImportFile::fromDictionary(*analysis)}, store, manager, queue,
        settings);
    if (!queue.addOperation(operation) || !operation->waitUntilFinished()) bench::failBenchSetup("the import did not run");
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
    peakMegabytes = std::max(peakMegabytes, probe.peakAddedMegabytes());
    messages += manager->messages.load();
    if (!operation->errors().empty()) bench::failBenchSetup(operation->errors().front().description());
    if (operation->importedDatabaseSearchResultIDs().size() != 1) bench::failBenchSetup("no search result imported");
    ManagedObjectContext& context = delegate.managedObjectContext();
    context.reset();
    // Counts the peptides of this result that have ion data, so the check also fails if the
    // peptides are stored but the ion lists from the second part of the file don't reach them.
    FetchRequest withIons{.entityName = "PeptideID"};
    withIons.predicate = Predicate::andPredicate(
        {Predicate::keyPath("databaseSearchResult", PredicateOperator::equalTo,
                            context.objectWithID(operation->importedDatabaseSearchResultIDs().front())),
         Predicate::keyPath("ionData", PredicateOperator::notEqualTo, nullptr)});
    // A failed count is an error here too, and the message then shows it as 0.
    Expected<std::size_t> count = context.countForFetchRequest(withIons);
    if (!count || *count != static_cast<std::size_t>(benchQueries))
      bench::failBenchSetup(fmt::format("{} peptides with ions, not {}", count.value_or(0), benchQueries));
  }
  // Divided by the function's own clock, which leaves out the checks: 50,000 queries in 2.5
  // seconds give 20,000 per second. The counters carry no rate flag, as the library would divide
  // by its own time once more.
  state.counters["queries/s"] = benchmark::Counter(static_cast<double>(benchQueries) * static_cast<double>(state.iterations()) / seconds);
  state.counters["progress messages/s"] = benchmark::Counter(static_cast<double>(messages) / seconds);
  state.counters["peak added MB"] = peakMegabytes;
}

// Two cases of one import each, with one and with four threads, so that their rates can be
// compared.
BENCHMARK(BM_MascotImport50000Queries)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tessivane
