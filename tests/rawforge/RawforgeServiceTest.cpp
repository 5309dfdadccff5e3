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
#include "stored/TessivaneModel.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr std::chrono::seconds patience{120};

Expected<Value::Array> callAndWait(ServiceConnection& connection, std::string_view method, Value::Array arguments) {
  auto promise = std::make_shared<std::promise<Expected<Value::Array>>>();
  std::future<Expected<Value::Array>> future = promise->get_future();
  connection.call(method, std::move(arguments),
                  [promise](Expected<Value::Array> reply) { promise->set_value(std::move(reply)); });
  if (future.wait_for(patience) != std::future_status::ready)
    return unexpected(Error::timedOut("no reply within the test's patience"));
  return future.get();
}

// Plays the application: its manager hands over the store and the defaults, and shows the
// service's progress in a recording window.
class RawforgeServiceTest : public ::testing::Test {
protected:
  void SetUp() override { delegate_.openStore(tessivaneModel()); }

  void TearDown() override {
    if (connection_) connection_->invalidate();
  }

  std::shared_ptr<ExportedObject> manager(Value storeReference) {
    auto object = std::make_shared<ExportedObject>(RawforgeManagerProtocol::interface());
    object->setCallHandler(RawforgeManagerProtocol::sendObjectModelAndStoreURL,
                           [storeReference](Value::Array, ReplyBlock reply) {
                             reply({Value(std::string(tessivaneModelVersion)), storeReference});
                           });
    object->setCallHandler(RawforgeManagerProtocol::sendUserDefaultsDictionary, [](Value::Array, ReplyBlock reply) {
      reply({Value(Value::Dictionary{{"NumberOfXLabelDigits", 3}})});
    });
    object->setOneWayHandler(RawforgeManagerProtocol::openProgressManager, [this](Value::Array) {
      record("open");
      progress_->open();
    });
    object->setOneWayHandler(RawforgeManagerProtocol::updateProgressManager, [this](Value::Array arguments) {
      const Value::Dictionary& values = *arguments.at(0).dictionaryValue();
      if (values.count("message")) record("message " + *values.at("message").stringValue());
      progress_->update(values);
    });
    object->setOneWayHandler(RawforgeManagerProtocol::closeProgressManager, [this](Value::Array) {
      record("close");
      progress_->close();
    });
    return object;
  }

  void launch(Value storeReference) {
    Expected<std::shared_ptr<ServiceConnection>> connection = ServiceConnection::launch(
        {"rawforge", TESSIVANE_RAWFORGE_DIR}, {manager(std::move(storeReference)), RawforgeProtocol::interface()});
    ASSERT_TRUE(connection.has_value()) << connection.error().message();
    connection_ = *connection;
    connection_->resume();
  }

  Value storeReference() { return FileReference::toFile(delegate_.URLForStore())->toValue(); }

  static Value reference(const std::filesystem::path& path) { return FileReference::toFile(path)->toValue(); }

  std::vector<std::string> recorded() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  void record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  testing::TestProcessDelegate delegate_;
  std::shared_ptr<RecordingProgressManager> window_ = std::make_shared<RecordingProgressManager>();
  std::shared_ptr<ProgressDictionaryReceiver> progress_ = ProgressDictionaryReceiver::make(
      [](std::function<void()> task) { task(); }, [this] { return window_; }, [] {});
  std::shared_ptr<ServiceConnection> connection_;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

TEST_F(RawforgeServiceTest, AnalysesAndImportsFilesThenEndsWithItsConnection) {
  launch(storeReference());
  testing::TemporaryFolder folder("chosen");
  std::filesystem::create_directory(folder.path() / "a folder");
  std::filesystem::path dta = testing::testDataPath("massdata/DTAFile_test.dta");
  Expected<Value::Array> analysis =
      callAndWait(*connection_, RawforgeProtocol::analyzeFilesForImport,
                  {Value(Value::Array{reference(testing::testDataPath("xml/tiny.pwiz.1.1.mzML")),
                                      reference(folder.path() / "a folder"), reference(dta)})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  const Value::Array& dictionaries = *(*analysis)[0].arrayValue();
  ASSERT_EQ(dictionaries.size(), 2u) << "the folder is left out";
  EXPECT_EQ(*dictionaries[0].dictionaryValue()->at("typeOfData").stringValue(), "mzML");
  Value::Dictionary textFile = *dictionaries[1].dictionaryValue();
  EXPECT_EQ(*textFile.at("typeOfData").stringValue(), "m/z-intensity pairs");

  Expected<Value::Array> imported =
      callAndWait(*connection_, RawforgeProtocol::importMassDataFiles, {Value(Value::Array{Value(textFile)})});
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
  EXPECT_THAT(recorded(), ::testing::ElementsAre("open", "message Importing Mass Data", "close"))
      << "the reply comes after the progress window has closed";
  EXPECT_FALSE(window_->state().visible);

  Expected<Value::Array> empty = callAndWait(*connection_, RawforgeProtocol::importMassDataFiles, {Value(Value::Array{})});
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  EXPECT_EQ(*empty, (Value::Array{Value(Value::Array{}), Value(Value::Array{}), Value(Value::Array{}), Value(false)}));

  connection_->invalidate();
  std::optional<int> status = connection_->waitForProcessExit(patience);
  ASSERT_TRUE(status.has_value()) << "the service ends with its connection";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// An mzML file, as the analysis describes it, is imported by the program as one chromatogram of the
// application's store.
TEST_F(RawforgeServiceTest, ImportsAnMzMLFileAsAChromatogram) {
  launch(storeReference());
  Expected<Value::Array> analysis = callAndWait(
      *connection_, RawforgeProtocol::analyzeFilesForImport,
      {Value(Value::Array{reference(testing::testDataPath("massdata/MzMLFile_1.mzML"))})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  const Value& mzML = (*analysis)[0].arrayValue()->front();
  Expected<Value::Array> imported =
      callAndWait(*connection_, RawforgeProtocol::importMassDataFiles, {Value(Value::Array{mzML})});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  ASSERT_TRUE((*imported)[2].arrayValue()->empty()) << errorFromValue((*imported)[2].arrayValue()->front())->description();
  ASSERT_EQ((*imported)[1].arrayValue()->size(), 1u);
  std::optional<ManagedObjectID> chromatogram =
      delegate_.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(
          *(*imported)[1].arrayValue()->front().stringValue());
  ASSERT_TRUE(chromatogram.has_value());
  ManagedObjectContext& context = delegate_.managedObjectContext();
  (void)context.performAndWait([&] { EXPECT_TRUE(context.existingObjectWithID(*chromatogram).has_value()); });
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
      callAndWait(*connection_, RawforgeProtocol::importMassDataFiles, {Value(Value::Array{Value(request)})});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  ASSERT_EQ((*imported)[2].arrayValue()->size(), 1u);
  Expected<Error> error = errorFromValue((*imported)[2].arrayValue()->front());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), RawforgeErrors::noStore);
  EXPECT_THAT(error->description(), HasSubstr("does not lie in the data library"));
  EXPECT_TRUE((*imported)[0].arrayValue()->empty());

  Expected<Value::Array> analysis =
      callAndWait(*connection_, RawforgeProtocol::analyzeFilesForImport, {Value(Value::Array{reference(dta)})});
  ASSERT_TRUE(analysis.has_value()) << analysis.error().message();
  EXPECT_EQ((*analysis)[0].arrayValue()->size(), 1u);
}

}  // namespace
}  // namespace tessivane
