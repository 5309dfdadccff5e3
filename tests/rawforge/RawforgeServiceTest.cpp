// The service process: started as the application starts it, it asks for the store and the
// defaults, analyses and imports files, reports progress to the application's window, answers an
// empty request at once, refuses a store outside the data library, and ends with its connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <sys/wait.h>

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
#include "rawforge/RawforgeErrors.h"
#include "stored/Chromatogram.h"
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

  void importsAsAChromatogram(const std::filesystem::path& file, std::int64_t numberOfSpectra);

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
void RawforgeServiceTest::importsAsAChromatogram(const std::filesystem::path& file, std::int64_t numberOfSpectra) {
  launch(storeReference());
  Expected<Value::Array> analysis =
      callAndWait(RawforgeProtocol::analyzeFilesForImport,
                  {Value(Value::Array{reference(file)})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  const Value& analysed = (*analysis)[0].arrayValue()->front();
  Expected<Value::Array> imported =
      callAndWait(RawforgeProtocol::importMassDataFiles, {Value(Value::Array{analysed})});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  // The run is too short for its separation to be characterised: that is said, and the import goes on.
  for (const Value& value : *(*imported)[2].arrayValue()) {
    Expected<Error> error = errorFromValue(value);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), 27) << error->description();
  }
  ASSERT_EQ((*imported)[1].arrayValue()->size(), 1u);
  std::optional<ManagedObjectID> chromatogram =
      delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(
          *(*imported)[1].arrayValue()->front().stringValue());
  ASSERT_TRUE(chromatogram.has_value());
  ManagedObjectContext& context = delegate_.managedObjectContext();
  (void)context.performAndWait([&] {
    Expected<ManagedObject*> run = context.existingObjectWithID(*chromatogram);
    ASSERT_TRUE(run.has_value());
    auto* stored = dynamic_cast<Chromatogram*>(*run);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->numberOfSpectra(), numberOfSpectra);
    EXPECT_TRUE(stored->mapData().has_value()) << "the first map is made in the service";
  });
}

TEST_F(RawforgeServiceTest, ImportsAnMzMLFileAsAChromatogram) {
  importsAsAChromatogram(testing::testDataPath("xml/tiny.pwiz.1.1.mzML"), 3);
}

TEST_F(RawforgeServiceTest, ImportsAnMzXMLFileAsAChromatogram) {
  importsAsAChromatogram(testing::testDataPath("xml/MzXMLFile_1.mzXML"), 3);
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

}  // namespace
}  // namespace tessivane
