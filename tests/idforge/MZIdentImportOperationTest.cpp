// The mzIdentML import into the store: one search result per file, named after it, with what the
// readers resolved; files that cannot be reached, are not well-formed or end early, and cancelled
// imports, leave nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundations/DataLibrary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/MZIdentImportOperation.h"
#include "idforge/SearchResultFileAnalysis.h"
#include "platform/io/FileReference.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/LoopbackImportManager.h"

namespace tessivane {
namespace {

using testing::LoopbackImportManager;

// Runs MZIdentImportOperation inside the test's process, on a queue of its own, against a store
// opened by the delegate and a loopback manager that records the progress window. Test files are
// copied or altered in a temporary folder, turned into import files by the real analysis or by
// hand, and handed to run(), which returns once the operation has finished. The tests then compare
// the operation's errors and result IDs with what storedResults() and storedCount() read from the
// store. The main queue has to be served while an operation runs, so waiting goes through
// runToEnd() or an equivalent loop.
class MZIdentImportOperationTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    // The delegate keeps ownership of the data library. The shared pointer gets a deleter that
    // does nothing, so releasing the store's copy does not destroy a library the delegate still
    // owns.
    store_->settle(ServiceStore::Open{delegate_.persistentStoreCoordinator(),
                                      std::shared_ptr<DataLibrary>(delegate_.dataLibrary(), [](DataLibrary*) {})});
  }

  static SearchResultImportFile analysed(const std::filesystem::path& path) {
    Value reference = FileReference::toFile(path)->toValue();
    std::optional<Value::Dictionary> dictionary = SearchResultFileAnalysis::analyzeSearchResultFile(path, reference, {});
    EXPECT_TRUE(dictionary.has_value());
    // EXPECT_TRUE does not leave the function, so a failed analysis goes on with an empty
    // dictionary instead of reading an empty optional.
    return SearchResultImportFile::fromDictionary(dictionary.value_or(Value::Dictionary{}));
  }

  // A copy of our own file in the test's folder, under another name, cut to length bytes.
  std::filesystem::path ownFile(std::string_view name, std::size_t length = std::string::npos) {
    std::ifstream source(testing::testDataPath("mzid/mascot_like_1_1.mzid"), std::ios::binary);
    std::stringstream text;
    text << source.rdbuf();
    std::filesystem::path path = folder_.path() / name;
    // With the default length, npos, substr() takes the whole text. The unnamed stream is
    // destroyed at the end of the statement, which flushes and closes the file before its path is
    // handed out.
    std::ofstream(path, std::ios::binary) << text.str().substr(0, length);
    return path;
  }

  // Our own file changed by replacing from with to (each once), as an import file the analysis let
  // through, whatever it would have said.
  SearchResultImportFile changedFile(std::string_view name,
                                     std::initializer_list<std::pair<std::string_view, std::string_view>> changes) {
    std::filesystem::path path = ownFile(name);
    std::ifstream source(path, std::ios::binary);
    std::stringstream text;
    text << source.rdbuf();
    std::string changed = text.str();
    // The changes are applied in order, each to the first match in the text as the earlier ones
    // left it. A text that is not found fails the test, so a changed data file cannot quietly turn
    // a case into an import of the unaltered document.
    for (auto [from, to] : changes) {
      std::size_t at = changed.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) changed.replace(at, from.size(), to);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    SearchResultImportFile file;
    file.fileURL = path;
    file.fileName = path.stem().string();
    file.typeOfData = "MZIdentML xml";
    file.importable = true;
    return file;
  }

  std::shared_ptr<MZIdentImportOperation> makeOperation(std::vector<SearchResultImportFile> files) {
    MZIdentImportOperation::Settings settings;
    // SetUp() has settled the store before an operation is made, so a short wait is enough here.
    settings.storeWait = std::chrono::milliseconds(200);
    return std::make_shared<MZIdentImportOperation>(std::move(files), store_, manager_, settings);
  }

  // ASSERT_TRUE returns from the function it stands in and needs a void one, which is why the
  // waiting is apart from run().
  void runToEnd(const std::shared_ptr<MZIdentImportOperation>& operation) {
    ASSERT_TRUE(queue_.addOperation(operation).has_value());
    // A removed result's deletion is merged into the main context on the main queue, which the
    // test's thread serves while it waits.
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(5),
                                             std::chrono::milliseconds(5)));
  }

  std::shared_ptr<MZIdentImportOperation> run(std::vector<SearchResultImportFile> files) {
    auto operation = makeOperation(std::move(files));
    runToEnd(operation);
    return operation;
  }

  // Per stored search result: its name, its proteins and its peptides, read afresh.
  struct StoredResult {
    std::size_t proteins;
    std::size_t peptides;
    // The number kept as an attribute of the result, as opposed to peptides, which counts the
    // related objects. An attribute that is not set reads as -1, which no real count equals.
    std::int64_t numberOfPeptides;
    std::string searchEngine;
  };
  // The reset makes the context read the store again instead of objects it already holds. A failed
  // fetch gives an empty map, which the size checks of the tests reject. Results are keyed by
  // name, so the files of one test need distinct names.
  std::map<std::string, StoredResult> storedResults() {
    std::map<std::string, StoredResult> results;
    ManagedObjectContext& context = delegate_.managedObjectContext();
    context.reset();
    Expected<ObjectList> found = context.executeFetchRequest(FetchRequest{.entityName = "DatabaseSearchResult"});
    if (!found) return results;
    for (ManagedObject* object : *found) {
      auto* result = static_cast<DatabaseSearchResult*>(object);
      results[result->databaseSearchResultName()] = {result->proteinID().size(), result->peptideID().size(),
                                                      result->numberOfPeptides().value_or(-1),
                                                      result->typeOfSearchEngine().value_or("")};
    }
    return results;
  }

  // A failed count becomes 9999, which matches no expected number. This does not reset the
  // context; the tests call storedResults() first, which does.
  std::size_t storedCount(std::string_view entity) {
    Expected<std::size_t> count =
        delegate_.managedObjectContext().countForFetchRequest(FetchRequest{.entityName = std::string(entity)});
    return count.value_or(9999);
  }

  // Keeps the order of the errors, so that a test can check which file each one belongs to.
  static std::vector<std::int64_t> codesOf(const std::vector<Error>& errors) {
    std::vector<std::int64_t> codes;
    for (const Error& error : errors) codes.push_back(error.code());
    return codes;
  }

  // Members are destroyed in reverse order: the queue goes first and the delegate last. store_
  // points to the delegate's data library without owning it, so delegate_ must stay declared
  // before it.
  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_{"mzident-import"};
  std::shared_ptr<ServiceStore> store_ = std::make_shared<ServiceStore>();
  std::shared_ptr<LoopbackImportManager> manager_ = std::make_shared<LoopbackImportManager>();
  OperationQueue queue_;
};

TEST_F(MZIdentImportOperationTest, ImportsOneSearchResultPerFile) {
  auto operation = run({analysed(ownFile("run12.mzid")), analysed(testing::testDataPath("mzid/test_peaks.mzid")),
                        analysed(testing::testDataPath("mzid/MzIdentML_XLMS_unlabelled.mzid"))});
  // A file the analysis found not importable is passed over by the operation without an error, as
  // long as other files can be imported.
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_EQ(operation->importedDatabaseSearchResultIDs().size(), 2u) << "test_peaks holds no fragments";
  std::map<std::string, StoredResult> results = storedResults();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results["run12"].proteins, 2u);
  EXPECT_EQ(results["run12"].peptides, 4u);
  EXPECT_EQ(results["run12"].numberOfPeptides, 4);
  EXPECT_EQ(results["run12"].searchEngine, "Mascot Server version 2.5.1");
  EXPECT_EQ(results["MzIdentML_XLMS_unlabelled"].proteins, 1u);
  EXPECT_EQ(results["MzIdentML_XLMS_unlabelled"].peptides, 3u);
  // 4 peptides of run12 and 3 of the cross-link file make 7, and 2 + 1 proteins make 3. Any
  // surplus would be objects that belong to neither result.
  EXPECT_EQ(storedCount("PeptideID"), 7u) << "nothing deleted stays behind";
  EXPECT_EQ(storedCount("ProteinID"), 3u);
  // The message counts the 2 importable files, not the 3 handed in. ElementsAre also fixes the
  // order and rules out further events, such as a second window.
  EXPECT_THAT(manager_->recorded(), ::testing::ElementsAre("open", "message Importing database search files",
                                                           "message Importing 2 database search result files.",
                                                           "close"));
}

// Four files that fail at different stages stand before a good one, so the good one is reached
// only if each failure is confined to its own file.
TEST_F(MZIdentImportOperationTest, FilesThatFailLeaveNothingBehindAndTheOthersAreImported) {
  SearchResultImportFile gone = analysed(ownFile("gone.mzid"));
  std::filesystem::remove(*gone.fileURL);
  // Stands for a file that could not be located at all: there is no URL, only the problem met. It
  // is reported as fileNotImported, without an attempt to read it.
  gone.fileURL.reset();
  gone.fileProblem = Error::notFound("no such file");
  // Here the URL is kept and the file is deleted after the analysis, so the failure shows only
  // when the import opens it, as mzIdentNotReadable.
  SearchResultImportFile removedSinceAnalysis = analysed(ownFile("removed.mzid"));
  std::filesystem::remove(*removedSinceAnalysis.fileURL);
  std::string whole = [] {
    std::ifstream source(testing::testDataPath("mzid/mascot_like_1_1.mzid"), std::ios::binary);
    std::stringstream text;
    text << source.rdbuf();
    return text.str();
  }();
  // The cut falls just before the closing tag of AnalysisData: the identifications have been read
  // by then, and the import still has to discard them.
  SearchResultImportFile truncated = analysed(ownFile("truncated.mzid", whole.find("</AnalysisData>")));
  std::filesystem::path malformedPath = ownFile("malformed.mzid");
  {
    std::string text = whole;
    // The 9 characters replaced are "<Peptide " with its blank, giving "<Peptide <id=...". A "<"
    // inside a tag is not allowed in XML, so the parser stops in the middle of the document.
    text.replace(text.find("<Peptide id=\"peptide_2_1\">"), 9, "<Peptide <");
    std::ofstream(malformedPath, std::ios::binary) << text;
  }
  SearchResultImportFile malformed = analysed(malformedPath);
  auto operation = run({gone, removedSinceAnalysis, truncated, malformed, analysed(ownFile("good.mzid"))});
  EXPECT_THAT(codesOf(operation->errors()),
              ::testing::ElementsAre(IdforgeErrors::fileNotImported, IdforgeErrors::mzIdentNotReadable,
                                     IdforgeErrors::mzIdentNotWellFormed, IdforgeErrors::mzIdentNotWellFormed));
  // The last two errors share one code, so the description has to tell a file that ends early from
  // one with a syntax error, for which it names the line.
  EXPECT_THAT(operation->errors()[2].description(), ::testing::HasSubstr("truncated"));
  EXPECT_THAT(operation->errors()[3].description(), ::testing::HasSubstr("line"));
  EXPECT_EQ(operation->importedDatabaseSearchResultIDs().size(), 1u);
  std::map<std::string, StoredResult> results = storedResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.begin()->first, "good");
  EXPECT_EQ(storedCount("PeptideID"), 4u);
  EXPECT_EQ(storedCount("ProteinID"), 2u);
  EXPECT_FALSE(operation->isCancelled());
}

// The draft 1.0 and documents whose identifications the readers cannot read whole are refused with
// their reason, and store nothing, even when a request lets them through; a document in a Windows
// code page is read like any other.
TEST_F(MZIdentImportOperationTest, DocumentsNotReadWholeAreRefusedWithTheirReason) {
  struct Case {
    const char* file;
    // An initializer_list only refers to its elements. They live as long as the array refused,
    // which is initialised directly with braces; a copy of a Case kept longer would refer to
    // destroyed pairs.
    std::initializer_list<std::pair<std::string_view, std::string_view>> changes;
    const char* reason;
  };
  // The draft case renames both the start and the end tag, so the document stays well-formed and
  // is refused for its root element, although its version is changed too. The namespace case
  // removes the version attribute, which leaves the namespace as the source of the version "1.0".
  // The nocharge case takes the charge from one identification, hence 1 of 4.
  const Case refused[] = {
      {"draft", {{"<MzIdentML id", "<mzIdentML id"}, {"version=\"1.1.0\"", "version=\"1.0.0\""}, {"</MzIdentML>", "</mzIdentML>"}},
       "root element \"mzIdentML\""},
      {"version", {{"version=\"1.1.0\"", "version=\"1.0.0\""}}, "version \"1.0.0\""},
      {"namespace", {{"version=\"1.1.0\" ", ""}, {"mzIdentML/1.1\"\n", "mzIdentML/1.0\"\n"}}, "version \"1.0\""},
      {"nocharge", {{"rank=\"1\" chargeState=\"2\" calculatedMassToCharge=\"582.319\"", "rank=\"1\" calculatedMassToCharge=\"582.319\""}},
       "1 of its 4 peptide identifications could not be read whole"},
  };
  std::vector<SearchResultImportFile> files;
  for (const Case& c : refused) files.push_back(changedFile(c.file, c.changes));
  // In Windows-1252 the byte E9 is é and 80 is the euro sign; in ISO 8859-1 the byte 80 is a
  // control character, so this one tells the two apart. A hex escape takes in every hex digit that
  // follows, so a character that is not one must come after it, here "r" and the blank.
  files.push_back(changedFile("codepage", {{"encoding=\"UTF-8\"", "encoding=\"Cp1252\""},
                                           {"value=\"Serum albumin|", "value=\"S\xe9rum albumin \x80 |"}}));
  auto operation = run(std::move(files));
  const std::vector<Error> errors = operation->errors();
  // Stops before the loop indexes errors. The refused files come first in the request and codepage
  // adds no error, so both arrays run in step.
  ASSERT_EQ(errors.size(), std::size(refused));
  for (std::size_t index = 0; index < std::size(refused); ++index) {
    SCOPED_TRACE(refused[index].file);
    const Error& error = errors[index];
    EXPECT_EQ(error.code(), IdforgeErrors::mzIdentNotReadWhole);
    EXPECT_THAT(error.description(), ::testing::HasSubstr("The database search file " + std::string(refused[index].file)));
    EXPECT_THAT(error.description(), ::testing::HasSubstr(refused[index].reason));
    EXPECT_THAT(error.description(), ::testing::Not(::testing::HasSubstr("Reason:")));
  }
  std::map<std::string, StoredResult> results = storedResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.begin()->first, "codepage");
  EXPECT_EQ(storedCount("PeptideID"), 4u) << "the refused documents leave nothing";
  EXPECT_EQ(storedCount("ProteinID"), 2u);
  Expected<ObjectList> proteins = delegate_.managedObjectContext().executeFetchRequest(FetchRequest{.entityName = "ProteinID"});
  ASSERT_TRUE(proteins.has_value());
  std::vector<std::string> descriptions;
  for (ManagedObject* protein : *proteins)
    descriptions.push_back(static_cast<ProteinID*>(protein)->proteinDescription().value_or(""));
  // The same two characters in UTF-8: C3 A9 for é and E2 82 AC for the euro sign.
  EXPECT_THAT(descriptions, ::testing::Contains(::testing::HasSubstr("S\xc3\xa9rum albumin \xe2\x82\xac")));
}

// The second file is a pipe that the test writes: the import is cancelled while it reads it.
TEST_F(MZIdentImportOperationTest, CancellingStopsTheImportAndKeepsTheFilesBefore) {
  std::filesystem::path pipe = folder_.path() / "second.mzid";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Filled in by hand rather than by analysed(), because opening a pipe for reading blocks until a
  // writer opens it, and the writer thread does not run yet.
  SearchResultImportFile second;
  second.fileURL = pipe;
  second.fileName = "second";
  second.typeOfData = "MZIdentML xml";
  second.importable = true;
  auto operation = makeOperation({analysed(ownFile("first.mzid")), second, analysed(ownFile("third.mzid"))});

  std::string whole = [] {
    std::ifstream source(testing::testDataPath("mzid/mascot_like_1_1.mzid"), std::ios::binary);
    std::stringstream text;
    text << source.rdbuf();
    return text.str();
  }();
  std::atomic<bool> halfWritten = false;
  std::atomic<bool> cancelled = false;
  // Opening the pipe succeeds once the import opens its end, so halfWritten also means that the
  // first file is done. The writer then keeps the pipe open until the cancellation: closing it
  // early would look like a truncated file and give an error instead.
  std::thread writer([&] {
    std::ofstream stream(pipe, std::ios::binary);  // waits for the import to open the pipe
    stream << whole.substr(0, whole.size() / 2) << std::flush;
    halfWritten = true;
    while (!cancelled) std::this_thread::yield();
    stream << whole.substr(whole.size() / 2) << std::flush;
  });
  ASSERT_TRUE(queue_.addOperation(operation).has_value());
  EXPECT_TRUE(MainQueue::shared().runUntil(
      [&] {
        if (halfWritten && !cancelled) {
          // cancel() comes before the flag that releases the second half. The other way round, the
          // import could read the complete document and store it before it learns of the
          // cancellation.
          operation->cancel();
          cancelled = true;
        }
        return operation->isFinished();
      },
      std::chrono::minutes(5), std::chrono::milliseconds(1)));
  // The thread uses locals of this test by reference, and destroying a std::thread that has not
  // been joined terminates the program.
  writer.join();
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_EQ(operation->importedDatabaseSearchResultIDs().size(), 1u);
  std::map<std::string, StoredResult> results = storedResults();
  ASSERT_EQ(results.size(), 1u) << "the file cancelled while read leaves nothing, the third is not read";
  EXPECT_EQ(results.begin()->first, "first");
  EXPECT_EQ(storedCount("PeptideID"), 4u);
  EXPECT_EQ(storedCount("ProteinID"), 2u);
  EXPECT_FALSE(manager_->window.state().visible);

  // The file that was passed over silently beside importable ones is now the whole request, so the
  // operation reports that there is nothing to import.
  auto none = run({analysed(testing::testDataPath("mzid/test_peaks.mzid"))});
  EXPECT_THAT(codesOf(none->errors()), ::testing::ElementsAre(IdforgeErrors::nothingToImport));
}

}  // namespace
}  // namespace tessivane
