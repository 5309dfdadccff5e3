// The import dispatch: text spectra first, then the format groups in their order, each file handed
// to its format operation with the user's choices and waited for; the IDs, errors and cancellation
// that come back; the progress the application sees; text spectra stored with their points.
#include "rawforge/ImportOperation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "foundations/ImportMark.h"
#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/io/FileReference.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/FormatImportOperation.h"
#include "rawforge/FormatImportOperations.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/service/LoopbackImportManager.h"
#include "support/stored/SpectrumStoreFixture.h"

namespace tessivane {
namespace {

using testing::LoopbackImportManager;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Hands every dictionary to a recording window, as the connection and the application would, and
// keeps the order of opens, updates and closes.
// What a fake format operation is to do, and what it was given.
struct FormatScript {
  enum class Ending { chromatogram, nothing, failure, waitForCancel };
  Ending ending = Ending::chromatogram;
  std::vector<std::string> seenFiles;
  std::vector<bool> seenMSCentroided;
  std::vector<bool> seenMSMSCentroided;
  std::vector<bool> seenPeakDescriptions;
  std::mutex mutex;
  // Told when a file is seen and when an operation is cancelled.
  std::condition_variable changed;
};

class FakeFormatOperation final : public FormatImportOperation {
public:
  explicit FakeFormatOperation(FormatScript& script) : script_(script) {}

protected:
  void main() override {
    {
      std::lock_guard lock(script_.mutex);
      script_.seenFiles.push_back(fileURL().filename().string());
      script_.seenMSCentroided.push_back(isMSCentroided());
      script_.seenMSMSCentroided.push_back(isMSMSCentroided());
      if (spectrumModel()) script_.seenPeakDescriptions.push_back(spectrumModel()->peakDescription().hasEigenPeak());
    }
    script_.changed.notify_all();
    switch (script_.ending) {
      case FormatScript::Ending::chromatogram: return importChromatogram();
      case FormatScript::Ending::nothing: return;
      case FormatScript::Ending::failure:
        addError(Error::malformedInput(fileURL().filename().string() + " could not be read at line 3"));
        return cancel();
      case FormatScript::Ending::waitForCancel: {
        {
          std::unique_lock lock(script_.mutex);
          script_.changed.wait(lock, [this] { return isCancelled(); });
        }
        // Winding up, as a real import reports its last window.
        if (importManager() != nullptr) importManager()->updateProgressManager({{"message", "Still importing"}});
        return;
      }
    }
  }

public:
  void cancel() override {
    {
      // Under the script's lock, so that a waiter cannot miss the change between its test and its wait.
      std::lock_guard lock(script_.mutex);
      FormatImportOperation::cancel();
    }
    script_.changed.notify_all();
  }

private:
  void importChromatogram() {
    ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
    context.setParentContext(serviceContext());
    (void)context.performAndWait([&] {
      Expected<Chromatogram*> chromatogram = context.insertNewObject<Chromatogram>(Chromatogram::entityName);
      (*chromatogram)->setRawFileName(fileURL().filename().string());
      if (context.save()) setImportedChroID((*chromatogram)->objectID());
    });
  }

  FormatScript& script_;
};

class ImportOperationTest : public testing::SpectrumStoreFixture {
protected:
  void SetUp() override {
    SpectrumStoreFixture::SetUp();
    store_ = std::make_shared<ServiceStore>();
    store_->settle(ServiceStore::Open{delegate.persistentStoreCoordinator(),
                                      std::shared_ptr<DataLibrary>(delegate.dataLibrary(), [](DataLibrary*) {})});
    for (std::string type : {"mzML", "mzXML"})
      formats_.registerOperation(type, [this] { return std::make_shared<FakeFormatOperation>(script_); });
  }

  std::filesystem::path writeFile(const std::string& name, const std::string& text) {
    std::filesystem::path path = folder_.path() / name;
    std::ofstream(path) << text;
    return path;
  }

  Value::Dictionary request(const std::filesystem::path& path, std::string type, bool msCentroided = false) {
    return Value::Dictionary{{"fileURLData", FileReference::toFile(path)->toValue()},
                             {"fileName", path.stem().string()},
                             {"typeOfData", std::move(type)},
                             {"isMSCentroided", msCentroided ? "Yes" : "No"},
                             {"isMSMSCentroided", "No"}};
  }

  std::shared_ptr<ImportOperation> run(std::vector<Value::Dictionary> dictionaries,
                                       std::shared_ptr<ServiceStore> store = nullptr) {
    std::vector<MassDataImportRequest> requests;
    for (const Value::Dictionary& dictionary : dictionaries)
      requests.push_back(MassDataImportRequest::fromDictionary(dictionary));
    auto operation = std::make_shared<ImportOperation>(std::move(requests), store ? store : store_, manager_, formats_,
                                                       queue_);
    operation->setStoreWait(std::chrono::milliseconds(200));
    EXPECT_TRUE(queue_.addOperation(operation).has_value());
    EXPECT_TRUE(operation->waitUntilFinished().has_value());
    return operation;
  }

  std::vector<std::string> chromatogramNames() {
    std::vector<std::string> names;
    (void)context().performAndWait([&] {
      context().reset();
      FetchRequest request{.entityName = std::string(Chromatogram::entityName)};
      Expected<ObjectList> found = context().executeFetchRequest(request);
      if (!found) return;
      for (ManagedObject* object : *found)
        names.push_back(static_cast<Chromatogram*>(object)->rawFileName().value_or(""));
    });
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::vector<std::int64_t> codes(const ImportOperation& operation) {
    std::vector<std::int64_t> codes;
    for (const Error& error : operation.errors()) codes.push_back(error.code());
    return codes;
  }

  testing::TemporaryFolder folder_{"import-files"};
  std::shared_ptr<ServiceStore> store_;
  std::shared_ptr<LoopbackImportManager> manager_ = std::make_shared<LoopbackImportManager>();
  FormatImportOperations formats_;
  FormatScript script_;
  OperationQueue queue_;
};

TEST_F(ImportOperationTest, GroupsRunInTheirOrderWithTheUsersChoices) {
  std::filesystem::path mzML = writeFile("a.mzML", "<mzML>");
  std::filesystem::path mzXML = writeFile("b.mzXML", "<mzXML>");
  std::filesystem::path text = writeFile("c.txt", "100 5\n101 6\n");
  std::shared_ptr<ImportOperation> operation =
      run({request(mzML, "mzML", true), request(mzXML, "mzXML"), request(text, "m/z-intensity pairs")});

  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_FALSE(operation->isCancelled());
  EXPECT_THAT(script_.seenFiles, ElementsAre("b.mzXML", "a.mzML")) << "mzXML before mzML";
  EXPECT_THAT(script_.seenMSCentroided, ElementsAre(false, true));
  EXPECT_EQ(operation->importedChromatogramIDs().size(), 2u);
  EXPECT_EQ(operation->importedSpectrumIDs().size(), 1u);
  EXPECT_THAT(chromatogramNames(), ElementsAre("a.mzML", "b.mzXML")) << "the saves between the files reach the store";
  EXPECT_THAT(manager_->recorded(), ElementsAre("open", "message Importing Mass Data", "message Importing mzXML chromatograms.",
                                                "counters", "counters", "close"));
  EXPECT_FALSE(manager_->window.state().visible);
}

// A format operation that fails cancels the import: the files after it are not imported, and its
// errors reach the reply.
TEST_F(ImportOperationTest, AFailedFormatOperationCancelsTheRest) {
  script_.ending = FormatScript::Ending::failure;
  std::shared_ptr<ImportOperation> operation =
      run({request(writeFile("a.mzML", "<mzML>"), "mzML"), request(writeFile("b.mzML", "<mzML>"), "mzML")});
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_THAT(script_.seenFiles, ElementsAre("a.mzML"));
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_THAT(operation->errors()[0].message(), HasSubstr("could not be read at line 3"));
  EXPECT_TRUE(operation->importedChromatogramIDs().empty());
  EXPECT_EQ(manager_->recorded().back(), "close");
}

TEST_F(ImportOperationTest, CancelReachesTheRunningFormatOperation) {
  script_.ending = FormatScript::Ending::waitForCancel;
  std::vector<MassDataImportRequest> requests{
      MassDataImportRequest::fromDictionary(request(writeFile("a.mzML", "<mzML>"), "mzML")),
      MassDataImportRequest::fromDictionary(request(writeFile("b.mzML", "<mzML>"), "mzML"))};
  auto operation = std::make_shared<ImportOperation>(std::move(requests), store_, manager_, formats_, queue_);
  ASSERT_TRUE(queue_.addOperation(operation).has_value());
  {
    std::unique_lock lock(script_.mutex);
    script_.changed.wait(lock, [this] { return !script_.seenFiles.empty(); });
  }
  operation->cancel();
  ASSERT_TRUE(operation->waitUntilFinished().has_value());
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_THAT(script_.seenFiles, ElementsAre("a.mzML"));
  EXPECT_TRUE(operation->importedChromatogramIDs().empty());
  EXPECT_EQ(manager_->recorded().back(), "close");
  // Until it ends the window says that the import is being cancelled, and nothing else.
  EXPECT_THAT(manager_->recorded(),
              ElementsAre("open", "message Importing Mass Data", "counters", "message Cancelling the import", "close"));
}

// Nothing is passed over in silence: every file that is not imported is an error of the reply.
TEST_F(ImportOperationTest, FilesPassedOverAreErrors) {
  script_.ending = FormatScript::Ending::nothing;
  std::filesystem::path gone = writeFile("gone.mzML", "<mzML>");
  Value::Dictionary goneRequest = request(gone, "mzML");
  std::filesystem::remove(gone);
  std::shared_ptr<ImportOperation> operation = run({
      request(writeFile("a.mzData", "<mzData>"), "mzData"),     // no format operation
      request(writeFile("b.raw", "??"), "unreckognized"),        // not a type that imports
      goneRequest,                                               // stale file reference
      request(writeFile("c.mzML", "<mzML>"), "mzML"),            // the operation imports nothing
      request(writeFile("d.txt", "no pairs here\n"), "m/z-intensity pairs"),
      request(writeFile("e.mzML", ""), "unreckognized"),         // an empty file
  });
  EXPECT_FALSE(operation->isCancelled());
  EXPECT_EQ(operation->errors().size(), 6u);
  EXPECT_THAT(codes(*operation), ::testing::UnorderedElementsAre(RawforgeErrors::noImporter, RawforgeErrors::fileNotImported,
                                                                RawforgeErrors::fileNotImported,
                                                                RawforgeErrors::fileNotImported,
                                                                RawforgeErrors::fileNotImported,
                                                                RawforgeErrors::spectrumNotImported));
  EXPECT_TRUE(chromatogramNames().empty());
  // Files of no type that imports are refused in one text that names the file and the reason: the
  // alert puts "Reason: " before it once, and the type reads as the user spells it.
  std::vector<std::string> descriptions;
  for (const Error& error : operation->errors()) descriptions.push_back(error.description());
  EXPECT_THAT(descriptions, ::testing::IsSupersetOf({"The file \"b\" could not be imported. Its type of data "
                                                     "\"unrecognized\" is not one that can be imported.",
                                                     "The file \"e\" could not be imported. It is empty."}));
}

TEST_F(ImportOperationTest, NoStoreIsErrorTwoWithTheReason) {
  auto refused = std::make_shared<ServiceStore>();
  refused->settle(unexpected(Error::invalidArgument("the store does not lie in the data library")));
  std::shared_ptr<ImportOperation> operation = run({request(writeFile("a.mzML", "<mzML>"), "mzML")}, refused);
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_EQ(operation->errors()[0].code(), RawforgeErrors::noStore);
  EXPECT_THAT(operation->errors()[0].description(), HasSubstr("does not lie in the data library"));
  EXPECT_TRUE(manager_->recorded().empty()) << "no progress window without a store";

  std::shared_ptr<ImportOperation> waited = run({request(writeFile("b.mzML", "<mzML>"), "mzML")},
                                                std::make_shared<ServiceStore>());
  ASSERT_EQ(waited->errors().size(), 1u);
  EXPECT_EQ(waited->errors()[0].code(), RawforgeErrors::noStore) << "the application never named its store";
}

// A model from a spectrum model file keeps its peak shape only where the user says the spectra are
// centroided; a file that cannot be read is reported and the import goes on without it.
TEST_F(ImportOperationTest, SpectrumModelFilesFollowTheCentroidedChoice) {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  std::filesystem::path modelFile = folder_.path() / "models.spectrumModel";
  ASSERT_TRUE(SpectrumModelFile::write(modelFile, &model, &model).has_value());
  std::filesystem::create_directory(folder_.path() / "folder.spectrumModel");
  std::vector<Value::Dictionary> requests{request(writeFile("a.mzML", "<mzML>"), "mzML", true),
                                          request(writeFile("b.mzML", "<mzML>"), "mzML", false),
                                          request(writeFile("c.mzML", "<mzML>"), "mzML", true)};
  requests[0].insert_or_assign("spectrumModelFileURLData", FileReference::toFile(modelFile)->toValue());
  requests[1].insert_or_assign("spectrumModelFileURLData", FileReference::toFile(modelFile)->toValue());
  requests[2].insert_or_assign("spectrumModelFileURLData",
                               FileReference::toFile(folder_.path() / "folder.spectrumModel")->toValue());
  std::shared_ptr<ImportOperation> operation = run(requests);
  EXPECT_THAT(script_.seenPeakDescriptions, ElementsAre(true, false));
  EXPECT_THAT(codes(*operation), ElementsAre(RawforgeErrors::spectrumModelFileNotRead));
  EXPECT_EQ(operation->importedChromatogramIDs().size(), 3u);
}

TEST_F(ImportOperationTest, TextSpectrumIsStoredWithItsPoints) {
  std::filesystem::path text = writeFile("peaks.txt", "# exported\nm/z\tintensity\n100.25\t10\n100.5\t0\n101.0\t30\n");
  std::shared_ptr<ImportOperation> operation = run({request(text, "m/z-intensity pairs", true)});
  ASSERT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  ASSERT_EQ(operation->importedSpectrumIDs().size(), 1u);
  (void)context().performAndWait([&] {
    Expected<ManagedObject*> object = context().existingObjectWithID(operation->importedSpectrumIDs()[0]);
    ASSERT_TRUE(object.has_value());
    auto* spectrum = dynamic_cast<SpectrumSingle*>(*object);
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->spectrumName(), "peaks");
    EXPECT_EQ(spectrum->centroided(), true);
    EXPECT_THAT(spectrum->dataFileRelativePath().value_or(""), HasSubstr("peaks"));
    std::vector<XYPoint> points = spectrum->dataArray();
    ASSERT_EQ(points.size(), 2u) << "the zero intensity is dropped";
    EXPECT_DOUBLE_EQ(points[1].y, 30.0);
  });
}

// While a text spectrum is saved its folder carries the mark of a running import, so that a kill up
// to its save leaves what is removed; a spectrum imported whole leaves its mark let go, for the
// application to remove once it has announced the spectrum, also when its file is named like the
// mark.
TEST_F(ImportOperationTest, TextSpectrumFoldersAreMarkedUntilTheirImportEnds) {
  const std::filesystem::path spectrumFolders = library().URLForMassSpectrometryDataFolder() / "Spectra";
  std::mutex mutex;
  std::vector<ImportMark::State> atSaves;
  Subscription watching = NotificationCenter::defaultCenter().addObserver(
      std::string(ManagedObjectContext::didSaveNotification), nullptr, [&](const Notification&) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(spectrumFolders, error)) {
          std::lock_guard lock(mutex);
          atSaves.push_back(ImportMark::stateOf(ImportMark::inFolder(entry.path())));
        }
      });
  std::shared_ptr<ImportOperation> operation =
      run({request(writeFile(std::string(ImportMark::fileName), "100 1\n200 2\n300 3.5\n"), "m/z-intensity pairs")});
  watching.cancel();
  ASSERT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_THAT(atSaves, ::testing::Contains(ImportMark::State::importing));
  ASSERT_EQ(operation->importedSpectrumIDs().size(), 1u);
  (void)context().performAndWait([&] {
    auto* spectrum = dynamic_cast<SpectrumSingle*>(
        context().existingObjectWithID(operation->importedSpectrumIDs()[0]).value_or(nullptr));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_FALSE(spectrum->dataArray().empty()) << "the data file is not the mark";
    const std::filesystem::path folder =
        library().URLForRelativePath(spectrum->dataFileRelativePath().value_or("")).value().parent_path();
    EXPECT_EQ(ImportMark::stateOf(ImportMark::inFolder(folder)), ImportMark::State::left);
  });
}

// Every real text file imports; a file named to climb out of the library stays inside it.
TEST_F(ImportOperationTest, RealTextFilesImportInsideTheLibrary) {
  Value::Dictionary dta = request(testing::testDataPath("massdata/DTAFile_test.dta"), "m/z-intensity pairs");
  Value::Dictionary crlf = request(testing::testDataPath("massdata/FileInfo_1_input.dta"), "m/z-intensity pairs");
  crlf.insert_or_assign("fileName", "../../../escaped");
  std::shared_ptr<ImportOperation> operation = run({dta, crlf});
  ASSERT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  ASSERT_EQ(operation->importedSpectrumIDs().size(), 2u);
  (void)context().performAndWait([&] {
    for (const ManagedObjectID& id : operation->importedSpectrumIDs()) {
      auto* spectrum = dynamic_cast<SpectrumSingle*>(context().existingObjectWithID(id).value_or(nullptr));
      ASSERT_NE(spectrum, nullptr);
      std::string path = spectrum->dataFileRelativePath().value_or("");
      EXPECT_EQ(path.find("../"), std::string::npos) << path;
      Expected<std::filesystem::path> file = library().URLForRelativePath(path);
      ASSERT_TRUE(file.has_value()) << path;
      EXPECT_TRUE(std::filesystem::is_regular_file(*file)) << *file;
      EXPECT_FALSE(spectrum->dataArray().empty()) << path;
    }
  });
}

// Real peak lists: a DTA file's precursor line is no peak (LF and CRLF, blanks and tabs), every
// other line of the file is one; a file of several lists or of three columns is refused with the
// line where the second list begins or what its lines hold; lines passed over after the peaks and
// peaks out of order are remarks of the reply.
TEST_F(ImportOperationTest, TextPeakListsAreReadLineByLine) {
  const struct {
    std::filesystem::path file;
    std::size_t peaks;
    double largestMZ;
  } dtaFiles[] = {
      {testing::testDataPath("massdata/DTAFile_test.dta"), 25, 712.18},
      {testing::testDataPath("massdata/FileInfo_1_input.dta"), 57, 783.5},
      {testing::testDataPath("massdata/QSTAR1a.270.2.1997.1997.2.dta"), 41, 468.3079},
      {testing::testDataPath("massdata/Ascore_test_input1.dta"), 532, 1447.61414},
  };
  for (const auto& [file, peaks, largestMZ] : dtaFiles) {
    SCOPED_TRACE(file.filename().string());
    // Centroids, as the user says: on the standard grid of 0.01.
    std::shared_ptr<ImportOperation> operation = run({request(file, "m/z-intensity pairs", true)});
    ASSERT_TRUE(operation->errors().empty()) << operation->errors().front().description();
    ASSERT_EQ(operation->importedSpectrumIDs().size(), 1u);
    (void)context().performAndWait([&] {
      auto* spectrum = dynamic_cast<SpectrumSingle*>(
          context().existingObjectWithID(operation->importedSpectrumIDs()[0]).value_or(nullptr));
      ASSERT_NE(spectrum, nullptr);
      const std::vector<XYPoint>& points = spectrum->dataArray();
      EXPECT_GE(points.size(), peaks * 95 / 100) << "centroids a grid step apart may share a point";
      EXPECT_LE(points.size(), peaks);
      // The lone-point companion aside, the last point is the largest m/z of the peaks.
      EXPECT_NEAR(points.back().x, largestMZ, 0.006) << "the precursor line is no peak";
    });
  }

  const struct {
    std::filesystem::path file;
    const char* refusal;
  } refused[] = {
      {testing::testDataPath("massdata/test.ms1"), "the second begins at line 17"},
      {writeFile("two.pkl", "500.1 1000 2\n100 1\n200 2\n\n600.2 900 3\n110 1\n120 2\n"),
       "the second begins at line 5"},
      {testing::testDataPath("text/FileInfo_2_input.dta2d"), "another count of numbers"},
  };
  for (const auto& [file, refusal] : refused) {
    SCOPED_TRACE(file.filename().string());
    std::shared_ptr<ImportOperation> operation = run({request(file, "m/z-intensity pairs")});
    ASSERT_EQ(operation->errors().size(), 1u);
    EXPECT_EQ(operation->errors()[0].code(), RawforgeErrors::spectrumNotImported);
    EXPECT_THAT(operation->errors()[0].description(), HasSubstr(file.filename().string()));
    EXPECT_THAT(operation->errors()[0].description(), HasSubstr(refusal));
    EXPECT_TRUE(operation->importedSpectrumIDs().empty());
  }

  std::shared_ptr<ImportOperation> operation =
      run({request(writeFile("remarks.txt", "300 3.5\n100 1\n200 2\n\nEND IONS\n"), "m/z-intensity pairs")});
  ASSERT_EQ(operation->importedSpectrumIDs().size(), 1u);
  EXPECT_THAT(codes(*operation), ElementsAre(RawforgeErrors::textSpectrumRemark, RawforgeErrors::textSpectrumRemark));
  ASSERT_EQ(operation->errors().size(), 2u);
  EXPECT_THAT(operation->errors()[0].description(), HasSubstr("1 lines that are not an m/z value and an intensity"));
  EXPECT_THAT(operation->errors()[0].description(), HasSubstr("at line 5"));
  EXPECT_THAT(operation->errors()[1].description(), HasSubstr("were sorted"));
}

}  // namespace
}  // namespace tessivane
