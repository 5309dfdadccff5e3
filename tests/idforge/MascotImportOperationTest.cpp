// The Mascot import into the store, on real files and on files of our own: one search result per
// file with its identifications and fragment ions, queries read once however the file is sliced,
// and nothing left behind by a file that fails or an import that is cancelled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "foundations/DataLibrary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/MascotImportOperation.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "platform/io/FileReference.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "stored/identifications/FragmentIonData.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/LoopbackImportManager.h"

namespace tessivane {
namespace {

using testing::LoopbackImportManager;

// Runs the import operation against a real store in the test process, with a loopback manager that
// records the messages and the progress window. Tests go through run() and then read the store
// back, so they judge what was saved and not what the operation still holds in memory.
class MascotImportOperationTest : public ::testing::Test {
protected:
  // The operation waits for a store to be settled before it imports; here that is done up front.
  // The shared pointer to the library has a deleter that does nothing, because the delegate owns
  // the library and would otherwise see it deleted twice.
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    store_->settle(ServiceStore::Open{delegate_.persistentStoreCoordinator(),
                                      std::shared_ptr<DataLibrary>(delegate_.dataLibrary(), [](DataLibrary*) {})});
  }

  // The import file as the analysis describes it.
  static SearchResultImportFile analysed(const std::filesystem::path& path) {
    // Goes through the same dictionary that a real analysis produces, so byte positions and the
    // importable mark come from the file itself. Tests that need a mismatch alter the returned
    // value or the file afterwards.
    Value reference = FileReference::toFile(path)->toValue();
    std::optional<Value::Dictionary> dictionary =
        SearchResultFileAnalysis::analyzeSearchResultFile(path, reference, {});
    EXPECT_TRUE(dictionary.has_value());
    return SearchResultImportFile::fromDictionary(dictionary.value_or(Value::Dictionary{}));
  }

  // Returns once the operation has finished, so errors and ids can be read from it straight away.
  // The wait for the store is set to 200 milliseconds whatever the caller passed; the other
  // settings are kept.
  std::shared_ptr<MascotImportOperation> run(std::vector<SearchResultImportFile> files,
                                             MascotImportOperation::Settings settings = {}) {
    settings.storeWait = std::chrono::milliseconds(200);
    auto operation = std::make_shared<MascotImportOperation>(std::move(files), store_, manager_, queue_, settings);
    EXPECT_TRUE(queue_.addOperation(operation).has_value());
    waitServingTheMainQueue(*operation);
    return operation;
  }

  // The removal of a result merges its deletion into the main context, on the main queue, which the
  // test's thread serves while it waits.
  static void waitServingTheMainQueue(const Operation& operation) {
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return operation.isFinished(); }, std::chrono::minutes(5),
                                             std::chrono::milliseconds(5)));
  }

  // A peptide without a query number is kept as query -1, and one without ion data as having 0
  // ions.
  struct StoredPeptide {
    std::int32_t query;
    std::string sequence;
    std::size_t ions;
  };

  // What the store holds, read afresh: per search result, its name and peptides by query.
  std::map<std::string, std::vector<StoredPeptide>> storedResults() {
    // The map is keyed by the name of the search result, so two results of the same name would
    // pool their peptides in one entry. Tests give their files different names for this reason.
    std::map<std::string, std::vector<StoredPeptide>> results;
    ManagedObjectContext& context = delegate_.managedObjectContext();
    // Drops the objects the context already knows, so values saved by the import's own contexts
    // are fetched and not answered from memory. Object pointers taken from this context before the
    // call must not be used after it.
    context.reset();
    Expected<ObjectList> found = context.executeFetchRequest(FetchRequest{.entityName = "DatabaseSearchResult"});
    if (!found) return results;
    for (ManagedObject* object : *found) {
      auto* result = static_cast<DatabaseSearchResult*>(object);
      std::vector<StoredPeptide>& peptides = results[result->databaseSearchResultName()];
      for (PeptideID* peptide : result->peptideID()) {
        std::optional<Data> ions = peptide->ionData();
        peptides.push_back({peptide->queryNumber().value_or(-1), peptide->sequence().value_or(""),
                            ions ? fragmentIonsFromIonData(*ions).size() : 0});
      }
      // The relationship promises no order, and the tests address peptides by index.
      std::sort(peptides.begin(), peptides.end(), [](auto& a, auto& b) { return a.query < b.query; });
    }
    return results;
  }

  std::size_t storedCount(std::string_view entity) {
    ManagedObjectContext& context = delegate_.managedObjectContext();
    Expected<std::size_t> count = context.countForFetchRequest(FetchRequest{.entityName = std::string(entity)});
    // A failed count gives 9999, which no test expects, so it cannot pass for the 0 of an empty
    // store.
    return count.value_or(9999);
  }

  // The delegate is declared first and so destroyed last: the settled store refers to its library
  // without owning it. The queue, declared last, goes first.
  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_{"mascot-import"};
  std::shared_ptr<ServiceStore> store_ = std::make_shared<ServiceStore>();
  std::shared_ptr<LoopbackImportManager> manager_ = std::make_shared<LoopbackImportManager>();
  OperationQueue queue_;
};

TEST_F(MascotImportOperationTest, ImportsTheRealFilesThatCarryFragmentIons) {
  auto operation = run({analysed(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML")),
                        analysed(testing::testDataPath("mascot/MascotXMLFile_test_no_header.mascotXML")),
                        analysed(testing::testDataPath("mascot/MascotXMLFile_test_query_zero.mascotXML")),
                        analysed(testing::testDataPath("mascot/IDFileConverter_1_input1.mascotXML"))});
  // The streamed message is evaluated only if the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_FALSE(operation->isCancelled());
  EXPECT_EQ(operation->importedDatabaseSearchResultIDs().size(), 3u) << "the fourth file is not importable";
  std::map<std::string, std::vector<StoredPeptide>> results = storedResults();
  ASSERT_EQ(results.size(), 3u);
  // Results carry the file's name without its extension. The index operator makes an empty entry
  // for a missing name, which the size check below then reports.
  const std::vector<StoredPeptide>& first = results["MascotXMLFile_test_1"];
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].sequence, "LHASGITVTEIPVTATNFK");
  EXPECT_EQ(first[0].ions, 20u);
  EXPECT_EQ(first[1].ions, 14u);
  EXPECT_EQ(storedCount("ProteinID"), 6u);
  // The file that is not importable is already left out of the number announced. Each of the other
  // three then gives its two messages in turn, sequences before fragment masses, so one file is
  // finished before the next begins.
  EXPECT_THAT(manager_->recorded(),
              ::testing::ElementsAre("open", "message Importing database search files",
                                     "message Importing 3 database search result files.", "message Scanning sequences",
                                     "message Scanning fragment masses", "message Scanning sequences",
                                     "message Scanning fragment masses", "message Scanning sequences",
                                     "message Scanning fragment masses", "close"));
  EXPECT_EQ(manager_->window.state().counter1, 2 + 2 + 2) << "one per query read; query 3 (or 0) has no peptide";
}

// Queries in slices far smaller than the file, in many threads: each query is read exactly once.
TEST_F(MascotImportOperationTest, EveryQueryIsReadOnceHoweverTheFileIsSliced) {
  std::ostringstream file;
  file << "<?xml version=\"1.0\"?>\n<mascot_search_results>\n<header><URI>http://example.org/r</URI></header>\n<hits>\n"
          "<hit number=\"1\"><protein accession=\"P1\">\n";
  // Query n has n % 7 + 1 ions, so neighbouring queries differ in length and in their expected
  // count. Query 6 has seven ions, from 100:6 to 106:6, and query 7 has one, 100:7.
  constexpr int queries = 120;
  for (int query = 1; query <= queries; ++query)
    file << "<peptide query=\"" << query << "\"><pep_seq>PEPTIDE" << query << "K</pep_seq></peptide>\n";
  file << "</protein></hit>\n</hits>\n<queries>\n";
  for (int query = 1; query <= queries; ++query) {
    file << "<query number=\"" << query << "\">\n<NumVals>" << query % 7 + 1 << "</NumVals>\n<StringIons1>";
    for (int ion = 0; ion <= query % 7; ++ion) file << (ion ? "," : "") << 100 + ion << ":" << query;
    file << "</StringIons1>\n</query>\n";
  }
  file << "</queries>\n</mascot_search_results>\n";
  std::filesystem::path path = folder_.path() / "sliced.xml";
  std::ofstream(path) << file.str();

  MascotImportOperation::Settings settings;
  // The longest query element here takes 134 bytes, so the window of 300 has room for a whole one,
  // while the edges of slices fall wherever the byte count puts them, usually within a query. The
  // number of slices is capped by the seven threads.
  settings.maximumNumberOfThreads = 7;
  settings.sliceBytes = 500;
  settings.boundaryWindowBytes = 300;
  auto operation = run({analysed(path)}, settings);
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  std::vector<StoredPeptide> peptides = storedResults()["sliced"];
  ASSERT_EQ(peptides.size(), static_cast<std::size_t>(queries));
  for (const StoredPeptide& peptide : peptides)
    EXPECT_EQ(peptide.ions, static_cast<std::size_t>(peptide.query % 7 + 1)) << "query " << peptide.query;
  // The ion counts alone would not show a query read twice with the same outcome. The counter
  // would, since it would then exceed 120.
  EXPECT_EQ(manager_->window.state().counter1, queries);
}

// The hits and the slices of queries are extracts read without the file's XML declaration: they are
// read in the code page it names all the same.
TEST_F(MascotImportOperationTest, AFileInAWindowsCodePageIsReadInIt) {
  std::ifstream source(testing::testDataPath("mascot/small_with_uri.mascotXML"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  // The declaration and the bytes have to change together. In windows-1252, the bytes E8, E9 and
  // 80 are è, é and the euro sign; as UTF-8 they would be malformed. The byte 80 also tells this
  // code page from ISO 8859-1, where it is a control character.
  for (auto [from, to] : {std::pair<std::string_view, std::string_view>{"encoding=\"UTF-8\"", "encoding=\"windows-1252\""},
                          {"First protein &amp; its description", "Premi\xe8re prot\xe9ine \x80"}}) {
    // A fatal check, because replace() throws if it is given the position of a text that was not
    // found.
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
  }
  std::filesystem::path path = folder_.path() / "codepage.xml";
  std::ofstream(path, std::ios::binary) << text;
  // The unchanged file is imported too, as the measure for the ion counts: the change of encoding
  // must not alter which fragments are found for a query.
  auto utf8 = run({analysed(testing::testDataPath("mascot/small_with_uri.mascotXML"))});
  auto operation = run({analysed(path)});
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  std::map<std::string, std::vector<StoredPeptide>> results = storedResults();
  ASSERT_EQ(results.size(), 2u);
  ASSERT_FALSE(results["codepage"].empty());
  for (std::size_t index = 0; index < results["codepage"].size(); ++index)
    EXPECT_EQ(results["codepage"][index].ions, results["small_with_uri"][index].ions) << "query " << index;
  Expected<ObjectList> proteins =
      delegate_.managedObjectContext().executeFetchRequest(FetchRequest{.entityName = "ProteinID"});
  ASSERT_TRUE(proteins.has_value());
  std::vector<std::string> descriptions;
  for (ManagedObject* protein : *proteins)
    descriptions.push_back(static_cast<ProteinID*>(protein)->proteinDescription().value_or(""));
  // The store holds UTF-8, so the three single bytes of the file come back as the sequences C3 A8,
  // C3 A9 and E2 82 AC.
  EXPECT_THAT(descriptions, ::testing::Contains("Premi\xc3\xa8re prot\xc3\xa9ine \xe2\x82\xac"));
}

TEST_F(MascotImportOperationTest, SlicesCoverTheQueriesAsThePartSays) {
  // The arguments are start, end, bytes per slice and number of threads. 120,000,000 bytes in
  // slices of up to 50,000,000 need three, and a third of the range plus one byte gives the length
  // 40,000,001. The last slice is cut so that it ends exactly at the end of the range.
  auto slices = MascotImportOperation::slicesOfQueries(1000, 1000 + 120'000'000, 50'000'000, 8);
  ASSERT_EQ(slices.size(), 3u);
  EXPECT_EQ(slices[0].byteStartPosition, 1000u);
  EXPECT_EQ(slices[0].lengthOfData, 40'000'001u);
  EXPECT_EQ(slices[2].byteStartPosition + slices[2].lengthOfData, 1000u + 120'000'000u);
  EXPECT_EQ(MascotImportOperation::slicesOfQueries(10, 110, 50'000'000, 8).size(), 1u);
  // A hundred bytes in slices of ten would make ten slices, but two threads allow two. An empty
  // range gives no slice at all.
  EXPECT_EQ(MascotImportOperation::slicesOfQueries(10, 110, 10, 2).size(), 2u) << "no more than the threads";
  EXPECT_TRUE(MascotImportOperation::slicesOfQueries(110, 110, 10, 2).empty());
}

TEST_F(MascotImportOperationTest, FailedAndCancelledFilesLeaveNothingBehind) {
  SearchResultImportFile changed = analysed(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"));
  // The position lies far beyond the end of the file, as if the file had changed since it was
  // analysed. The second entry has no file at all, just the problem met when looking for it.
  changed.bytePositionOfEndOfHits = 1'000'000'000;
  SearchResultImportFile gone = analysed(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"));
  gone.fileURL.reset();
  gone.fileProblem = Error::notFound("no such file");
  auto failed = run({changed, gone});
  std::vector<std::int64_t> codes;
  for (const Error& error : failed->errors()) codes.push_back(error.code());
  // The exact list matters: two files passed over give two errors, with no further
  // nothingToImport, which is kept for an import that had no importable file to begin with.
  EXPECT_THAT(codes, ::testing::ElementsAre(IdforgeErrors::fileNotImported, IdforgeErrors::fileNotImported))
      << "one error per file passed over";
  EXPECT_TRUE(failed->importedDatabaseSearchResultIDs().empty());

  // Cancelled while the first file's queries are read: the window closes, nothing stays.
  auto operation = std::make_shared<MascotImportOperation>(
      std::vector<SearchResultImportFile>{analysed(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"))},
      store_, manager_, queue_, MascotImportOperation::Settings{});
  // This message comes after the sequences of the file have been scanned, so the cancellation
  // meets a result that is partly imported and has to be removed again.
  manager_->onMessage("Scanning fragment masses", [&] { operation->cancel(); });
  ASSERT_TRUE(queue_.addOperation(operation).has_value());
  waitServingTheMainQueue(*operation);
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_TRUE(operation->importedDatabaseSearchResultIDs().empty());
  EXPECT_EQ(storedCount("DatabaseSearchResult"), 0u);
  EXPECT_EQ(storedCount("PeptideID"), 0u);
  EXPECT_EQ(storedCount("ProteinID"), 0u);
  EXPECT_FALSE(manager_->window.state().visible);

  auto none = run({analysed(testing::testDataPath("mascot/IDFileConverter_1_input1.mascotXML"))});
  ASSERT_EQ(none->errors().size(), 1u);
  EXPECT_EQ(none->errors().front().code(), IdforgeErrors::nothingToImport);
}

// A full disk after the first pass fails the save of the fragment masses (error 19), and also the
// removal of what the first pass stored: the result's mark stays, so that the next clean-up (the
// next import, or the application seeing the service end) leaves nothing of it.
TEST_F(MascotImportOperationTest, AFailedSaveLeavesNothingOnceTheStoreTakesWritesAgain) {
  PersistentStore& store = *delegate_.persistentStore();
  const auto diskFull = [] { return unexpected(Error::io("database or disk is full")); };
  // The first pass inserts; the fragment masses update what it stored.
  store.setSaveCheck([&](const PersistentStore::SaveRequest& request) -> Expected<void> {
    if (request.updates.empty()) return {};
    return diskFull();
  });
  store.setBatchDeleteCheck([&](std::span<const ManagedObjectID>) -> Expected<void> { return diskFull(); });
  auto failed = run({analysed(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"))});
  std::vector<std::int64_t> codes;
  for (const Error& error : failed->errors()) codes.push_back(error.code());
  // Other errors may stand beside this one, since the removal fails too, so the check asks for the
  // code to be among them and not to be alone.
  EXPECT_THAT(codes, ::testing::Contains(IdforgeErrors::secondPassNotSaved));
  EXPECT_TRUE(failed->importedDatabaseSearchResultIDs().empty());
  EXPECT_EQ(storedCount("DatabaseSearchResult"), 1u) << "the disk stays full for the removal too";

  store.setSaveCheck({});
  store.setBatchDeleteCheck({});
  // The clean-up gets a context of its own on the same store, as a later import would, so it finds
  // the abandoned result by what is stored and not by what the failed operation remembers.
  ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
  worker.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
  AbandonedImportRemoval::Outcome removed =
      AbandonedImportRemoval::removeLeftovers(worker, *delegate_.dataLibrary(), AbandonedImportRemoval::UnnamedFolders::keep);
  EXPECT_TRUE(removed.errors.empty()) << removed.errors.front().description();
  EXPECT_EQ(removed.removedSearchResults, 1);
  // The deletion was made through another context, so this one forgets its objects before the
  // counts are taken.
  delegate_.managedObjectContext().reset();
  EXPECT_EQ(storedCount("DatabaseSearchResult"), 0u);
  EXPECT_EQ(storedCount("PeptideID"), 0u);
  EXPECT_EQ(storedCount("ProteinID"), 0u);
}

// A file cut short after one of its queries since it was analysed holds whole queries up to the
// cut; it is refused, naming the file and where it ends, and nothing of it is stored.
TEST_F(MascotImportOperationTest, AFileCutAfterAQueryIsRefused) {
  std::ifstream in(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"), std::ios::binary);
  const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t firstQueryEnd = whole.find("</query>") + std::string_view("</query>").size();
  // The three cuts lie right after the first query, right before the closing tag of the queries,
  // and right before the very last ">" of the file. The last case shows that a single missing byte
  // is enough for the refusal.
  for (std::size_t bytes : {firstQueryEnd, whole.rfind("</queries>"), whole.rfind('>')}) {
    SCOPED_TRACE(bytes);
    const std::filesystem::path file = folder_.path() / fmt::format("cut-{}.mascotXML", bytes);
    // The order is the point: the whole file is written and analysed first, then the shorter one
    // takes its place under the same name, so the analysis describes more bytes than the import
    // finds.
    std::ofstream(file, std::ios::binary) << whole;
    SearchResultImportFile analysedWhole = analysed(file);
    std::ofstream(file, std::ios::binary) << whole.substr(0, bytes);
    auto operation = run({analysedWhole});
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors().front().code(), IdforgeErrors::fileNotImported);
    // The space after the number belongs to the expected text. Without it, a position with further
    // digits behind it would match as well.
    EXPECT_THAT(operation->errors().front().description(),
                ::testing::AllOf(::testing::HasSubstr(file.string()),
                                 ::testing::HasSubstr(fmt::format("ends at byte {} ", bytes))));
    EXPECT_TRUE(operation->importedDatabaseSearchResultIDs().empty());
    EXPECT_EQ(storedCount("DatabaseSearchResult"), 0u);
    EXPECT_EQ(storedCount("PeptideID"), 0u);
  }
}

}  // namespace
}  // namespace tessivane
