// The import of the user's ruvXML documents: one file after another, cancel between files, the
// errors 152-155 naming the file, names of what was imported, and failed files dropped whole.
#include "exchange/XMLImportOperation.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "XMLImportTestSupport.h"
#include "foundations/ErrorDomains.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvXMLEntityReader.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Kind = ProgressUpdate::Kind;

// Imports small ruvXML documents written to a temporary folder and checks the errors, the imported
// names, the recorded progress and what the store holds afterwards. This helper builds the usual
// content, one search result with a given name, which a test wraps in a document, writes with file
// and passes to run. What the operation reports and what was stored are checked separately,
// because a refused file must leave no objects behind even if some were already read. The cancel
// test replaces the registry entry from SetUp to act in the middle of a file.
std::string searchResultElement(std::string_view name) {
  return fmt::format("<DatabaseSearchResult numberOfProteins=\"3\"><databaseSearchResultName>{}</databaseSearchResultName>"
                     "</DatabaseSearchResult>",
                     name);
}

// Holds one store, one folder and one progress recorder per test. Files are written while the
// argument list of run is built, so they are in place before the operation starts.
class XMLImportOperationTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    // Only a display name is given here, so the entity is read by the default reader; the cancel
    // test registers it again with a reader factory of its own.
    delegate_.services().registry<ExchangeRegistry>().registerEntity(
        "DatabaseSearchResult", {.ruvXMLReading = RuvXMLEntityReading{.displayName = [](ManagedObject& object) {
                                   return dynamic_cast<DatabaseSearchResult&>(object).objectName();
                                 }}});
  }

  std::filesystem::path file(std::string_view name, std::string_view text) {
    return testing::writeTextFile(folder_.path() / name, text);
  }

  std::shared_ptr<XMLImportOperation> run(std::vector<std::filesystem::path> files) {
    auto operation = std::make_shared<XMLImportOperation>(delegate_.services(), std::move(files), progress_);
    // Stored before the run so that the reader factory of the cancel test finds the operation
    // while it is working.
    operation_ = operation;
    testing::runOperation(operation);
    return operation;
  }

  std::vector<std::string> storedResultNames() {
    ManagedObjectContext& context = delegate_.managedObjectContext();
    // Dropping what the context holds makes the fetch show the stored state and not objects left
    // in memory. Object pointers obtained from this context earlier must not be used after this.
    context.reset();
    Expected<ObjectList> results = context.executeFetchRequest({.entityName = "DatabaseSearchResult"});
    EXPECT_TRUE(results.has_value());
    std::vector<std::string> names;
    // A failed fetch has already been recorded as a test failure; the empty list keeps the loop
    // from reading a result that is not there.
    for (ManagedObject* result : results ? *results : ObjectList{})
      names.push_back(dynamic_cast<DatabaseSearchResult*>(result)->objectName());
    // The fetch asks for no order, so sorting is what lets the tests compare with a fixed
    // sequence.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::int64_t count(Kind kind) const { return testing::countUpdates(*progress_, kind); }

  testing::TestProcessDelegate delegate_;
  testing::TemporaryFolder folder_;
  std::shared_ptr<RecordingProgressManager> progress_ = std::make_shared<RecordingProgressManager>();
  std::weak_ptr<XMLImportOperation> operation_;
};

TEST_F(XMLImportOperationTest, EmptyListShowsAndClosesTheWindowAndImportsNothing) {
  std::shared_ptr<XMLImportOperation> operation = run({});
  EXPECT_THAT(operation->errors(), IsEmpty());
  EXPECT_THAT(operation->importedObjectNames(), IsEmpty());
  EXPECT_THAT(progress_->updates(), ::testing::IsSupersetOf({ProgressUpdate{Kind::maximumIndicatorValue, 0, ""},
                                                             ProgressUpdate{Kind::messageText, 0, "Importing xml Documents"},
                                                             ProgressUpdate{Kind::show, 0, ""}}));
  EXPECT_EQ(progress_->updates().back().kind, Kind::close);
}

TEST_F(XMLImportOperationTest, MissingFileAmongThreeIsReportedByNameAndTheOthersAreImported) {
  // Created before the run so that notices sent during the import are recorded too.
  testing::DataLibraryChangedRecorder notices;
  std::shared_ptr<XMLImportOperation> operation =
      run({file("first.ruvXML", testing::ruvXMLDocument(searchResultElement("A"))), folder_.path() / "Sample.ruvXML",
           file("third.ruvXML", testing::ruvXMLDocument(searchResultElement("C")))});
  ASSERT_THAT(operation->errors(), SizeIs(1));
  const Error error = operation->errors().front();
  EXPECT_EQ(error.domain(), tessivaneErrorDomain);
  EXPECT_EQ(error.code(), 153);
  // The message gives the file name without its extension.
  EXPECT_EQ(error.message(), "The file \"Sample\" could not be read.");
  EXPECT_THAT(operation->importedObjectNames(), ElementsAre("A", "C"));
  // The maximum is 3 but the indicator moves only twice: a file that cannot be read does not
  // advance it, unlike a skipped object in the export.
  EXPECT_EQ(count(Kind::incrementIndicator), 2);
  EXPECT_THAT(progress_->updates(), ::testing::Contains(ProgressUpdate{Kind::maximumIndicatorValue, 3, ""}));
  EXPECT_THAT(storedResultNames(), ElementsAre("A", "C"));

  ASSERT_TRUE(notices.waitForNotice());
  // The main queue is emptied before counting, since the two IDs may come in one notice or in two.
  // Adding up the sizes gives 2 either way, which a count of notices would not.
  notices.drainMainQueue();
  std::size_t announced = 0;
  for (const auto& ids : notices.notices()) announced += ids.size();
  EXPECT_EQ(announced, 2u) << "coalesced or not, no import's ID is lost";
}

// A root of a kind without a display name counts among what was imported, by the name of its kind;
// a run without name, data folder and spectra is no run and is refused with nothing of its file kept.
TEST_F(XMLImportOperationTest, EveryObjectMadeCountsAndABareRunIsRefused) {
  std::shared_ptr<XMLImportOperation> operation =
      run({file("group.ruvXML", testing::ruvXMLDocument("<ProteinGroup></ProteinGroup>")),
           file("Bare.ruvXML", testing::ruvXMLDocument("<Chromatogram></Chromatogram>"))});
  EXPECT_THAT(operation->importedObjectNames(), ElementsAre("ProteinGroup"));
  ASSERT_THAT(operation->errors(), SizeIs(1));
  EXPECT_EQ(operation->errors().front().code(), 154);
  EXPECT_THAT(operation->errors().front().message(), HasSubstr("neither a name, a data folder nor spectra"));
  ManagedObjectContext& context = delegate_.managedObjectContext();
  context.reset();
  // The fallback 99 differs from both expected counts, so a failed count cannot pass as "none" or
  // "one".
  EXPECT_EQ(context.countForFetchRequest({.entityName = "Chromatogram"}).value_or(99), 0u);
  EXPECT_EQ(context.countForFetchRequest({.entityName = "ProteinGroup"}).value_or(99), 1u);
}

// A file whose parse fails is dropped whole; the files before and after it are not touched.
TEST_F(XMLImportOperationTest, FileThatIsNotProperlyReadIsDroppedWhole) {
  std::string truncated = testing::ruvXMLDocument(searchResultElement("B") + searchResultElement("B2"));
  // Thirty characters are fewer than the second element has, so the cut damages the end of the
  // document while the element for "B" stays complete. That makes "B" the object that would remain
  // if a file were kept in part.
  truncated.resize(truncated.size() - 30);
  std::shared_ptr<XMLImportOperation> operation =
      run({file("a.ruvXML", testing::ruvXMLDocument(searchResultElement("A"))), file("Broken.ruvXML", truncated),
           file("c.ruvXML", testing::ruvXMLDocument(searchResultElement("C")))});
  ASSERT_THAT(operation->errors(), SizeIs(1));
  const Error error = operation->errors().front();
  EXPECT_EQ(error.code(), 154);
  EXPECT_THAT(error.message(), ::testing::StartsWith("The xml-file \"Broken\" was not properly read. Nothing of it was imported.\rReason: "));
  // The opening sentence names the file without extension; the reason after it carries the full
  // file name and the line where reading stopped.
  EXPECT_THAT(error.message(), HasSubstr("Broken.ruvXML"));
  EXPECT_THAT(error.message(), HasSubstr("line"));
  EXPECT_THAT(storedResultNames(), ElementsAre("A", "C")) << "no object of the broken file, not even the complete first one";
  EXPECT_THAT(operation->importedObjectNames(), ElementsAre("A", "C"));
}

// Hostile files are refused like broken ones.
TEST_F(XMLImportOperationTest, HostileFileGivesNotProperlyReadAndNothingOfIt) {
  // The document type declares an external entity and the result's name refers to it, so resolving
  // it would put the text of another file into a stored name. The helper inserts its argument
  // without escaping, which is why "&secret;" reaches the parser as a reference.
  const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE ruvXML [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>\n"
                               "<ruvXML>" + searchResultElement("&secret;") + "</ruvXML>";
  std::shared_ptr<XMLImportOperation> operation = run({file("Hostile.ruvXML", external)});
  ASSERT_THAT(operation->errors(), SizeIs(1));
  EXPECT_EQ(operation->errors().front().code(), 154);
  EXPECT_THAT(operation->errors().front().message(), HasSubstr("\"Hostile\""));
  // The whole file is refused, so there is not even a result with an empty name.
  EXPECT_THAT(storedResultNames(), IsEmpty());
}

TEST_F(XMLImportOperationTest, CancelDuringTheFirstFileFinishesItAndSkipsTheRest) {
  delegate_.services().registry<ExchangeRegistry>().registerEntity(
      "DatabaseSearchResult",
      {.ruvXMLReading = RuvXMLEntityReading{
           .displayName = [](ManagedObject& object) { return dynamic_cast<DatabaseSearchResult&>(object).objectName(); },
           .makeReader = [this](XMLImporter& importer, ManagedObject& object, const RuvXMLEntityReading& reading) {
             // Runs when the reader for the first result is made, so the cancel falls inside the
             // first file. The ordinary reader is still returned, and that lets the file be
             // finished.
             if (std::shared_ptr<XMLImportOperation> running = operation_.lock()) running->cancel();
             return std::make_unique<RuvXMLEntityReader>(importer, object, reading);
           }}});
  std::shared_ptr<XMLImportOperation> operation =
      run({file("a.ruvXML", testing::ruvXMLDocument(searchResultElement("A"))),
           file("b.ruvXML", testing::ruvXMLDocument(searchResultElement("B"))), folder_.path() / "missing.ruvXML"});
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_THAT(operation->errors(), IsEmpty()) << "skipped files are no failures";
  EXPECT_THAT(operation->importedObjectNames(), ElementsAre("A"));
  EXPECT_THAT(storedResultNames(), ElementsAre("A"));
  // At least two, because further close updates do no harm; a single one would mean that the
  // window stayed open until the end or was not closed there again.
  EXPECT_GE(count(Kind::close), 2) << "closed at the cancel and again at the end";
}

}  // namespace
}  // namespace tessivane
