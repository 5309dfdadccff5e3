// The search result import service: started as the application starts it, it analyses chosen files,
// answers every import request (an empty one and one of types it cannot import included) and ends
// with its connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "foundations/DataLibrary.h"
#include "foundations/SearchResultImportMark.h"
#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/IdforgeServiceFixture.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/TessivaneModel.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/ServiceTestApplication.h"

namespace tessivane {
namespace {

using testing::ServiceTestApplication;

using IdforgeServiceTest = testing::IdforgeServiceFixture;

// Drives the import service over its connection as a separate process and checks its replies
// against the store that both share. The first test sends files to the analysis, feeds the
// returned dictionaries back as import requests, follows the answered URI into the store and then
// closes the connection. The second takes the counts of one complete import as its measure, then
// starts a new service per kill point, kills it on a recorded progress event and lets
// AbandonedImportRemoval settle the remains. The analysis comes before an import because its
// dictionaries are the import's input.
TEST_F(IdforgeServiceTest, AnalysesChosenFilesAndAnswersEveryImportRequest) {
  testing::TemporaryFolder chosen("chosen");
  std::filesystem::path gone = chosen.path() / "gone.xml";
  std::filesystem::copy_file(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"), gone);
  // The reference is made while the file still exists and the file removed afterwards, so the
  // service receives a well-formed reference that leads nowhere.
  Value goneReference = ServiceTestApplication::reference(gone);
  std::filesystem::remove(gone);
  Expected<Value::Array> analysis = application_.callAndWait(
      IdforgeProtocol::analyzeFilesForImport,
      {Value(Value::Array{ServiceTestApplication::reference(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML")),
                          goneReference,
                          ServiceTestApplication::reference(testing::testDataPath("mzid/test_peaks.mzid"))})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  const Value::Array& dictionaries = *(*analysis)[0].arrayValue();
  // Three references go in and two dictionaries come back, in the order of the request: index 0 is
  // the Mascot file and index 1 the mzIdentML file, with no gap for the one that is gone. The
  // later import request relies on these positions.
  ASSERT_EQ(dictionaries.size(), 2u) << "a file that is gone is left out";
  EXPECT_EQ(*dictionaries[0].dictionaryValue()->at("typeOfData").stringValue(), "Mascot xml");
  EXPECT_EQ(*dictionaries[0].dictionaryValue()->at("importable").stringValue(), "Yes");
  EXPECT_EQ(*dictionaries[1].dictionaryValue()->at("typeOfData").stringValue(), "MZIdentML xml");

  Expected<Value::Array> empty = application_.callAndWait(IdforgeProtocol::importDatabaseSearchFiles, {Value(Value::Array{})});
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  // An import reply has three values: the URIs of the stored results, the error values and a flag.
  // Doing nothing is reported as an error value inside a successful reply, not as a failed call.
  ASSERT_EQ(empty->size(), 3u);
  EXPECT_TRUE((*empty)[0].arrayValue()->empty());
  std::vector<Error> emptyErrors = errorsOf((*empty)[1]);
  ASSERT_EQ(emptyErrors.size(), 1u);
  EXPECT_EQ(emptyErrors[0].code(), IdforgeErrors::nothingToImport);
  EXPECT_EQ((*empty)[2], Value(false));

  // Rows the analysis found not importable are refused with their reason; a type the service does
  // not import is named as the user reads it.
  Value::Dictionary unknown{{"typeOfData", "unreckognized"}, {"importable", "No"}, {"fileName", "notes"}};
  Value::Dictionary unknownButImportable{{"typeOfData", "unreckognized"}, {"importable", "Yes"}};
  Expected<Value::Array> unknownType = application_.callAndWait(
      IdforgeProtocol::importDatabaseSearchFiles, {Value(Value::Array{Value(unknown), Value(unknownButImportable)})});
  ASSERT_TRUE(unknownType.has_value()) << unknownType.error().message();
  std::vector<Error> unknownErrors = errorsOf((*unknownType)[1]);
  // Both rows fail, but at different checks: the first is turned away by its importable value
  // "No", the second passes that check and then finds no importer for its type. The errors keep
  // the order of the rows.
  ASSERT_EQ(unknownErrors.size(), 2u);
  EXPECT_EQ(unknownErrors[0].code(), IdforgeErrors::fileNotImported);
  EXPECT_EQ(unknownErrors[0].description(),
            "The database search file \"notes\" cannot be imported. It is neither a Mascot XML nor an mzIdentML file, "
            "nor a MaxQuant result folder.");
  EXPECT_EQ(unknownErrors[1].code(), IdforgeErrors::noImporter);
  // The dictionaries carry the type as "unreckognized"; the message must show the spelling
  // "unrecognized", so the raw value may not be copied into it.
  EXPECT_THAT(unknownErrors[1].description(), ::testing::HasSubstr("\"unrecognized\""));

  // A mixed list: the Mascot file is imported by the Mascot import; the mzIdentML file, without
  // fragments, is refused with its reason and the file's name.
  Expected<Value::Array> imported = application_.callAndWait(
      IdforgeProtocol::importDatabaseSearchFiles, {Value(Value::Array{dictionaries[1], dictionaries[0]})});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  std::vector<Error> importErrors = errorsOf((*imported)[1]);
  // The request lists the mzIdentML row first, so the one error together with the one URI below
  // shows that a refused row does not stop the rows after it.
  ASSERT_EQ(importErrors.size(), 1u);
  EXPECT_EQ(importErrors[0].code(), IdforgeErrors::fileNotImported);
  EXPECT_EQ(importErrors[0].description(),
            "The database search file \"test_peaks\" cannot be imported. No fragment ions in this file: its "
            "identifications carry no fragment ion annotation (IonType).");
  EXPECT_EQ((*imported)[2], Value(false));
  ASSERT_EQ((*imported)[0].arrayValue()->size(), 1u);
  // The URI was made in the service's process. Resolving it with the test's own coordinator works
  // only if both processes use the same store.
  std::optional<ManagedObjectID> result = delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(
      *(*imported)[0].arrayValue()->front().stringValue());
  ASSERT_TRUE(result.has_value()) << "the URI names an object of the application's store";
  ManagedObjectContext& context = delegate_.managedObjectContext();
  Expected<ManagedObject*> stored = context.existingObjectWithID(*result);
  ASSERT_TRUE(stored.has_value()) << stored.error().description();
  auto* searchResult = dynamic_cast<DatabaseSearchResult*>(*stored);
  ASSERT_NE(searchResult, nullptr);
  EXPECT_EQ(searchResult->databaseSearchResultName(), "MascotXMLFile_test_1");
  EXPECT_EQ(searchResult->peptideID().size(), 2u);
  std::vector<std::string> events = application_.recorded();
  // front() and back() are undefined on an empty vector, so this has to stop the test first.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "open");
  EXPECT_EQ(events.back(), "close") << "the reply comes after the progress window has closed";

  application_.connection().invalidate();
  std::optional<int> status = application_.connection().waitForProcessExit(testing::servicePatience);
  ASSERT_TRUE(status.has_value()) << "the service ends with its connection";
  // WEXITSTATUS has a meaning only after a normal exit, hence the order. A service ended by a
  // signal fails here even though it did end.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}


// A service killed at any point of a Mascot import leaves a whole search result or nothing once the
// application has settled what the ended service left: before its first save and while it reads
// the fragment masses the result goes, identifications and all; once it is saved whole but before
// the reply, it is kept and answered, so that a lost reply neither drops it nor has it imported
// twice.
TEST_F(IdforgeServiceTest, AnImportKilledAnywhereLeavesAWholeResultOrNothing) {
  const Value file = ServiceTestApplication::reference(testing::testDataPath("mascot/MascotXMLFile_test_1.mascotXML"));
  ManagedObjectContext& context = delegate_.managedObjectContext();
  // Counts the objects of one entity. The reset drops what the context holds from earlier reads,
  // so the count reflects what the service has written since. A failed count gives 0, which the
  // check on peptides below catches for the first measurement.
  auto stored = [&](std::string entity) {
    std::size_t count = 0;
    (void)context.performAndWait([&] {
      context.reset();
      count = context.countForFetchRequest({.entityName = entity, .resultType = FetchRequest::ResultType::count}).value_or(0);
    });
    return count;
  };
  Expected<Value::Array> analysis = application_.callAndWait(IdforgeProtocol::analyzeFilesForImport, {Value(Value::Array{file})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  const Value request(Value::Array{(*analysis)[0].arrayValue()->front()});
  Expected<Value::Array> whole = application_.callAndWait(IdforgeProtocol::importDatabaseSearchFiles, {request});
  ASSERT_TRUE(whole.has_value()) << whole.error().message();
  ASSERT_EQ((*whole)[0].arrayValue()->size(), 1u) << errorsOf((*whole)[1]).front().description();
  const std::size_t peptides = stored("PeptideID");
  const std::size_t proteins = stored("ProteinID");
  ASSERT_GT(peptides, 0u);
  {  // The reply announced it: its mark goes.
    std::optional<ManagedObjectID> id = delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(
        *(*whole)[0].arrayValue()->front().stringValue());
    ASSERT_TRUE(id.has_value());
    ManagedObject* announced = context.existingObjectWithID(*id).value_or(nullptr);
    // Settling removes the mark of the complete import. Were it left, the folder of marks could
    // not be empty at the end of each round below.
    AbandonedImportRemoval::settleAnnounced(std::vector<ManagedObject*>{announced}, *delegate_.dataLibrary());
  }

  const std::filesystem::path marks = SearchResultImportMark::folder(*delegate_.dataLibrary()).value();
  // Starts at 1 for the complete import above, which stays in the store during all rounds.
  std::size_t results = 1;
  for (const char* point : {"message Scanning sequences", "message Scanning fragment masses", "close"}) {
    SCOPED_TRACE(point);
    ServiceTestApplication application;
    ASSERT_TRUE(application
                    .launch("idforge", TESSIVANE_IDFORGE_DIR, IdforgeProtocol::interface(),
                            IdforgeManagerProtocol::interface(), ServiceTestApplication::reference(delegate_.URLForStore()))
                    .has_value());
    const pid_t service = *application.connection().processIdentifier();
    // The handler and this loop share the flag, and shared ownership keeps it alive as long as the
    // handler does. exchange() returns the old value, so a repeated event does not send a second
    // signal to a process number that may no longer be the service's.
    auto killed = std::make_shared<std::atomic<bool>>(false);
    application.onEvent([service, killed, point](const std::string& event) {
      if (event == point && !killed->exchange(true)) ::kill(service, SIGKILL);
    });
    // A reply means the service got past the point without being killed: its text says why.
    auto reply = std::make_shared<std::promise<std::string>>();
    std::future<std::string> replied = reply->get_future();
    application.connection().call(IdforgeProtocol::importDatabaseSearchFiles, {request}, [reply](Expected<Value::Array> answer) {
      reply->set_value(answer ? "a reply of " + std::to_string(answer->size()) + " values" : answer.error().message());
    });
    const auto deadline = std::chrono::steady_clock::now() + testing::servicePatience;
    while (!application.connection().waitForProcessExit(std::chrono::milliseconds(200)).has_value()) {
      // The flag is read first because the pending call may also be answered with an error once
      // the service is dead; such an answer is no failure. Waiting zero seconds polls the future
      // without blocking the loop.
      if (!*killed && replied.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        FAIL() << "the service answered before it reached the point: " << replied.get();
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the service neither ended nor answered";
    }
    // Leaving the loop means only that the process ended. If it ended by itself, the round would
    // say nothing about the kill point.
    ASSERT_TRUE(*killed);

    ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
    worker.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    // Runs after the process has ended, on a context of its own, and names that process by the
    // number read before the kill.
    const AbandonedImportRemoval::Outcome settled = AbandonedImportRemoval::removeLeftovers(
        worker, *delegate_.dataLibrary(), AbandonedImportRemoval::UnnamedFolders::keep,
        AbandonedImportRemoval::KeptImports::ofProcess(service));
    EXPECT_TRUE(settled.errors.empty()) << settled.errors.front().description();
    // point is a plain character pointer, so the string_view is needed to compare the text rather
    // than the addresses.
    if (std::string_view(point) == "close") {
      EXPECT_EQ(settled.keptObjects.size(), 1u) << "saved whole before the kill";
    }
    // With nothing kept at the first two points results stays 1; one result kept at "close" makes
    // it 2, and the store must then hold exactly 2 * peptides and 2 * proteins. A partly stored
    // result would break the multiple.
    results += settled.keptObjects.size();
    EXPECT_EQ(stored("DatabaseSearchResult"), results);
    EXPECT_EQ(stored("PeptideID"), results * peptides);
    EXPECT_EQ(stored("ProteinID"), results * proteins);
    EXPECT_TRUE(std::filesystem::is_empty(marks)) << "every mark of the ended service is settled";
  }
}

}  // namespace
}  // namespace tessivane
