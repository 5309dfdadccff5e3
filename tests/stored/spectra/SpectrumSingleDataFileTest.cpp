// Tests of a spectrum's data points file: writers, readers, paths, and files following commits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundations/ErrorDomains.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "support/stored/SpectrumStoreFixture.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;
using testing::SpectrumStoreFixture;

// Most of these tests write x and y arrays through a spectrum, then check its attributes and the
// file that inLibrary finds for the same relative path. Many share this one path, so a test that
// writes it repeatedly gets suffixed names after the first. Setting an empty data array drops the
// points held in memory, and the next dataArray call then reads the file again; several tests need
// that step to reach the decoder. The last group drives the context through save, rollback and
// delete, because a deleted spectrum's file goes with the save and an unsaved spectrum's file with
// the rollback.
constexpr std::string_view spectrumPath = "MassSpectrometry Data/Spectra/s.specData/s";

// Adds a helper that inserts a spectrum and writes three points for it. Each call inserts another
// spectrum but asks for the same path, which the tests of name clashes use.
class SpectrumDataFile : public SpectrumStoreFixture {
protected:
  SpectrumSingle& writtenSpectrum(std::vector<double> x = {100.0, 100.05, 100.2}, std::vector<double> y = {5, 7, 2}) {
    SpectrumSingle& spectrum = newSpectrum();
    Expected<void> written = spectrum.importPointsWithXValuesYValuesToRelativeFilePath(x, y, spectrumPath);
    // EXPECT is needed here, as ASSERT returns without a value and cannot stand in a function that
    // returns a reference. The streamed message is evaluated only on failure, so error() is not
    // called after a successful write.
    EXPECT_TRUE(written.has_value()) << written.error().message();
    return spectrum;
  }
};

TEST_F(SpectrumDataFile, WriterStoresSummaryAndReadsBackGridPoints) {
  SpectrumSingle& spectrum = newSpectrum();
  const std::vector<double> x = {100.2, 100.004, 100.05, 100.1};
  const std::vector<double> y = {2, 5, 0, 7};  // the zero goes, the rest is sorted by x
  ASSERT_TRUE(spectrum.importPointsWithXValuesYValuesToRelativeFilePath(x, y, "//" + std::string(spectrumPath)));

  EXPECT_EQ(spectrum.dataFileRelativePath(), std::string(spectrumPath)) << "leading slashes are dropped";
  EXPECT_TRUE(fs::exists(inLibrary(spectrumPath)));
  EXPECT_EQ(spectrum.startX(), 100.004) << "the written x, not the grid x";
  EXPECT_EQ(spectrum.endX(), 100.2);
  EXPECT_EQ(spectrum.yMax(), 7.0);
  // The summary is taken without the dropped zero, so the minimum is 2 and not 0. The sum is 5 + 7
  // + 2 = 14.
  EXPECT_EQ(spectrum.yMin(), 2.0);
  EXPECT_EQ(spectrum.ySum(), 14.0);
  EXPECT_EQ(spectrum.storedYMax(), 7.0f);

  // The grid step is 0.01, so 100.004 comes back as 100.0 while startX above keeps the value as
  // written.
  const std::vector<XYPoint> expected = {{100.0, 5}, {100.1, 7}, {100.2, 2}};
  ASSERT_EQ(numberOfPoints(spectrum), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The x is worked out again from a grid index, hence the tolerance; these small whole
    // intensities come back exactly.
    EXPECT_NEAR(spectrum.dataArray()[i].x, expected[i].x, 1e-9) << i;
    EXPECT_EQ(spectrum.dataArray()[i].y, expected[i].y) << i;
  }
}

TEST_F(SpectrumDataFile, WriterWithoutPathIsAnErrorAndChangesNothing) {
  SpectrumSingle& spectrum = newSpectrum();
  const std::vector<double> values = {1.0, 2.0};
  // The arrays are valid, so the empty path is the only thing that can make this call fail.
  Expected<void> written = spectrum.importPointsWithXValuesYValuesToRelativeFilePath(values, values, "");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().domain(), tessivaneErrorDomain);
  EXPECT_EQ(written.error().code(), SpectrumSingle::missingDataPathErrorCode);
  EXPECT_EQ(written.error().message(),
            "Error in importing data points - no path to the data folder has been specified");
  // Path and maximum are still unset after the error, so a failed call leaves no half-filled
  // summary behind.
  EXPECT_EQ(spectrum.dataFileRelativePath(), std::nullopt);
  EXPECT_EQ(spectrum.yMax(), std::nullopt);
}

TEST_F(SpectrumDataFile, ExistingFilesAreNeverOverwritten) {
  SpectrumSingle& first = writtenSpectrum();
  SpectrumSingle& second = writtenSpectrum();
  SpectrumSingle& third = writtenSpectrum();
  EXPECT_EQ(first.dataFileRelativePath(), std::string(spectrumPath));
  // The suffix count starts at 0 with the first clash: s, then s-0, then s-1.
  EXPECT_EQ(second.dataFileRelativePath(), std::string(spectrumPath) + "-0");
  EXPECT_EQ(third.dataFileRelativePath(), std::string(spectrumPath) + "-1");
}

// A spectrum's file and its derived paths are made in the data library lent to its store, not in
// that of a delegate the process installed later (for another store).
TEST_F(SpectrumDataFile, FilesGoToTheLibraryLentToTheSpectrumsStore) {
  SpectrumSingle& spectrum = newSpectrum();
  // This must be a named object. It then lives to the end of the test and is the installed
  // delegate during both the write and the derived path below.
  const testing::TestProcessDelegate installedLater;  // without a data library
  const std::vector<double> values = {1.0, 2.0};
  Expected<void> written = spectrum.importPointsWithXValuesYValuesToRelativeFilePath(values, values, spectrumPath);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_TRUE(fs::exists(inLibrary(spectrumPath)));
  Expected<std::string> derived = derivedSpectrumRelativeDataPath(spectrum);
  ASSERT_TRUE(derived.has_value()) << derived.error().message();
  // The returned path names a file, so the folder to look for is its parent.
  EXPECT_TRUE(fs::is_directory(inLibrary(fs::path(*derived).parent_path().string())));
}

TEST_F(SpectrumDataFile, FailedWriteIsAnError) {
  // A plain file where the spectrum's folder belongs: neither write nor retry can make the file.
  const fs::path blocker = inLibrary("MassSpectrometry Data/Spectra/blocked");
  fs::create_directories(blocker.parent_path());
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // blocking file before the write is tried.
  std::ofstream(blocker) << "not a folder";
  SpectrumSingle& spectrum = newSpectrum();
  const std::vector<double> values = {1.0, 2.0};
  Expected<void> written = spectrum.importPointsWithXValuesYValuesToRelativeFilePath(
      values, values, "MassSpectrometry Data/Spectra/blocked/s");
  EXPECT_FALSE(written.has_value());
  // The rejected points must not stay in memory either, or the spectrum would show data that no
  // file holds.
  EXPECT_TRUE(spectrum.dataArray().empty());
}

TEST_F(SpectrumDataFile, ReplacedPointsAreWrittenFirstAndAFileStillNamedIsKept) {
  // The maxima 9 and 2 differ from the 7 of the first write, so yMax tells which set of points the
  // spectrum describes.
  const std::vector<double> x = {100.0, 100.1}, newY = {4.0, 9.0}, lowY = {1.0, 2.0};
  SpectrumSingle& shown = writtenSpectrum();
  SpectrumSingle& sharing = newSpectrum();
  sharing.setDataFileRelativePath(std::string(spectrumPath));  // as a copy shares its original's file

  // The new name replaces only the last part of the path; the file stays in the folder of the old
  // one.
  ASSERT_TRUE(replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(shown, x, newY, "s_smoothed"));
  EXPECT_EQ(shown.dataFileRelativePath(), "MassSpectrometry Data/Spectra/s.specData/s_smoothed");
  EXPECT_EQ(shown.yMax(), 9.0);
  EXPECT_TRUE(fs::exists(inLibrary(spectrumPath))) << "the other spectrum still names the old file";

  // Under its own name again: the new file takes a free name and the old one goes, as nobody else names it.
  ASSERT_TRUE(replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(shown, x, lowY, "s_smoothed"));
  // Which free name is taken is left open. It cannot be s_smoothed, because that file still exists
  // while the new one is written.
  EXPECT_NE(shown.dataFileRelativePath(), "MassSpectrometry Data/Spectra/s.specData/s_smoothed");
  EXPECT_FALSE(fs::exists(inLibrary("MassSpectrometry Data/Spectra/s.specData/s_smoothed")));
  EXPECT_TRUE(fs::exists(inLibrary(*shown.dataFileRelativePath())));
  EXPECT_EQ(shown.yMax(), 2.0);

  // The first spectrum has already moved to another file, so this replacement takes away the last
  // reference to the original path.
  ASSERT_TRUE(replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(sharing, x, newY, "t"));
  EXPECT_FALSE(fs::exists(inLibrary(spectrumPath))) << "named by no spectrum now";
}

TEST_F(SpectrumDataFile, AFailedReplacementKeepsThePointsAndTheFile) {
  SpectrumSingle& shown = writtenSpectrum();
  // This is a copy, not a reference, so the comparison at the end is with the points as they were
  // before the attempt.
  const std::vector<XYPoint> before = shown.dataArray();
  ASSERT_FALSE(before.empty());
  // A plain file where the new file's folder would be.
  std::ofstream(inLibrary("MassSpectrometry Data/Spectra/s.specData/blocked")) << "not a folder";
  const std::vector<double> x = {100.0, 100.1}, y = {40.0, 90.0};
  // The new name may contain a folder. Here that folder is the plain file made above, so the write
  // fails before the old file or the summary may be given up.
  EXPECT_FALSE(replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(shown, x, y, "blocked/s"));
  EXPECT_EQ(shown.dataFileRelativePath(), std::string(spectrumPath));
  EXPECT_TRUE(fs::exists(inLibrary(spectrumPath)));
  EXPECT_EQ(shown.yMax(), 7.0);
  EXPECT_EQ(shown.dataArray(), before);
}

TEST_F(SpectrumDataFile, QueuedWriteReportsItsOutcomeToTheCompletion) {
  OperationQueue saveQueue;
  SpectrumSingle& spectrum = newSpectrum();
  const std::vector<double> x = {10.0, 10.5}, y = {1.0, 3.0};
  // The optional separates a completion that never ran (no value) from one that reported failure
  // (false), so the comparison with true below covers both.
  std::optional<bool> succeeded;
  Expected<void> queued = importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
      spectrum, x, y, ZeroIntensityPoints::dropped, spectrumPath, &saveQueue,
      [&](const Expected<void>& written) { succeeded = written.has_value(); });
  // This result covers only the queuing; the outcome of the write itself reaches the completion.
  ASSERT_TRUE(queued.has_value());
  // The wait must come before succeeded is read. The completion also holds a reference to that
  // variable, which is declared after the queue and so destroyed before it.
  ASSERT_TRUE(saveQueue.waitUntilAllOperationsAreFinished().has_value());
  EXPECT_EQ(succeeded, true);
  EXPECT_EQ(numberOfPoints(spectrum), 2u);
}

TEST_F(SpectrumDataFile, PathsFromTheStoreStayInsideTheLibrary) {
  // The file lies beside the library folder, so "../outside" taken from that folder would lead
  // straight to it.
  const fs::path outside = library().URLforLibraryFolder().parent_path() / "outside";
  std::ofstream(outside) << "keep me";
  SpectrumSingle& spectrum = newSpectrum();
  // The setter stores the path without the importer's checks, as if it had been read from the
  // store. Reading and deleting therefore have to reject it themselves.
  spectrum.setDataFileRelativePath("../outside");
  spectrum.setYMax(1.0);
  EXPECT_EQ(spectrum.dataFileURL(), std::nullopt);
  EXPECT_TRUE(spectrum.dataArray().empty());
  deleteDataFile(spectrum);
  EXPECT_TRUE(fs::exists(outside));

  const std::vector<double> values = {1.0, 2.0};
  // The writer refuses such a path as well, and the next line checks that nothing was made outside
  // before the refusal.
  EXPECT_FALSE(spectrum.importPointsWithXValuesYValuesToRelativeFilePath(values, values, "../escape").has_value());
  EXPECT_FALSE(fs::exists(outside.parent_path() / "escape"));
}

TEST_F(SpectrumDataFile, DamagedOrMissingFilesGiveNoPoints) {
  SpectrumSingle& spectrum = writtenSpectrum();
  const fs::path file = inLibrary(spectrumPath);
  fs::resize_file(file, 10);  // the header and half a record
  // Without this the points kept from the write would be returned and the shortened file would not
  // be read.
  spectrum.setDataArray({});
  EXPECT_TRUE(spectrum.dataArray().empty());
  fs::remove(file);
  // The read before left no points in memory, so this call goes to the file again and now finds
  // none.
  EXPECT_TRUE(spectrum.dataArray().empty());
  EXPECT_TRUE(indexedDataFromStoredData(spectrum).empty());
}

// Bytes of the file read apart from the spectrum become the points its own reading gives; a
// spectrum with points keeps them, and bytes that are empty or cannot be decoded change nothing.
TEST_F(SpectrumDataFile, FileBytesReadApartGiveThePointsOfTheSpectrumsOwnReading) {
  SpectrumSingle& spectrum = writtenSpectrum();
  // The comparison needs points decoded from the file, with x on the grid, not those held since
  // the write.
  spectrum.setDataArray({});
  const std::vector<XYPoint> ownReading = spectrum.dataArray();
  ASSERT_EQ(ownReading.size(), 3u);
  const Data bytes = DataPointsFile::read(inLibrary(spectrumPath)).value();

  EXPECT_FALSE(takeDataArrayFromFileBytes(spectrum, Data{1, 2, 3})) << "the spectrum has points";
  spectrum.setDataArray({});
  EXPECT_FALSE(takeDataArrayFromFileBytes(spectrum, {}));
  EXPECT_FALSE(takeDataArrayFromFileBytes(spectrum, std::span(bytes).first(10)));
  // The cache is looked at directly, because dataArray() would read the file and fill it, hiding a
  // call that had wrongly stored points.
  EXPECT_TRUE(spectrum.caches().dataArray.empty());
  ASSERT_TRUE(takeDataArrayFromFileBytes(spectrum, bytes));
  ASSERT_EQ(spectrum.caches().dataArray.size(), ownReading.size());
  for (std::size_t i = 0; i < ownReading.size(); ++i) {
    // Exact equality is right here: both ways decode the same bytes with the same model, so not
    // even rounding may differ.
    EXPECT_EQ(spectrum.caches().dataArray[i].x, ownReading[i].x) << i;
    EXPECT_EQ(spectrum.caches().dataArray[i].y, ownReading[i].y) << i;
  }
}

TEST_F(SpectrumDataFile, SpectrumWithoutAnyModelHasNoPoints) {
  // A spectrum can also get its model through its run, so the run must have none either for the
  // lookup to end in null.
  Expected<Chromatogram*> run = context().insertNewObject<Chromatogram>("Chromatogram");  // no models
  ASSERT_TRUE(run.has_value());
  for (const std::string_view entity : {"SpectrumSingle", "Spectrum", "FragmentSpectrum"}) {
    SCOPED_TRACE(entity);
    SpectrumSingle& spectrum = newSpectrum(entity);
    const std::vector<double> x = {100.0, 100.05, 100.2};
    const std::vector<double> y = {5, 7, 2};
    // The import comes before the model is removed, so a file with three points exists when
    // reading is tried. The path is the same in each pass, so later passes get suffixed files.
    ASSERT_TRUE(spectrum.importPointsWithXValuesYValuesToRelativeFilePath(x, y, spectrumPath).has_value());
    // The cast gives null for a plain SpectrumSingle, which then goes on without a run.
    if (auto* ofRun = dynamic_cast<Spectrum*>(&spectrum)) ofRun->setChromatogramDerived(*run);
    spectrum.setMySpectrumModel(nullptr);
    spectrum.setDataArray({});
    EXPECT_EQ(spectrum.describingSpectrumModel(), nullptr);
    EXPECT_TRUE(spectrum.dataArray().empty()) << "no grid to put the points on";
    EXPECT_EQ(indexedDataFromStoredData(spectrum).size(), 3u) << "grid indexes need no model";
    // The placeholder points need no model, and the first of them lies at x = 500.
    EXPECT_EQ(spectrum.nullSpectrumDataPoints().front().x, 500.0);
  }
}

TEST_F(SpectrumDataFile, SpectrumWithoutThresholdDecodesWithItsMaximum) {
  SpectrumSingle& spectrum = writtenSpectrum();
  // Only the stored threshold is cleared; yMax still holds 7 from the import and is what decoding
  // can fall back on.
  spectrum.setStoredYMax(std::nullopt);
  spectrum.setDataArray({});
  ASSERT_EQ(numberOfPoints(spectrum), 3u);
  EXPECT_EQ(spectrum.dataArray()[1].y, 7.0);
}

TEST_F(SpectrumDataFile, SummingAddsIntensitiesOnTheGrid) {
  // With a grid step of 0.01 these x values fall on indexes 1, 3 and 500.
  SpectrumSingle& spectrum = writtenSpectrum({0.01, 0.03, 5.0}, {1, 2, 4});
  // Starting from 1 instead of 0 tells adding from overwriting: slot 1 becomes 1 + 1 = 2 and slot
  // 3 becomes 1 + 2 = 3.
  std::vector<double> buffer(10, 1.0);
  addDataToSpectra(spectrum, buffer);
  EXPECT_EQ(buffer[1], 2.0);
  EXPECT_EQ(buffer[3], 3.0);
  EXPECT_EQ(buffer[2], 1.0);  // index 500 lies beyond the buffer and is skipped
}

TEST_F(SpectrumDataFile, DerivedAndAssociatedPaths) {
  SpectrumSingle& spectrum = newSpectrum();
  const std::vector<double> values = {1.0, 2.0};
  ASSERT_TRUE(spectrum.importPointsWithXValuesYValuesToRelativeFilePath(
      values, values, "MassSpectrometry Data/Spectra/s.specData/scan.dat"));
  Expected<std::string> derived = derivedSpectrumRelativeDataPath(spectrum);
  ASSERT_TRUE(derived.has_value()) << derived.error().message();
  // The derived path adds a folder below the source's own and puts the number before the
  // extension.
  EXPECT_EQ(*derived, "MassSpectrometry Data/Spectra/s.specData/derived/scan-0.dat");
  EXPECT_TRUE(fs::is_directory(inLibrary("MassSpectrometry Data/Spectra/s.specData/derived")));

  Expected<std::string> associated = associatedSpectrumRelativeDataPath(spectrum);
  ASSERT_TRUE(associated.has_value()) << associated.error().message();
  // An associated path is the other way round: the file name stays and the folder changes.
  EXPECT_EQ(fs::path(*associated).filename(), "scan.dat");
  EXPECT_NE(fs::path(*associated).parent_path(), fs::path("MassSpectrometry Data/Spectra/s.specData"));
  EXPECT_TRUE(fs::is_directory(inLibrary(fs::path(*associated).parent_path().string())));
}

// ---- files follow the store's commits

TEST_F(SpectrumDataFile, DeletedSpectrumLosesItsFileOnceTheDeletionIsSaved) {
  SpectrumSingle& spectrum = writtenSpectrum();
  // The first save makes the spectrum a stored object, so the rollback below undoes a deletion and
  // not the insertion.
  ASSERT_TRUE(context().save().has_value());
  const fs::path file = inLibrary(spectrumPath);

  ASSERT_TRUE(context().deleteObject(&spectrum).has_value());
  // Processing registers the deletion in the context but commits nothing, so the file has to
  // survive it.
  ASSERT_TRUE(context().processPendingChanges().has_value());
  EXPECT_TRUE(fs::exists(file)) << "not before the save";
  context().rollback();
  EXPECT_TRUE(fs::exists(file)) << "a deletion rolled back keeps the file";

  // The rollback brought the same object back, so the reference is still valid and can be deleted
  // a second time.
  ASSERT_TRUE(context().deleteObject(&spectrum).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file.parent_path())) << "the emptied folder goes too";
}

TEST_F(SpectrumDataFile, RolledBackInsertLosesItsFile) {
  writtenSpectrum();
  const fs::path file = inLibrary(spectrumPath);
  ASSERT_TRUE(fs::exists(file));
  // The insertion was never saved, so rolling back leaves no spectrum that could name the file.
  context().rollback();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SpectrumDataFile, AcquiredSpectrumKeepsItsFileAndPermanentOneItsFolder) {
  Expected<Chromatogram*> chromatogram = context().insertNewObject<Chromatogram>("Chromatogram");
  ASSERT_TRUE(chromatogram.has_value());
  SpectrumSingle& acquired = writtenSpectrum();
  // The link to a native chromatogram is what keeps this file when the spectrum is deleted.
  acquired.setChromatogramNative(*chromatogram);
  SpectrumSingle& permanent = newSpectrum();
  const std::vector<double> values = {1.0, 2.0};
  // A folder of its own keeps the check on the permanent spectrum's folder independent of the file
  // that stays in s.specData.
  ASSERT_TRUE(permanent.importPointsWithXValuesYValuesToRelativeFilePath(values, values,
                                                                         "MassSpectrometry Data/Spectra/p.specData/p"));
  permanent.setIsPermanent(true);
  ASSERT_TRUE(context().save().has_value());

  ASSERT_TRUE(context().deleteObject(&acquired).has_value());
  ASSERT_TRUE(context().deleteObject(&permanent).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_TRUE(fs::exists(inLibrary(spectrumPath)));
  EXPECT_FALSE(fs::exists(inLibrary("MassSpectrometry Data/Spectra/p.specData/p")));
  // The folder is empty now but stays, unlike that of an ordinary spectrum, which is removed with
  // its last file.
  EXPECT_TRUE(fs::is_directory(inLibrary("MassSpectrometry Data/Spectra/p.specData")));
}

TEST_F(SpectrumDataFile, OwnModelIsArchivedWithTheSaveAndReadBack) {
  SpectrumSingle& spectrum = writtenSpectrum();
  // The change is made on a copy, which then replaces the model; the shared model object is left
  // as it was.
  auto changed = std::make_shared<SpectrumModel>(*spectrum.mySpectrumModel());
  changed->setXAxisModelCoefficients({0.0, 0.05});
  spectrum.setMySpectrumModel(changed);
  ASSERT_TRUE(context().save().has_value());
  // Refreshing drops the values held in memory, so the model checked below must come from the data
  // archived by the save.
  ASSERT_TRUE(context().refreshObject(&spectrum).has_value());
  ASSERT_NE(spectrum.mySpectrumModel(), nullptr);
  EXPECT_EQ(spectrum.mySpectrumModel()->xAxisModelCoefficients(), (std::vector<double>{0.0, 0.05}));
}

}  // namespace
}  // namespace tessivane
