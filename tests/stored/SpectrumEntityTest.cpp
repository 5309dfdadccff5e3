// The MS1 spectrum entity: its chromatogram, times, model, copies, texts, and what happens to data
// points files when spectra and chromatograms are deleted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/DataLibrary.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/TessivaneModel.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/runs/ChromatogramPeakShapeSample.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Builds a new store and data library for each test. The helpers depend on each other:
// acquiredSpectrum asks the library for a folder below the one newRun stored in the run, so a run
// inserted without newRun has no folder path to offer it.
class SpectrumEntity : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test starts
  // without a library.
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
    ASSERT_TRUE(library.has_value()) << library.error().message();
    delegate_.setDataLibrary(*library);
  }

  ManagedObjectContext& context() { return delegate_.managedObjectContext(); }
  DataLibrary& library() { return *delegate_.dataLibrary(); }

  // Reports a failed insertion as a non-fatal failure, because ASSERT macros need a function
  // returning void, and then answers null. The error is read only when the expectation fails, as
  // the streamed message is not evaluated otherwise.
  template <typename T> T* insert(std::string_view entity) {
    Expected<T*> object = context().insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value()) << object.error().message();
    return object.value_or(nullptr);
  }

  // The ASSERT ends only this helper when saving fails; the failure is recorded, but the calling
  // test carries on with its next line.
  void save() {
    Expected<void> saved = context().save();
    ASSERT_TRUE(saved.has_value()) << saved.error().message();
  }

  // A run named name with its data folder and an MS1 model with an x axis.
  Chromatogram* newRun(const std::string& name) {
    auto* run = insert<Chromatogram>("Chromatogram");
    run->setChromatogramName(name);
    // The library creates the folder and answers its path, but the run learns of it only through
    // the setter below. Both the folder lookup for spectra and the removal of the folder along
    // with the run build on that stored path.
    Expected<std::string> folder = library().createDataFolderForChromatogramWithBaseName(name);
    EXPECT_TRUE(folder.has_value()) << folder.error().message();
    run->setDataFolderRelativePath(folder.value_or(""));
    auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
    // With an x axis here, a partial spectrum needs no model of its own and is described by the
    // run's. The test of a run model without an axis replaces this model to show the other case.
    model->setXAxisModelCoefficients({0.0, 0.01});
    run->setSpectrumModel(std::move(model));
    return run;
  }

  // An MS1 spectrum of run with three points in a file of the run's acquired folder.
  Spectrum* acquiredSpectrum(Chromatogram* run, const std::string& fileName, double start, double end) {
    auto* spectrum = insert<Spectrum>("Spectrum");
    // The run is attached before the points are imported, so that the spectrum can already find
    // the run's model while its file is written.
    spectrum->setChromatogramNative(run);
    spectrum->setStartX2(start);
    spectrum->setEndX2(end);
    spectrum->setPolarity(true);
    // The last argument selects the folder: true gives the acquired one, false the derived one.
    Expected<std::string> folder =
        library().relativePathForSpectrumFolderOfChromatogram(run->dataFolderRelativePath(), run->chromatogramName(), true);
    EXPECT_TRUE(folder.has_value()) << folder.error().message();
    // The points lie 0.5 apart so that the range 400.2 to 401.5, used by the tests of partial
    // spectra, drops 400.0 and keeps 400.5 and 401.0.
    const std::vector<double> x{400.0, 400.5, 401.0};
    const std::vector<double> y{10.0, 30.0, 20.0};
    Expected<void> written =
        spectrum->importPointsWithXValuesYValuesToRelativeFilePath(x, y, folder.value_or("") + "/" + fileName);
    EXPECT_TRUE(written.has_value()) << written.error().message();
    return spectrum;
  }

  testing::TestProcessDelegate delegate_;
};

TEST_F(SpectrumEntity, ChromatogramIsTheNativeOneElseTheDerivedOne) {
  Chromatogram* native = newRun("Native");
  Chromatogram* derived = newRun("Derived");
  auto* spectrum = insert<Spectrum>("Spectrum");
  int heard = 0;
  Subscription subscription = spectrum->observe("chromatogram", [&](const Change&) { ++heard; });
  EXPECT_EQ(spectrum->chromatogram(), nullptr);
  spectrum->setChromatogramDerived(derived);
  EXPECT_EQ(spectrum->chromatogram(), derived);
  // Inserting into the run's set fills in chromatogramNative as the inverse. The derived link
  // stays set, yet the native run now takes precedence over it.
  ASSERT_TRUE(native->mutableSpectrum().insert(spectrum).has_value());
  EXPECT_EQ(spectrum->chromatogram(), native);
  // The first notice is for null to derived, the second for derived to native. The key
  // "chromatogram" is computed from the two relationships, so its observers hear of changes to
  // either.
  EXPECT_EQ(heard, 2) << "both relationships, also when set from the chromatogram's side";
}

TEST_F(SpectrumEntity, TimesComeFromTheAcquisitionRange) {
  auto* spectrum = insert<Spectrum>("Spectrum");
  spectrum->setStartX2(10.0);
  spectrum->setEndX2(10.5);
  // The time is the middle of the range: 10.0 + 0.5 / 2 = 10.25. The Interval below holds start
  // and length, so its second number is 0.5 and not the end 10.5.
  EXPECT_DOUBLE_EQ(spectrum->time(), 10.25);
  EXPECT_EQ(spectrum->timeRange(), (Interval{10.0, 0.5}));
  EXPECT_EQ(Spectrum::fetchRequest().entityName, "Spectrum");
}

TEST_F(SpectrumEntity, ModelOfTheChromatogramComesFirst) {
  Chromatogram* run = newRun("Run");
  auto* spectrum = insert<Spectrum>("Spectrum");
  auto own = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  spectrum->setMySpectrumModel(own);
  // Without a chromatogram the spectrum falls back on its own model. Shared pointers compare by
  // address, so this and the next comparison ask for the very same object, not an equal one.
  EXPECT_EQ(spectrum->spectrumModel(), own);
  // A derived link is enough: the run's model now wins although the spectrum's own is still set.
  spectrum->setChromatogramDerived(run);
  EXPECT_EQ(spectrum->spectrumModel(), run->spectrumModel());

  auto* bare = insert<Spectrum>("Spectrum");
  ::testing::internal::CaptureStderr();
  // The call stands between the start and the end of the capture because looking up the model is
  // what writes the message to stderr.
  EXPECT_NE(bare->spectrumModel(), nullptr) << "a default model rather than none";
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("Fatal error. A spectrum requires a spectrum model describing it."));
}

TEST_F(SpectrumEntity, DescriptiveNames) {
  struct Case {
    const char* what;
    std::optional<std::string> name;
    std::optional<bool> polarity;
    double startX, endX, startX2, endX2;
    const char* text;
  };
  // The rows show the precedence: a stored name wins, then an acquisition time, and the m/z range
  // is used when both times are 0. The wide range is written without decimals and with a space
  // between thousands. The narrow one has one decimal, where 400.25, a tie that binary holds
  // exactly, becomes 400.2. Equal start and end times are written once, and a missing polarity
  // reads as neutral.
  const Case cases[] = {
      {"stored name", "Mine", true, 300, 2000, 1, 2, "Mine"},
      {"wide m/z range", std::nullopt, true, 300, 2000, 0, 0, "Spectrum (+) - m/z: 300 - 2 000"},
      {"narrow m/z range", std::nullopt, false, 400.25, 405.5, 0, 0, "Spectrum (-) - m/z: 400.2 - 405.5"},
      {"acquisition time", std::nullopt, std::nullopt, 300, 2000, 10.0, 10.5, "Spectrum (neutral) Time [min]: 10.0 - 10.5"},
      {"one time", std::nullopt, true, 300, 2000, 12.0, 12.0, "Spectrum (+) Time [min]: 12.0"},
  };
  for (const Case& c : cases) {
    auto* spectrum = insert<Spectrum>("Spectrum");
    spectrum->setSpectrumName(c.name);
    spectrum->setPolarity(c.polarity);
    spectrum->setStartX(c.startX);
    spectrum->setEndX(c.endX);
    spectrum->setStartX2(c.startX2);
    spectrum->setEndX2(c.endX2);
    EXPECT_EQ(spectrum->descriptiveName(), c.text) << c.what;
  }
}

TEST_F(SpectrumEntity, DescriptionsNameTheChromatogramShortly) {
  struct Case {
    const char* run;
    const char* shortText;
  };
  // Names of more than six characters keep their first and last three: seven letters are
  // shortened, six are not. The third name has nine characters in fourteen UTF-8 bytes; cutting
  // after three bytes would split the second letter, so characters must be counted.
  const Case cases[] = {{"ABCDEFG", "(400.00 - 401.00) ABC…EFG: 10.25 min"},
                        {"ABCDEF", "(400.00 - 401.00) ABCDEF: 10.25 min"},
                        {"ÄÖÜßabcdé", "(400.00 - 401.00) ÄÖÜ…cdé: 10.25 min"}};
  for (const Case& c : cases) {
    auto* spectrum = insert<Spectrum>("Spectrum");
    spectrum->setStartX(400.0);
    spectrum->setEndX(401.0);
    spectrum->setStartX2(10.0);
    spectrum->setEndX2(10.5);
    // Without a chromatogram the short text is just the m/z range, even though the times are
    // already set.
    EXPECT_EQ(spectrum->shortObjectDescription(), "(400.00 - 401.00)");
    auto* run = insert<Chromatogram>("Chromatogram");
    run->setChromatogramName(std::string(c.run));
    spectrum->setChromatogramNative(run);
    EXPECT_EQ(spectrum->shortObjectDescription(), c.shortText) << c.run;
    // The long description gives the full name where the short one cuts it; both show the middle
    // of the time range, 10.25.
    EXPECT_EQ(spectrum->objectDescription(),
              "m/z range: 400.00 - 401.00 Chrom. : " + std::string(c.run) + ", Time: 10.25");
  }
}

TEST_F(SpectrumEntity, PropertyRowsAddTimeAndChromatogram) {
  auto rowNames = [](const std::vector<PropertyDescriptor>& rows) {
    std::vector<std::string> names;
    for (const PropertyDescriptor& row : rows) names.push_back(row.propertyName());
    return names;
  };
  auto* spectrum = insert<Spectrum>("Spectrum");
  spectrum->setStartX2(10.0);
  spectrum->setEndX2(10.5);
  std::vector<PropertyDescriptor> rows = spectrum->propertiesDescription();
  std::vector<std::string> names = rowNames(rows);
  auto massRange = std::find(names.begin(), names.end(), "Mass Range: ");
  ASSERT_NE(massRange, names.end());
  // Both assertions are needed before massRange + 1 is read: the first proves that the row was
  // found, the second that another row follows it.
  ASSERT_NE(massRange + 1, names.end());
  EXPECT_EQ(*(massRange + 1), "Time: ");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Time: "), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Underlying Chrom.: "), 0);
  // This refers to an element of rows, so it may be used only until rows is assigned again further
  // down.
  const PropertyDescriptor& timeRow = rows[static_cast<std::size_t>(massRange + 1 - names.begin())];
  EXPECT_EQ(std::any_cast<std::string>(timeRow.attributeContent()), "10.0 - 10.5 [min]");
  // The row built earlier now answers the new text, so its content is computed from the spectrum
  // at each call and not stored in the row. With start and end equal, a single time is shown.
  spectrum->setEndX2(10.0);
  EXPECT_EQ(std::any_cast<std::string>(timeRow.attributeContent()), "10.0 min") << "made when shown";

  auto* run = insert<Chromatogram>("Chromatogram");
  spectrum->setChromatogramDerived(run);
  rows = spectrum->propertiesDescription();
  // The chromatogram's row comes last and appears once a run is linked. It too is evaluated on
  // demand: the same row first gives the fallback text and then the name set afterwards.
  ASSERT_EQ(rows.back().propertyName(), "Underlying Chrom.: ");
  EXPECT_EQ(std::any_cast<std::string>(rows.back().attributeContent()), "unnamed chromatogram");
  run->setChromatogramName("Run C");
  EXPECT_EQ(std::any_cast<std::string>(rows.back().attributeContent()), "Run C");
}

TEST_F(SpectrumEntity, StoreCopyStaysWithTheChromatogramAndCopiesItsFile) {
  Chromatogram* run = newRun("Run");
  Spectrum* spectrum = acquiredSpectrum(run, "s1.dat", 1.0, 1.0);
  spectrum->setSpectrumName("Scan 1");
  spectrum->setIsPermanent(true);
  Expected<SpectrumSingle*> made = spectrum->objectStoreCopy();
  ASSERT_TRUE(made.has_value()) << made.error().message();
  // objectStoreCopy answers the base type SpectrumSingle; the cast proves that the copy is a full
  // Spectrum, with times and chromatogram links.
  auto* copy = dynamic_cast<Spectrum*>(*made);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->spectrumName(), std::optional<std::string>("Scan 1 copy"));
  // The flag is not copied: the original was made permanent above.
  EXPECT_FALSE(copy->isPermanent());
  // The copy hangs on the run through the derived link even though the original is native to it.
  // That link marks it as derived data, whose file is removed when the spectrum is deleted.
  EXPECT_EQ(copy->chromatogramDerived(), run);
  EXPECT_EQ(copy->chromatogramNative(), nullptr);
  EXPECT_EQ(copy->startX2(), spectrum->startX2());
  ASSERT_TRUE(copy->dataFileRelativePath().has_value());
  // A file of its own is essential: deleting the copy removes its file, and with a shared path the
  // original would lose its points.
  EXPECT_NE(copy->dataFileRelativePath(), spectrum->dataFileRelativePath());
  EXPECT_THAT(*copy->dataFileRelativePath(), HasSubstr("/derived/"));
  Expected<Data> original = DataPointsFile::read(*spectrum->dataFileURL());
  Expected<Data> copied = DataPointsFile::read(*copy->dataFileURL());
  ASSERT_TRUE(original.has_value() && copied.has_value());
  EXPECT_EQ(*copied, *original);
  EXPECT_EQ(copy->dataArray().size(), 3u);
}

TEST_F(SpectrumEntity, StoreCopyOfASpectrumWithoutFileIsStillMade) {
  Chromatogram* run = newRun("Run");
  Spectrum* spectrum = acquiredSpectrum(run, "s1.dat", 1.0, 1.0);
  // Only the file disappears; the spectrum keeps its path. Copying then reports the failure on
  // stderr but still answers a copy, which has no points.
  fs::remove(*spectrum->dataFileURL());
  ::testing::internal::CaptureStderr();
  Expected<SpectrumSingle*> made = spectrum->objectStoreCopy();
  // The capture is ended before the assertion that may leave the test, since GoogleTest does not
  // allow a second capture to begin while one is running.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Failure to store a spectrum during copy. Reason: "));
  ASSERT_TRUE(made.has_value()) << made.error().message();
  EXPECT_TRUE((*made)->dataArray().empty());
}

TEST_F(SpectrumEntity, CopyToAGivenPathCarriesNoChromatogram) {
  Chromatogram* run = newRun("Run");
  Spectrum* spectrum = acquiredSpectrum(run, "s1.dat", 1.0, 1.0);
  Expected<std::string> folder =
      library().relativePathForSpectrumFolderOfChromatogram(run->dataFolderRelativePath(), run->chromatogramName(), false);
  ASSERT_TRUE(folder.has_value());
  OperationQueue saveQueue;
  // A null queue writes the file during the call, a given queue writes it as an operation. Each
  // round uses its own file name, so the second cannot pass on the file of the first.
  for (OperationQueue* queue : {static_cast<OperationQueue*>(nullptr), &saveQueue}) {
    const std::string path = *folder + (queue == nullptr ? "/now.dat" : "/queued.dat");
    Expected<Spectrum*> copy = spectrum->attributesCopyUsingRelativeDataPathSaveOperationQueue(path, queue);
    ASSERT_TRUE(copy.has_value()) << copy.error().message();
    // In the first round the queue is empty and the wait ends at once; in the second the file is
    // complete only after it.
    ASSERT_TRUE(saveQueue.waitUntilAllOperationsAreFinished().has_value());
    EXPECT_EQ((*copy)->chromatogram(), nullptr);
    EXPECT_TRUE((*copy)->dataArray().empty()) << "no model to read the points with";
    EXPECT_EQ(DataPointsFile::read(*(*copy)->dataFileURL()), DataPointsFile::read(*spectrum->dataFileURL()));
    (*copy)->setChromatogramNative(run);  // as the caller attaches it
    (*copy)->setDataArray({});
    // Setting an empty array discards the result of the reading without a model, so this call
    // reads the file again, now with the run's model.
    EXPECT_EQ((*copy)->dataArray(), spectrum->dataArray()) << path;
  }
}

TEST_F(SpectrumEntity, PartialSpectrumIsDescribedByTheChromatogramsModel) {
  Chromatogram* run = newRun("Run");
  Spectrum* spectrum = acquiredSpectrum(run, "s1.dat", 1.0, 1.0);
  Expected<SpectrumSingle*> partial = spectrum->partialSpectrumFromXToX(400.2, 401.5);
  ASSERT_TRUE(partial.has_value()) << partial.error().message();
  EXPECT_EQ((*partial)->chromatogramDerived(), run);
  EXPECT_EQ((*partial)->mySpectrumModel(), nullptr);
  EXPECT_EQ((*partial)->spectrumModel(), run->spectrumModel());
  EXPECT_EQ((*partial)->dataArray().size(), 2u);
}

TEST_F(SpectrumEntity, RunModelWithoutAnAxisLeavesItsSpectraOnTheAxesTheirWritersFitted) {
  Chromatogram* run = newRun("Run");
  // This happens before the spectrum is made, so the import finds a run model without coefficients
  // and gives the spectrum a fitted model of its own.
  run->setSpectrumModel(std::make_shared<SpectrumModel>());  // no x axis
  Spectrum* spectrum = acquiredSpectrum(run, "s1.dat", 1.0, 1.0);
  EXPECT_TRUE(run->spectrumModel()->xAxisModelCoefficients().empty()) << "the run's model is left as it is";
  ASSERT_NE(spectrum->mySpectrumModel(), nullptr);
  EXPECT_FALSE(spectrum->mySpectrumModel()->xAxisModelCoefficients().empty());
  // The usual precedence is reversed here: a run's model without an x axis does not displace the
  // spectrum's own.
  EXPECT_EQ(spectrum->spectrumModel(), spectrum->mySpectrumModel());

  save();
  // Refreshing drops the state in memory, so model and points below are read back. The save has to
  // come first, or the store would have no own model to give.
  ASSERT_TRUE(context().refreshObject(spectrum).has_value());  // the own model comes from the store
  const std::vector<XYPoint>& points = spectrum->dataArray();
  const std::vector<XYPoint> written{{400.0, 10.0}, {400.5, 30.0}, {401.0, 20.0}};
  ASSERT_EQ(points.size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    // The x values pass through the fitted axis and return only within its uncertainty, while the
    // intensities must match exactly.
    EXPECT_NEAR(points[i].x, written[i].x, spectrum->xUncertaintyAtX(written[i].x)) << i;
    EXPECT_EQ(points[i].y, written[i].y) << i;
  }

  Expected<SpectrumSingle*> partial = spectrum->partialSpectrumFromXToX(400.2, 401.5);
  ASSERT_TRUE(partial.has_value()) << partial.error().message();
  EXPECT_NE((*partial)->mySpectrumModel(), nullptr) << "the run's model cannot read its points";
  EXPECT_EQ((*partial)->dataArray().size(), 2u);
}

TEST_F(SpectrumEntity, AcquiredFilesGoWithTheirChromatogramOnly) {
  Chromatogram* run = newRun("Run");
  Spectrum* acquired = acquiredSpectrum(run, "s1.dat", 1.0, 1.0);
  Spectrum* kept = acquiredSpectrum(run, "s2.dat", 2.0, 2.0);
  Expected<SpectrumSingle*> copy = kept->objectStoreCopy();
  ASSERT_TRUE(copy.has_value());
  save();
  // The paths are taken while the objects still exist, because they cannot be asked for them once
  // deleted.
  const fs::path acquiredFile = *acquired->dataFileURL();
  const fs::path copyFile = *(*copy)->dataFileURL();
  const fs::path runFolder = *run->dataFolderURL();

  ASSERT_TRUE(context().deleteObject(acquired).has_value());
  ASSERT_TRUE(context().deleteObject(*copy).has_value());
  save();
  EXPECT_TRUE(fs::exists(acquiredFile)) << "an acquired spectrum keeps its file";
  EXPECT_FALSE(fs::exists(copyFile)) << "a derived spectrum loses its file";

  ASSERT_TRUE(context().deleteObject(run).has_value());
  // Processing the changes applies the deletion without saving it, which separates the two
  // moments: files may go only after the save.
  ASSERT_TRUE(context().processPendingChanges().has_value());
  EXPECT_TRUE(fs::exists(runFolder)) << "nothing goes before the deletion is saved";
  context().rollback();
  EXPECT_TRUE(fs::exists(runFolder)) << "a deletion rolled back removes nothing";

  // The rollback has revived the run, so the same pointer can be deleted again. This time the save
  // removes the folder, and with it the file that had outlived its acquired spectrum.
  ASSERT_TRUE(context().deleteObject(run).has_value());
  save();
  EXPECT_FALSE(fs::exists(runFolder));
  EXPECT_FALSE(fs::exists(acquiredFile));
}

TEST_F(SpectrumEntity, PeakShapeSampleTakesTheMostIntenseOfEachSegment) {
  struct Case {
    const char* what;
    std::size_t count;
    std::vector<std::size_t> sampled;  // positions in time order; ySum = (position * 7) % count
  };
  // From six spectra on there are six segments of count / 6, each giving its two most intense, the
  // weaker first. With 18, positions 12 to 14 have ySum 12, 1 and 8, which yields 14, then 12.
  // With 4, the values are 0, 3, 2 and 1, which yields 2, then 1.
  const Case cases[] = {
      {"none", 0, {}},
      {"one", 1, {0}},
      {"fewer than six: one segment", 4, {2, 1}},
      {"thirteen: six segments of two, the last left out", 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"eighteen: the two largest of each three", 18, {1, 2, 4, 5, 6, 7, 9, 10, 14, 12, 17, 15}},
  };
  for (const Case& c : cases) {
    std::vector<Spectrum*> spectra;
    for (std::size_t i = 0; i < c.count; ++i) {
      spectra.push_back(insert<Spectrum>("Spectrum"));
      // As 7 shares no factor with 4, 13 or 18, each spectrum of a case gets a different ySum and
      // ties cannot blur the expected order. For a count of 0 the loop does not run, so there is
      // no remainder by zero.
      spectra.back()->setYSum(static_cast<double>((i * 7) % c.count));
    }
    std::vector<std::size_t> positions;
    for (Spectrum* sampled : peakShapeSampleOfSpectra(spectra))
      positions.push_back(static_cast<std::size_t>(std::find(spectra.begin(), spectra.end(), sampled) - spectra.begin()));
    EXPECT_EQ(positions, c.sampled) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
