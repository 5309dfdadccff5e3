// A run's deletion: its store entries first, then its data folder, confined to the library; the
// progress it shows; a folder that cannot go (error 106 through the report sink); and a failed
// store deletion that keeps the folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/progress/RecordingProgressManager.h"
#include "stored/Chromatogram.h"
#include "stored/deletion/DeletionStoreTest.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ChromatogramDeletionTest : public testing::DeletionStoreTest {
protected:
  // A run named "Run" with a data folder holding the files of its MS1, fragment and derived spectra,
  // with precursor selections, maps, normalisations, alignments and an ion volume group; a derived
  // trace of it whose file lies outside its folder; and another run that nothing touches.
  Chromatogram* makeRun() {
    Chromatogram* run = newRun();
    run->setChromatogramName("Run");
    folder_ = library().createDataFolderForChromatogramWithBaseName("Run").value();
    run->setDataFolderRelativePath(folder_);
    auto spectrum = [&](std::string_view entity, std::string_view key, const std::string& path) {
      StoredObject* made = insertOwnedBy(entity, key, run);
      EXPECT_TRUE(made->setValueForKey("dataFileRelativePath", PropertyValue(path)).has_value());
      writeFile(path);
    };
    for (int i = 0; i < 3; ++i) {
      spectrum("Spectrum", "chromatogramNative", folder_ + "/acquired/ms1-" + std::to_string(i) + ".dat");
      spectrum("FragmentSpectrum", "precursorChromatogram", folder_ + "/acquired/ms2-" + std::to_string(i) + ".dat");
    }
    spectrum("ChromatogramSpectrum", "chromatogramDerived", folder_ + "/derived/trace.dat");
    spectrum("ChromatogramSpectrum", "chromatogramDerived", outsideTrace);
    insertOwnedBy("PrecursorSelection", "chromatogram", run);
    insertOwnedBy("ChromatogramMap", "chromatogram", run);
    insertOwnedBy("ChromatogramNormalization", "chromatogram", run);
    insertOwnedBy("ChromatogramAlignment", "alignedChromatogram", run);
    insertOwnedBy("IonVolumeGroup", "chromatogram", run);
    Chromatogram* other = newRun();
    otherFolder_ = library().createDataFolderForChromatogramWithBaseName("Other").value();
    other->setDataFolderRelativePath(otherFolder_);
    writeFile(otherFolder_ + "/acquired/kept.dat");
    save();
    return run;
  }
  // Every row of the run's dependants (the other run has none).
  std::int64_t dependantRows() {
    return rows(R"(SELECT count(*) FROM "SpectrumSingle")") + rows(R"(SELECT count(*) FROM "PrecursorSelection")") +
           rows(R"(SELECT count(*) FROM "ChromatogramMap")") + rows(R"(SELECT count(*) FROM "ChromatogramNormalization")") +
           rows(R"(SELECT count(*) FROM "ChromatogramAlignment")") + rows(R"(SELECT count(*) FROM "IonVolumeGroup")");
  }

  const std::string outsideTrace = "/MassSpectrometry Data/Spectra/Trace.chromSpecData/trace.dat";
  std::string folder_;
  std::string otherFolder_;
};

TEST_F(ChromatogramDeletionTest, StoreEntriesGoFirstThenTheDataFolder) {
  Chromatogram* run = makeRun();
  RecordingProgressManager progress;
  progress.setMaximumIndicatorValue(50);
  progress.setIndicatorValue(5);
  BatchDeletionResult deleted = run->willBeDeleted(&progress);
  ASSERT_TRUE(deleted.succeeded()) << deleted.error->message();
  EXPECT_EQ(deleted.deletedObjectIDs.size(), 13u);
  EXPECT_EQ(dependantRows(), 0);
  EXPECT_FALSE(exists(folder_));
  EXPECT_FALSE(exists(outsideTrace)) << "a derived trace's own file goes after its row";
  EXPECT_TRUE(exists(otherFolder_ + "/acquired/kept.dat"));
  EXPECT_THAT(delegate_.recordingSink().reports(), IsEmpty());

  std::vector<std::string> infoLines;
  for (const ProgressUpdate& update : progress.updates())
    if (update.kind == ProgressUpdate::Kind::infoText) infoLines.push_back(update.text);
  EXPECT_THAT(infoLines, ElementsAre("Deleting a chromatogram: removing store entries",
                                     "Deleting a chromatogram: removing data files"));
  EXPECT_EQ(progress.maximumIndicatorValue(), 50);
  EXPECT_EQ(progress.indicatorValue(), 5 + 8) << "one step per cascading relationship";

  ASSERT_TRUE(context().deleteObject(run).has_value());
  save();
  EXPECT_EQ(rowsOf("Chromatogram"), 1);
  EXPECT_THAT(delegate_.recordingSink().reports(), IsEmpty()) << "the folder is not removed twice";
}

TEST_F(ChromatogramDeletionTest, RunWithoutDataFolderShowsNoAlertAndKeepsTheIndicator) {
  Chromatogram* run = newRun();
  insertOwnedBy("Spectrum", "chromatogramNative", run);
  save();
  RecordingProgressManager progress;
  progress.setMaximumIndicatorValue(20);
  progress.setIndicatorValue(2);
  BatchDeletionResult deleted = run->willBeDeleted(&progress);
  EXPECT_TRUE(deleted.succeeded());
  EXPECT_EQ(deleted.deletedObjectIDs.size(), 1u);
  EXPECT_THAT(delegate_.recordingSink().reports(), IsEmpty());
  EXPECT_EQ(progress.maximumIndicatorValue(), 20);
  EXPECT_EQ(progress.indicatorValue(), 2 + 8);
}

// A stored folder path that is no run folder of the library, or a folder that cannot be removed,
// removes nothing and is error 106 for the user; the store entries are gone all the same.
TEST_F(ChromatogramDeletionTest, FolderOutsideTheLibraryOrNotRemovableIsError106) {
  struct Case {
    const char* what;
    std::string path;
  };
  const std::string plainFile = "/MassSpectrometry Data/Chromatograms/Plain.chromData";
  writeFile(plainFile);
  const Case cases[] = {
      {"the library itself", "/"},
      {"above the library", ".."},
      {"the spectra folder", "/MassSpectrometry Data/Chromatograms/../Spectra"},
      {"a plain file where the folder should be", plainFile},
  };
  for (const Case& c : cases) {
    delegate_.recordingSink().clear();
    Chromatogram* run = makeRun();
    run->setDataFolderRelativePath(c.path);
    run->setChromatogramName(std::nullopt);
    save();
    BatchDeletionResult deleted = run->willBeDeleted(nullptr);
    EXPECT_TRUE(deleted.succeeded()) << c.what;
    EXPECT_EQ(dependantRows(), 0) << c.what;
    EXPECT_TRUE(std::filesystem::exists(delegate_.URLForStore())) << c.what;
    EXPECT_TRUE(exists(folder_ + "/acquired/ms1-0.dat")) << c.what;
    EXPECT_TRUE(exists(otherFolder_ + "/acquired/kept.dat")) << c.what;
    EXPECT_TRUE(exists(plainFile)) << c.what;
    std::vector<Report> reports = delegate_.recordingSink().reports();
    ASSERT_EQ(reports.size(), 1u) << c.what;
    ASSERT_TRUE(reports[0].error.has_value()) << c.what;
    EXPECT_EQ(reports[0].error->code(), 106) << c.what;
    EXPECT_THAT(reports[0].error->message(),
                HasSubstr("Error when deleting chromatographic data of chromatogram: \"unnamed\". \rUse the command "
                          "\"File -> Show in Finder\" to remove the data manually."))
        << c.what;
    ASSERT_TRUE(context().deleteObject(run).has_value());
    save();
    EXPECT_EQ(delegate_.recordingSink().reports().size(), 1u) << c.what << ": the save does not try again";
  }
}

// When a relationship's rows cannot all be deleted, the error reaches the caller and the folder
// stays, since rows that remain may still need its files. The line names the kind of spectrum.
TEST_F(ChromatogramDeletionTest, FailedStoreDeletionKeepsTheFolderAndNamesTheEntities) {
  struct Case {
    const char* what;
    const char* root;
    const char* refused;
    const char* entities;
    bool traceKept;  // the derived trace's file stays with its row
  };
  const Case cases[] = {
      {"MS1 spectra", "SpectrumSingle", R"("chromatogramNative" IS NOT NULL)", "entities: Spectrum\n", false},
      {"fragment spectra", "SpectrumSingle", R"("precursorChromatogram" IS NOT NULL)",
       "entities: FragmentSpectrum\n", false},
      {"derived spectra", "SpectrumSingle", R"("chromatogramDerived" IS NOT NULL)", "entities: SpectrumSingle\n",
       true},
      {"precursor selections", "PrecursorSelection", "1", "entities: PrecursorSelection\n", false},
  };
  for (const Case& c : cases) {
    Chromatogram* run = makeRun();
    refuseDeletion(c.root, c.refused);
    ::testing::internal::CaptureStderr();
    BatchDeletionResult deleted = run->willBeDeleted(nullptr);
    std::string log = ::testing::internal::GetCapturedStderr();
    allowDeletions();
    EXPECT_FALSE(deleted.succeeded()) << c.what;
    EXPECT_THAT(log, HasSubstr("An error occurred when cleaning out relationships in course of a batch delete.\n"
                               "Primary object: chromatogram - "))
        << c.what;
    EXPECT_THAT(log, HasSubstr(c.entities)) << c.what;
    EXPECT_TRUE(exists(folder_ + "/acquired/ms1-0.dat")) << c.what;
    EXPECT_EQ(exists(outsideTrace), c.traceKept) << c.what;
    EXPECT_EQ(rows(R"(SELECT count(*) FROM "ChromatogramMap")"), 0) << c.what << ": the other relationships go";
    EXPECT_THAT(delegate_.recordingSink().reports(), IsEmpty()) << c.what;
    // What is left goes once the failure is over.
    ASSERT_TRUE(run->willBeDeleted(nullptr).succeeded()) << c.what;
    EXPECT_EQ(dependantRows(), 0) << c.what;
    EXPECT_FALSE(exists(folder_)) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
