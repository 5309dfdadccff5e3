// The service process: started as the application starts it, it asks for the store and the
// defaults, analyses and imports files, reports progress to the application's window, answers an
// empty request at once, refuses a store outside the data library, and ends with its connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

#include "foundations/ImportMark.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "foundations/protocols/ProgressDictionaryReceiver.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "foundations/protocols/RawforgeProtocol.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "rawforge/MzMLTestRun.h"
#include "rawforge/RawforgeErrors.h"
#include "platform/store/FetchRequest.h"
#include "stored/Chromatogram.h"
#include "stored/PrecursorSelection.h"
#include "stored/SpectrumSingle.h"
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/service/ServiceTestApplication.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

class RawforgeServiceTest : public ::testing::Test {
protected:
  void SetUp() override { delegate_.openStore(tessivaneModel()); }

  void launch(Value storeReference) {
    Expected<void> launched =
        application_.launch("rawforge", TESSIVANE_RAWFORGE_DIR, RawforgeProtocol::interface(),
                            RawforgeManagerProtocol::interface(), std::move(storeReference),
                            Value::Dictionary{{"NumberOfXLabelDigits", 3}});
    ASSERT_TRUE(launched.has_value()) << launched.error().message();
  }

  Expected<Value::Array> callAndWait(std::string_view method, Value::Array arguments) {
    return application_.callAndWait(method, std::move(arguments));
  }

  Value storeReference() { return reference(delegate_.URLForStore()); }

  static Value reference(const std::filesystem::path& path) { return testing::ServiceTestApplication::reference(path); }

  // Analyses the files through the program and sends the analysis back for import, as the
  // application does; the import's reply.
  Value::Array analyseAndImport(const std::vector<std::filesystem::path>& files);
  void importsAsAChromatogram(const std::filesystem::path& file, std::int64_t numberOfSpectra);
  // The run of the store named by the URI of an import's reply.
  Chromatogram* storedRun(const Value& uri);

  testing::TestProcessDelegate delegate_;
  testing::ServiceTestApplication application_;
};

TEST_F(RawforgeServiceTest, AnalysesAndImportsFilesThenEndsWithItsConnection) {
  launch(storeReference());
  testing::TemporaryFolder folder("chosen");
  std::filesystem::create_directory(folder.path() / "a folder");
  std::filesystem::path dta = testing::testDataPath("massdata/DTAFile_test.dta");
  Expected<Value::Array> analysis =
      callAndWait(RawforgeProtocol::analyzeFilesForImport,
                  {Value(Value::Array{reference(testing::testDataPath("xml/tiny.pwiz.1.1.mzML")),
                                      reference(folder.path() / "a folder"), reference(dta)})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  const Value::Array& dictionaries = *(*analysis)[0].arrayValue();
  ASSERT_EQ(dictionaries.size(), 2u) << "the folder is left out";
  EXPECT_EQ(*dictionaries[0].dictionaryValue()->at("typeOfData").stringValue(), "mzML");
  Value::Dictionary textFile = *dictionaries[1].dictionaryValue();
  EXPECT_EQ(*textFile.at("typeOfData").stringValue(), "m/z-intensity pairs");

  Expected<Value::Array> imported =
      callAndWait(RawforgeProtocol::importMassDataFiles, {Value(Value::Array{Value(textFile)})});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  ASSERT_EQ(imported->size(), 4u);
  EXPECT_TRUE((*imported)[2].arrayValue()->empty()) << errorFromValue((*imported)[2].arrayValue()->front())->description();
  EXPECT_EQ((*imported)[3], Value(false));
  ASSERT_EQ((*imported)[0].arrayValue()->size(), 1u);
  std::optional<ManagedObjectID> spectrum =
      delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(
          *(*imported)[0].arrayValue()->front().stringValue());
  ASSERT_TRUE(spectrum.has_value()) << "the URI names an object of the application's store";
  ManagedObjectContext& context = delegate_.managedObjectContext();
  (void)context.performAndWait([&] { EXPECT_TRUE(context.existingObjectWithID(*spectrum).has_value()); });
  EXPECT_THAT(application_.recorded(), ::testing::ElementsAre("open", "message Importing Mass Data", "close"))
      << "the reply comes after the progress window has closed";
  EXPECT_FALSE(application_.window().state().visible);

  Expected<Value::Array> empty = callAndWait(RawforgeProtocol::importMassDataFiles, {Value(Value::Array{})});
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  EXPECT_EQ(*empty, (Value::Array{Value(Value::Array{}), Value(Value::Array{}), Value(Value::Array{}), Value(false)}));

  application_.connection().invalidate();
  std::optional<int> status = application_.connection().waitForProcessExit(testing::servicePatience);
  ASSERT_TRUE(status.has_value()) << "the service ends with its connection";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// An mzML file, as the analysis describes it, is imported by the program as one chromatogram of the
// application's store.
// Analyses and imports one file through the program, as the application does: one chromatogram of
// numberOfSpectra MS1 spectra, with its first map.
Value::Array RawforgeServiceTest::analyseAndImport(const std::vector<std::filesystem::path>& files) {
  Value::Array references;
  for (const std::filesystem::path& file : files) references.push_back(reference(file));
  Expected<Value::Array> analysis = callAndWait(RawforgeProtocol::analyzeFilesForImport, {Value(references)});
  EXPECT_TRUE(analysis.has_value()) << analysis.error().message();
  if (!analysis) return {};
  EXPECT_EQ((*analysis)[0].arrayValue()->size(), files.size());
  Expected<Value::Array> imported = callAndWait(RawforgeProtocol::importMassDataFiles, {(*analysis)[0]});
  EXPECT_TRUE(imported.has_value()) << imported.error().message();
  if (!imported || imported->size() != 4) return {};
  return *imported;
}

Chromatogram* RawforgeServiceTest::storedRun(const Value& uri) {
  std::optional<ManagedObjectID> id =
      delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(*uri.stringValue());
  if (!id) return nullptr;
  Expected<ManagedObject*> run = delegate_.managedObjectContext().existingObjectWithID(*id);
  return run ? dynamic_cast<Chromatogram*>(*run) : nullptr;
}

void RawforgeServiceTest::importsAsAChromatogram(const std::filesystem::path& file, std::int64_t numberOfSpectra) {
  launch(storeReference());
  const Value::Array imported = analyseAndImport({file});
  ASSERT_EQ(imported.size(), 4u);
  // The run is too short for its separation to be characterised: that is said, and the import goes on.
  for (const Value& value : *imported[2].arrayValue()) {
    Expected<Error> error = errorFromValue(value);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), 27) << error->description();
  }
  ASSERT_EQ(imported[1].arrayValue()->size(), 1u);
  ManagedObjectContext& context = delegate_.managedObjectContext();
  (void)context.performAndWait([&] {
    Chromatogram* stored = storedRun(imported[1].arrayValue()->front());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->numberOfSpectra(), numberOfSpectra);
    EXPECT_TRUE(stored->mapData().has_value()) << "the first map is made in the service";
    // The run's mark stays until the application has announced the run.
    const std::filesystem::path mark = ImportMark::inFolder(
        delegate_.dataLibrary()->URLForRelativePath(stored->dataFolderRelativePath().value_or("")).value());
    EXPECT_EQ(ImportMark::stateOf(mark), ImportMark::State::left);
    AbandonedImportRemoval::settleAnnounced(std::vector<ManagedObject*>{stored}, *delegate_.dataLibrary());
    EXPECT_EQ(ImportMark::stateOf(mark), ImportMark::State::none);
  });
}

TEST_F(RawforgeServiceTest, ImportsAnMzMLFileAsAChromatogram) {
  importsAsAChromatogram(testing::testDataPath("xml/tiny.pwiz.1.1.mzML"), 3);
}

TEST_F(RawforgeServiceTest, ImportsAnMzXMLFileAsAChromatogram) {
  importsAsAChromatogram(testing::testDataPath("xml/MzXMLFile_1.mzXML"), 3);
}

// Real files that state their precursors' charges in the ways of their formats (an attribute of
// mzXML, a parameter of mzData) keep every charge with its selection, and an mzData file whose
// arrays end with a stray byte imports with the values before it.
TEST_F(RawforgeServiceTest, RealFilesKeepTheirPrecursorChargesAndArraysWithAStrayByte) {
  launch(storeReference());
  const Value::Array imported =
      analyseAndImport({testing::testDataPath("xml/MzXMLFile_1.mzXML"), testing::testDataPath("massdata/MzDataFile_1.mzData"),
                        testing::testDataPath("massdata/MzDataFile_3_minimal.mzData")});
  ASSERT_EQ(imported.size(), 4u);
  ASSERT_EQ(imported[1].arrayValue()->size(), 3u);
  using Selections = std::vector<std::pair<double, std::optional<std::int32_t>>>;
  const Selections expected[] = {{{101.0, 1}, {201.0, 2}, {301.0, 3}}, {{2.2, 3}}, {}};
  ManagedObjectContext& context = delegate_.managedObjectContext();
  (void)context.performAndWait([&] {
    for (std::size_t file = 0; file < 3; ++file) {
      SCOPED_TRACE(file);
      Chromatogram* run = storedRun((*imported[1].arrayValue())[file]);
      ASSERT_NE(run, nullptr);
      Selections selections;
      for (PrecursorSelection* selection : run->precursorSelections())
        selections.emplace_back(selection->mz().value_or(0), selection->charge());
      std::sort(selections.begin(), selections.end());
      ASSERT_EQ(selections.size(), expected[file].size());
      for (std::size_t i = 0; i < selections.size(); ++i) {
        EXPECT_NEAR(selections[i].first, expected[file][i].first, 1e-5);
        EXPECT_EQ(selections[i].second, expected[file][i].second);
      }
    }
    Chromatogram* minimal = storedRun((*imported[1].arrayValue())[2]);
    ASSERT_NE(minimal, nullptr);
    ASSERT_EQ(minimal->spectrum().size(), 1u);
    EXPECT_THAT(minimal->spectrum().front()->dataArray(),
                ::testing::ElementsAre(XYPoint{110, 110}, XYPoint{120, 120}, XYPoint{130, 130}));
  });
}

// A store outside the data library is refused: the next import fails with error 2 and the reason,
// and the service still answers.
TEST_F(RawforgeServiceTest, StoreOutsideTheLibraryIsRefused) {
  testing::TemporaryFolder elsewhere("elsewhere");
  std::filesystem::path copy = elsewhere.path() / "Tessivane.storedata";
  std::filesystem::copy_file(delegate_.URLForStore(), copy);
  launch(reference(copy));
  std::filesystem::path dta = testing::testDataPath("massdata/DTAFile_test.dta");
  Value::Dictionary request{{"fileURLData", reference(dta)},
                            {"fileName", "DTAFile_test"},
                            {"typeOfData", "m/z-intensity pairs"},
                            {"isMSCentroided", "No"},
                            {"isMSMSCentroided", "No"}};
  Expected<Value::Array> imported =
      callAndWait(RawforgeProtocol::importMassDataFiles, {Value(Value::Array{Value(request)})});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  ASSERT_EQ((*imported)[2].arrayValue()->size(), 1u);
  Expected<Error> error = errorFromValue((*imported)[2].arrayValue()->front());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), RawforgeErrors::noStore);
  EXPECT_THAT(error->description(), HasSubstr("does not lie in the data library"));
  EXPECT_TRUE((*imported)[0].arrayValue()->empty());

  Expected<Value::Array> analysis =
      callAndWait(RawforgeProtocol::analyzeFilesForImport, {Value(Value::Array{reference(dta)})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  EXPECT_EQ((*analysis)[0].arrayValue()->size(), 1u);
}

// A service killed in the middle of an import (a crash, an out-of-memory kill) leaves a run marked
// as still being imported: what the application does when it sees the service end removes it with
// its spectra and folder, and says how many spectra went. A service killed once the run is saved
// but before its reply leaves a complete run, which is kept and answered, never dropped or made
// twice. Whatever point the kill came at, in the end only whole runs stay.
TEST_F(RawforgeServiceTest, AnImportKilledAnywhereLeavesAWholeRunOrNothing) {
  testing::TemporaryFolder folder("killed-import");
  constexpr int numberOfSpectra = 1500;
  std::vector<testing::MzMLTestSpectrum> spectra;
  for (int i = 0; i < numberOfSpectra; ++i) spectra.push_back(testing::ms1(0.01 * (i + 1)));
  const std::filesystem::path file = folder.path() / "Long run.mzML";
  std::ofstream(file, std::ios::binary) << testing::mzMLTestRun(spectra);
  const std::filesystem::path runFolders =
      delegate_.dataLibrary()->URLForMassSpectrometryDataFolder() / "Chromatograms";
  auto runFolderList = [&] {
    std::vector<std::filesystem::path> found;
    if (std::filesystem::exists(runFolders))
      for (const auto& entry : std::filesystem::directory_iterator(runFolders)) found.push_back(entry.path());
    return found;
  };
  ManagedObjectContext& context = delegate_.managedObjectContext();
  auto stored = [&](std::string entity) {
    std::size_t count = 0;
    (void)context.performAndWait([&] {
      context.reset();
      count = context.countForFetchRequest({.entityName = entity, .includesSubentities = false,
                                            .resultType = FetchRequest::ResultType::count})
                  .value_or(0);
    });
    return count;
  };
  // What the application does when it sees a service end (or, with none kept, a service does as
  // it starts an import).
  auto removeLeftovers = [&](AbandonedImportRemoval::KeptImports kept) {
    ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
    worker.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
    return AbandonedImportRemoval::removeLeftovers(worker, *delegate_.dataLibrary(),
                                                   AbandonedImportRemoval::UnnamedFolders::keep, kept);
  };

  using Updates = std::vector<ProgressUpdate>;
  auto bytesRead = [](const Updates& updates) {
    double read = 0;
    for (const ProgressUpdate& update : updates)
      if (update.kind == ProgressUpdate::Kind::incrementIndicator) read += update.number;
    return read;
  };
  auto seen = [](const Updates& updates, ProgressUpdate::Kind kind, std::string_view text) {
    return std::any_of(updates.begin(), updates.end(),
                       [&](const ProgressUpdate& update) { return update.kind == kind && update.text == text; });
  };
  struct KillPoint {
    const char* what;
    std::function<bool(const Updates&)> reached;  // none: as the window closes, after the last save
  };
  const KillPoint points[] = {
      {"as the run is made",
       [&](const Updates& updates) {
         return seen(updates, ProgressUpdate::Kind::messageText, "Importing \"Long run\"");
       }},
      {"once a slice of spectra is stored", [&](const Updates& updates) { return bytesRead(updates) > 0; }},
      {"while the run is completed",
       [&](const Updates& updates) { return seen(updates, ProgressUpdate::Kind::infoText, "Serializing spectra"); }},
      {"after the run is saved, before the reply", {}},
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.what);
    testing::ServiceTestApplication application;
    ASSERT_TRUE(application
                    .launch("rawforge", TESSIVANE_RAWFORGE_DIR, RawforgeProtocol::interface(),
                            RawforgeManagerProtocol::interface(), storeReference(), {})
                    .has_value());
    const pid_t service = *application.connection().processIdentifier();
    Expected<Value::Array> analysis =
        application.callAndWait(RawforgeProtocol::analyzeFilesForImport, {Value(Value::Array{reference(file)})});
    ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
    auto killed = std::make_shared<std::atomic<bool>>(false);
    if (!point.reached)
      application.onEvent([service, killed](const std::string& event) {
        if (event == "close" && !killed->exchange(true)) ::kill(service, SIGKILL);
      });
    auto completed = std::make_shared<std::atomic<bool>>(false);
    application.connection().call(RawforgeProtocol::importMassDataFiles,
                                  {Value(Value::Array{(*analysis)[0].arrayValue()->front()})},
                                  [completed](Expected<Value::Array> reply) { *completed = reply.has_value(); });
    const auto deadline = std::chrono::steady_clock::now() + testing::servicePatience;
    while (point.reached && !point.reached(application.window().updates()) && !*completed &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    if (point.reached) {
      ASSERT_FALSE(*completed) << "the import ended before the point";
      ASSERT_EQ(::kill(service, SIGKILL), 0);
    }
    ASSERT_TRUE(application.connection().waitForProcessExit(testing::servicePatience).has_value());
    ASSERT_EQ(runFolderList().size(), 1u);

    const std::size_t spectraLeft = stored("Spectrum");
    const AbandonedImportRemoval::Outcome settled = removeLeftovers(AbandonedImportRemoval::KeptImports::ofProcess(service));
    EXPECT_TRUE(settled.errors.empty()) << settled.errors.front().description();
    if (point.reached) {
      EXPECT_EQ(settled.removedSpectra, static_cast<std::int64_t>(spectraLeft)) << "every spectrum that went is told";
      EXPECT_TRUE(settled.keptObjects.empty());
      EXPECT_EQ(stored("Chromatogram"), 0u);
      EXPECT_EQ(stored("Spectrum"), 0u);
      EXPECT_TRUE(runFolderList().empty());
    } else {
      ASSERT_EQ(settled.keptObjects.size(), 1u) << "the reply was lost, the run is whole";
      EXPECT_FALSE(settled.removedAnything());
      EXPECT_EQ(stored("Chromatogram"), 1u);
      EXPECT_EQ(stored("Spectrum"), static_cast<std::size_t>(numberOfSpectra));
      EXPECT_EQ(ImportMark::stateOf(ImportMark::inFolder(runFolderList().front())), ImportMark::State::none);
    }
  }
  // The kept run is whole: the clean-up with which every later import starts leaves it.
  const AbandonedImportRemoval::Outcome later = removeLeftovers(AbandonedImportRemoval::KeptImports::none());
  EXPECT_FALSE(later.removedAnything());
  EXPECT_EQ(stored("Chromatogram"), 1u);
}

}  // namespace
}  // namespace tessivane
