// SearchResultExchangeBenchmark - a database search result of 5,000 protein identifications with
// 10 peptide identifications each (50,000), every peptide identification with 100 fragment ion
// pairs, made by a generator of ours: its ruvXML and ruvTxt export (time, MB/s of the document,
// peak memory added) and import into a fresh store, at half and at full size, to show that the
// import grows linearly (see "us per peptide"). The Mascot XML import of a result of the same shape
// (the same proteins, peptides and ions) is measured beside them. Counts are checked before a case
// is reported. The range argument is the number of protein identifications. The full-size ruvTxt
// document exceeds the ruvTxt importer's default size bound, which the import case raises.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "foundations/protocols/ImportManager.h"
#include "idforge/MascotImportOperation.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "platform/io/FileReference.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "service/ServiceStore.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "support/BenchFolder.h"
#include "support/BenchMemory.h"
#include "support/BenchProcessDelegate.h"
#include "exchange/EntityExchangeFamily.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtEntityReaders.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/XMLImporter.h"

namespace tessivane {
namespace {

// At full size this makes 50,000 peptides with 100 ion pairs of 16 bytes, which is 80 million
// bytes of ion data before any document markup. The import check and the "us per peptide" counter
// use the same constant.
constexpr int peptidesPerProtein = 10;
constexpr int ionPairsPerPeptide = 100;
constexpr std::int64_t fullProteins = 5'000;

// The m/z falls as the ion number rises, from 1500 at ion 0 to 176.37 at ion 99, plus an offset of
// 0.0001 per peptide number. That offset reaches only 5 at peptide 50,000, so values stay positive
// while no two peptides carry the same list.
double fragmentMz(int peptide, int ion) { return 1500.0 - ion * 13.37 + peptide * 1e-4; }
// Intensities lie between 100 and 938.5: ion 99 adds 742.5 and the remainder of the peptide number
// by 97 adds at most 96.
double fragmentIntensity(int peptide, int ion) { return 100.0 + ion * 7.5 + (peptide % 97); }

// Packs the pairs as consecutive doubles in the machine's byte order, m/z first and intensity 8
// bytes later. Ion 3, for example, takes bytes 48 to 63. The buffer is sized up front, so the
// offsets in the loop must stay within ionPairsPerPeptide * 16.
Data generatedIonData(int peptide) {
  Data data(static_cast<std::size_t>(ionPairsPerPeptide) * 16);
  for (int ion = 0; ion < ionPairsPerPeptide; ++ion) {
    const double mz = fragmentMz(peptide, ion);
    const double intensity = fragmentIntensity(peptide, ion);
    std::memcpy(data.data() + ion * 16, &mz, 8);
    std::memcpy(data.data() + ion * 16 + 8, &intensity, 8);
  }
  return data;
}

// The generated search results of each size, made once in the benchmark's store.
ManagedObjectID generatedSearchResult(std::int64_t proteins) {
  // Keyed by the protein count, so the export and import cases of one size share a single
  // generated result. An ID is entered only after its save has succeeded.
  static std::map<std::int64_t, ManagedObjectID> made;
  if (auto found = made.find(proteins); found != made.end()) return found->second;
  ManagedObjectContext& context = bench::installBenchProcessDelegate("search-result-exchange").managedObjectContext();
  Expected<DatabaseSearchResult*> result = context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  if (!result) bench::failBenchSetup(result.error().message());
  (*result)->setDatabaseSearchResultName(fmt::format("Generated {}", proteins));
  (*result)->setTypeOfSearchEngine("Mascot");
  for (int p = 0; p < proteins; ++p) {
    Expected<ProteinID*> protein = context.insertNewObject<ProteinID>("ProteinID");
    if (!protein) bench::failBenchSetup(protein.error().message());
    (*protein)->setProteinAccession(fmt::format("P{:05}", p));
    (*protein)->setProteinDescription(fmt::format("Generated protein number {}", p));
    (*protein)->setScore(50.0 + p % 200);
    (*protein)->setDatabaseSearchResult(*result);
    for (int q = 0; q < peptidesPerProtein; ++q) {
      // Query numbers start at 1 and run on across proteins: protein 2, peptide 3 gets 2 * 10 + 3
      // + 1 = 24. Sequence, score, m/z and ions all derive from this number, and writeMascotFile
      // repeats the formula so that both sources describe the same peptides.
      const int query = p * peptidesPerProtein + q + 1;
      Expected<PeptideID*> peptide = context.insertNewObject<PeptideID>("PeptideID");
      if (!peptide) bench::failBenchSetup(peptide.error().message());
      (*peptide)->setQueryNumber(query);
      (*peptide)->setRank(1);
      (*peptide)->setSequence(fmt::format("PEPTIDE{}K", query));
      (*peptide)->setScore(query % 90);
      (*peptide)->setMzMeasured(400.0 + query * 0.01);
      (*peptide)->setCharge(2);
      (*peptide)->setIonData(generatedIonData(query));
      (*peptide)->setDatabaseSearchResult(*result);
      // The peptide joins the protein through the protein's own set, whose insert can refuse it,
      // and is tied to the search result separately above.
      if (Expected<void> added = (*protein)->mutablePeptideID().insert(*peptide); !added)
        bench::failBenchSetup(added.error().message());
    }
  }
  // The whole result is saved at once, so all objects of the larger size are held in the context
  // until this point.
  if (Expected<void> saved = context.save(); !saved) bench::failBenchSetup(saved.error().message());
  return made.emplace(proteins, (*result)->objectID()).first->second;
}

// Generates the result on first use, so callers that measure must call this before their clock
// starts. The reference belongs to the benchmark's shared context, which no function here resets.
DatabaseSearchResult& searchResultOfSize(std::int64_t proteins) {
  ManagedObjectContext& context = bench::installBenchProcessDelegate("search-result-exchange").managedObjectContext();
  auto* result = dynamic_cast<DatabaseSearchResult*>(context.objectWithID(generatedSearchResult(proteins)));
  if (result == nullptr) bench::failBenchSetup("the generated search result is gone");
  return *result;
}

// The static initialiser makes the registration happen once per process, however many cases ask
// for it. It has to run before a document is written or read. The import cases get it through
// writtenDocument, which registers before it writes its first document.
void registerSearchResultBenchExchange() {
  static const bool registered = [] {
    const ProcessServices& services = bench::installBenchProcessDelegate("search-result-exchange").services();
    registerEntityExchangeFamily(services);
    registerRuvTxtEntityReaders(services);
    return true;
  }();
  (void)registered;
}

// The documents of each size and format, written once.
std::filesystem::path writtenDocument(std::int64_t proteins, bool xml) {
  static const std::filesystem::path folder = bench::makeBenchFolder("search-result-documents");
  static std::map<std::pair<std::int64_t, bool>, std::filesystem::path> written;
  // The key holds both size and format, because the same result is written once as ruvXML and once
  // as ruvTxt. A hit returns before anything is generated or registered, since the earlier miss
  // already did both.
  if (auto found = written.find({proteins, xml}); found != written.end()) return found->second;
  registerSearchResultBenchExchange();
  DatabaseSearchResult& result = searchResultOfSize(proteins);
  const std::filesystem::path file = folder / fmt::format("result-{}.{}", proteins, xml ? "ruvXML" : "ruvTxt");
  // The import input comes from the same writers that the export cases measure, so an import case
  // also depends on the export working.
  Expected<void> done = xml ? writeRuvXMLDocument(result, file) : writeRuvTxtDocument(result, file);
  if (!done) bench::failBenchSetup(done.error().message());
  return written.emplace(std::make_pair(proteins, xml), file).first->second;
}

// Takes the seconds summed over all iterations but the bytes of one document, which is why the
// rate multiplies by the iteration count and the time per peptide divides by it. For 5,000
// proteins in one iteration of 2 s, the latter is 2,000,000 / 50,000 = 40 us. Linear growth shows
// as about the same figure at both sizes. A megabyte here is 2^20 bytes.
void reportDocumentCounters(benchmark::State& state, std::uint64_t bytes, double seconds, double peakMegabytes) {
  const double megabytes = static_cast<double>(bytes) / (1 << 20);
  state.counters["document MB"] = megabytes;
  state.counters["MB/s"] = megabytes * static_cast<double>(state.iterations()) / seconds;
  state.counters["peak added MB"] = peakMegabytes;
  state.counters["us per peptide"] = seconds * 1e6 / static_cast<double>(state.iterations()) /
                                     static_cast<double>(state.range(0) * peptidesPerProtein);
}

// Registration, generation of the result and creation of the folder happen before the loop, so
// neither clock counts them. Each iteration writes to the same path, and the size reported is that
// of the last document.
void exportSearchResult(benchmark::State& state, bool xml) {
  registerSearchResultBenchExchange();
  DatabaseSearchResult& result = searchResultOfSize(state.range(0));
  const std::filesystem::path file = bench::makeBenchFolder("search-result-export") / (xml ? "out.ruvXML" : "out.ruvTxt");
  double seconds = 0;
  double peak = 0;
  for (auto _ : state) {
    bench::PeakResidentProbe probe;
    const auto start = std::chrono::steady_clock::now();
    Expected<void> done = xml ? writeRuvXMLDocument(result, file) : writeRuvTxtDocument(result, file);
    // The clock stops before the memory probe is read and the outcome is checked, so only the
    // writer is counted.
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, probe.peakAddedMegabytes());
    if (!done) bench::failBenchSetup(done.error().message());
  }
  reportDocumentCounters(state, std::filesystem::file_size(file), seconds, peak);
}

void BM_SearchResultRuvXMLExport(benchmark::State& state) { exportSearchResult(state, true); }
void BM_SearchResultRuvTxtExport(benchmark::State& state) { exportSearchResult(state, false); }

// The peptide identifications with ion data of the store: the import's check.
std::size_t peptidesWithIons(ManagedObjectContext& context) {
  // Counts only peptides whose ion data is not null, so peptides that arrive without their ions do
  // not pass. A failed count becomes 0, which can't match the expected number and so ends the
  // benchmark instead of hiding the error.
  FetchRequest request{.entityName = "PeptideID"};
  request.predicate = Predicate::keyPath("ionData", PredicateOperator::notEqualTo, nullptr);
  return context.countForFetchRequest(request).value_or(0);
}

void importSearchResult(benchmark::State& state, bool xml) {
  // Written or taken from the cache before the loop, so making the input is not part of the import
  // time.
  const std::filesystem::path document = writtenDocument(state.range(0), xml);
  double seconds = 0;
  double peak = 0;
  for (auto _ : state) {
    // Creating the container and its store is kept out of the framework's time. The separate clock
    // further down starts later still, after the memory probe exists.
    state.PauseTiming();
    const std::filesystem::path folder = bench::makeBenchFolder("search-result-import");
    PersistentContainer container("Import", tessivaneModel());
    container.setPersistentStoreDescription({.url = folder / "import.store"});
    if (Expected<void> loaded = container.loadPersistentStores(); !loaded) bench::failBenchSetup(loaded.error().message());
    // The new coordinator borrows the services of the benchmark's delegate, where the readers were
    // registered. This comes before the import, which works on this container and not on the
    // delegate's own store.
    bench::installBenchProcessDelegate("search-result-exchange").services().lendTo(*container.persistentStoreCoordinator());
    state.ResumeTiming();
    bench::PeakResidentProbe probe;
    const auto start = std::chrono::steady_clock::now();
    Expected<void> done;
    if (xml) {
      // The XML importer works in a child context of the view context. The check below counts in
      // the view context, so it passes only if parse has handed its objects up to the parent.
      ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
      fileContext.setParentContext(&container.viewContext());
      XMLImporter importer(document, fileContext);
      done = importer.parse();
    } else {
      RuvTxtImporter importer(document, container.viewContext());
      done = importer.readDocument();
      // The ruvTxt reader fills the view context directly, so the save is made here and counted in
      // the time. It is skipped after a failed read, which keeps the read error in done for the
      // report.
      if (done) done = container.viewContext().save();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, probe.peakAddedMegabytes());
    if (!done) bench::failBenchSetup(done.error().message());
    // At half size 2,500 * 10 = 25,000 peptides must be found. The check runs after the clock has
    // stopped, so its query is not in the reported counters, though the framework's time includes
    // it.
    const std::size_t expected = static_cast<std::size_t>(state.range(0) * peptidesPerProtein);
    if (const std::size_t read = peptidesWithIons(container.viewContext()); read != expected)
      bench::failBenchSetup(fmt::format("{} peptide identifications with ions read, not {}", read, expected));
  }
  reportDocumentCounters(state, std::filesystem::file_size(document), seconds, peak);
}

void BM_SearchResultRuvXMLImport(benchmark::State& state) { importSearchResult(state, true); }
void BM_SearchResultRuvTxtImport(benchmark::State& state) { importSearchResult(state, false); }

// Satisfies the import operation's need for a progress manager with empty methods, so no progress
// display adds to the measured time.
class QuietImportManager final : public ImportManager {
public:
  void openProgressManager() override {}
  void updateProgressManager(Value::Dictionary) override {}
  void closeProgressManager() override {}
};

// A Mascot XML file of the generated result's shape: one hit per protein identification with its
// peptides, one query per peptide with its ions.
std::filesystem::path writeMascotFile(std::int64_t proteins) {
  // The file has two passes over the same peptides: first the hits with their proteins, then the
  // queries with the ions. Only the query number connects the two, so both loops must produce the
  // same range, 1 to proteins * 10.
  const std::filesystem::path path = bench::makeBenchFolder("search-result-mascot") / "generated.mascotXML";
  std::ofstream file(path);
  file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mascot_search_results majorVersion=\"2\">\n"
          "<header><URI>http://example.org/F1.dat</URI></header>\n<hits>\n";
  for (int p = 0; p < proteins; ++p) {
    file << fmt::format("<hit number=\"{}\"><protein accession=\"P{:05}\">\n", p + 1, p);
    for (int q = 0; q < peptidesPerProtein; ++q) {
      const int query = p * peptidesPerProtein + q + 1;
      // The query number fills both the attribute and the sequence. Query 5 becomes m/z 400.0500,
      // score 5 and sequence PEPTIDE5K, the same values that generatedSearchResult stores.
      file << fmt::format(
          "<peptide query=\"{0}\" rank=\"1\"><pep_exp_mz>{1:.4f}</pep_exp_mz><pep_exp_z>2</pep_exp_z>"
          "<pep_score>{2}</pep_score><pep_seq>PEPTIDE{0}K</pep_seq><pep_var_mod/></peptide>\n",
          query, 400.0 + query * 0.01, query % 90);
    }
    file << "</protein></hit>\n";
  }
  file << "</hits>\n<queries>\n";
  const std::int64_t queries = proteins * peptidesPerProtein;
  // A single loop from 1 is enough here because the numbering in the hits has no gaps between
  // proteins.
  for (int query = 1; query <= queries; ++query) {
    file << fmt::format("<query number=\"{}\">\n<NumVals>{}</NumVals>\n<StringIons1>", query, ionPairsPerPeptide);
    // Pairs are written as m/z:intensity with a comma before each one but the first, so query 1
    // begins 1500.0001:101.0,1486.6301:108.5. Four decimals are needed to keep the 0.0001 offset
    // between peptides.
    for (int ion = 0; ion < ionPairsPerPeptide; ++ion)
      file << fmt::format("{}{:.4f}:{:.1f}", ion ? "," : "", fragmentMz(query, ion), fragmentIntensity(query, ion));
    file << "</StringIons1>\n</query>\n";
  }
  file << "</queries>\n</mascot_search_results>\n";
  // The stream is flushed and closed by its destructor on return, so the caller can open the file
  // at once.
  return path;
}

// Writing and analysing the file happen before the loop; only the import operation is measured.
// Unlike the ruvXML and ruvTxt imports, this one uses no container of its own.
void BM_SearchResultMascotXMLImport(benchmark::State& state) {
  bench::BenchProcessDelegate& delegate = bench::installBenchProcessDelegate("search-result-exchange");
  const std::filesystem::path file = writeMascotFile(state.range(0));
  Expected<FileReference> reference = FileReference::toFile(file);
  if (!reference) bench::failBenchSetup(reference.error().description());
  std::optional<Value::Dictionary> analysis = SearchResultFileAnalysis::analyzeSearchResultFile(file, reference->toValue(), {});
  if (!analysis) bench::failBenchSetup("the generated Mascot file could not be analysed");
  auto store = std::make_shared<ServiceStore>();
  // Points the service store at the delegate's coordinator, so the imported result lands in the
  // benchmark's shared store, beside any generated results already there.
  store->settle(ServiceStore::Open{delegate.persistentStoreCoordinator(), nullptr});
  OperationQueue queue;
  double seconds = 0;
  double peak = 0;
  for (auto _ : state) {
    bench::PeakResidentProbe probe;
    const auto start = std::chrono::steady_clock::now();
    // Each iteration needs an operation of its own, and building it, including the conversion of
    // the analysis dictionary, falls within the measured time.
    auto operation = std::make_shared<MascotImportOperation>(
        std::vector<SearchResultImportFile>{SearchResultImportFile::fromDictionary(*analysis)}, store,
        std::make_shared<QuietImportManager>(), queue, MascotImportOperation::Settings{});
    // If the queue refuses the operation, the short circuit skips the wait for something that was
    // never started.
    if (!queue.addOperation(operation) || !operation->waitUntilFinished()) bench::failBenchSetup("the import did not run");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, probe.peakAddedMegabytes());
    // An operation can finish and still have failed, so its errors are looked at separately, and
    // then exactly one search result must have come out of the one file.
    if (!operation->errors().empty()) bench::failBenchSetup(operation->errors().front().description());
    if (operation->importedDatabaseSearchResultIDs().size() != 1) bench::failBenchSetup("no search result imported");
  }
  reportDocumentCounters(state, std::filesystem::file_size(file), seconds, peak);
}

// Each case runs at 2,500 and then 5,000 proteins, the two points needed to compare the time per
// peptide.
BENCHMARK(BM_SearchResultRuvXMLExport)->Arg(fullProteins / 2)->Arg(fullProteins)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SearchResultRuvTxtExport)->Arg(fullProteins / 2)->Arg(fullProteins)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SearchResultRuvXMLImport)->Arg(fullProteins / 2)->Arg(fullProteins)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SearchResultRuvTxtImport)->Arg(fullProteins / 2)->Arg(fullProteins)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SearchResultMascotXMLImport)->Arg(fullProteins / 2)->Arg(fullProteins)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tessivane
