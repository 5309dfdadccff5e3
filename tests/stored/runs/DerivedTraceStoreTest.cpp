// Traces a display derives from a run: stored with a file of their own named by the stem and the
// row's key, with their window kept in single precision; a trace whose points cannot be written
// leaves nothing behind; a trace nobody shows goes, one shown or acquired stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumView.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/runs/DerivedTraceStore.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

// Derived traces are stored for a run and then looked at from three sides: the row's values, its
// data file in the library, and the number of rows left after a failure or a discard. The row and
// its file belong together, so a failed write must take the row away, and a discarded row must
// take its file away at the next save. The fixture supplies a named run, path and counting
// helpers, and one small peak that the tests share as points.
class DerivedTraceStoreTest : public testing::RunStoreTest {
protected:
  Chromatogram* run() {
    Chromatogram* made = newRun();
    made->setChromatogramName("Run A");
    return made;
  }
  std::filesystem::path inLibrary(const std::string& relativePath) {
    // An unresolved path becomes an empty one, for which exists() is false, so a wrong path fails
    // the expectation that uses it.
    return library().URLForRelativePath(relativePath).value_or(std::filesystem::path());
  }
  std::size_t traceCount() {
    Expected<std::size_t> count = context().countForFetchRequest(FetchRequest{.entityName = "ChromatogramSpectrum"});
    // A failed fetch is reported here as a test failure; the 0 returned afterwards only lets the
    // test go on.
    EXPECT_TRUE(count.has_value());
    return count.value_or(0);
  }
  const std::vector<double> times{19.8, 19.9, 20.0, 20.1, 20.2};
  const std::vector<double> intensities{10.0, 400.0, 900.0, 380.0, 12.0};
};

TEST_F(DerivedTraceStoreTest, ATraceGetsAFileOfItsOwnAndItsWindowInSinglePrecision) {
  Chromatogram* chromatogram = run();
  // Neither 500.1 nor 500.4 is exact in single precision, so the expectations on the window fail
  // if the values are kept as doubles.
  const DerivedTraceContent content{.fileStem = "massChromatogram-50025",
                                    .xValues = times,
                                    .yValues = intensities,
                                    .startX2 = 500.1,
                                    .endX2 = 500.4,
                                    .selectionInfo = "500.25\u00B10.15"};
  Expected<ChromatogramSpectrum*> first = DerivedTraceStore::storeTrace(*chromatogram, content);
  // The same content is stored twice on purpose. With equal stems only the key of the row can keep
  // the two file names apart.
  Expected<ChromatogramSpectrum*> second = DerivedTraceStore::storeTrace(*chromatogram, content);
  ASSERT_TRUE(first.has_value() && second.has_value());
  const ChromatogramSpectrum& trace = **first;
  EXPECT_EQ(trace.chromatogramDerived(), chromatogram);
  EXPECT_EQ(trace.polarity(), chromatogram->spectrumPolarity());
  EXPECT_EQ(trace.startX2(), std::optional<double>(static_cast<float>(500.1)));
  EXPECT_EQ(trace.endX2(), std::optional<double>(static_cast<float>(500.4)));
  EXPECT_EQ(trace.selectionInfo(), std::optional<std::string>("500.25\u00B10.15"));
  // The content gives no maximum; 900 is the highest of the intensities, the one at 20.0.
  EXPECT_EQ(trace.yMax(), std::optional<double>(900.0));

  const std::string firstFile = trace.dataFileRelativePath().value_or("");
  const std::string secondFile = (*second)->dataFileRelativePath().value_or("");
  EXPECT_NE(firstFile, secondFile) << "no two traces share a data file";
  EXPECT_EQ(std::filesystem::path(firstFile).filename(), derivedDataFileName("massChromatogram-50025", trace));
  EXPECT_TRUE(std::filesystem::exists(inLibrary(firstFile)));
  EXPECT_TRUE(std::filesystem::exists(inLibrary(secondFile)));
}

TEST_F(DerivedTraceStoreTest, ATraceWhosePointsCannotBeWrittenLeavesNothing) {
  Chromatogram* chromatogram = run();
  // Asked for only to learn which folder the run's derived files go to; "probe" itself is never
  // written.
  Expected<std::string> someFile = derivedSpectrumRelativePath(*chromatogram, "probe");
  ASSERT_TRUE(someFile.has_value());
  // A plain file where the run's derived folder belongs: no file can be made in it.
  const std::filesystem::path folder = inLibrary(*someFile).parent_path();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder.parent_path());
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // check that follows. That check makes sure the obstacle is real, as the test would otherwise
  // prove nothing.
  std::ofstream(folder) << "in the way";
  ASSERT_TRUE(std::filesystem::is_regular_file(folder));
  // Counted after the run is set up and just before the failing call, so a difference can come
  // only from that call.
  const std::size_t before = traceCount();

  Expected<ChromatogramSpectrum*> stored = DerivedTraceStore::storeTrace(
      *chromatogram, DerivedTraceContent{.fileStem = "massChromatogram-2050", .xValues = times, .yValues = intensities});
  EXPECT_FALSE(stored.has_value());
  EXPECT_EQ(traceCount(), before) << "the row goes with its file";
  // The context must still be usable: a half-made row left behind could make this save fail.
  EXPECT_TRUE(context().save().has_value());
}

TEST_F(DerivedTraceStoreTest, OnlyATraceMadeForDisplayThatNobodyShowsIsDiscarded) {
  Chromatogram* chromatogram = run();
  const DerivedTraceContent content{.fileStem = "massChromatogram-2050", .xValues = times, .yValues = intensities};
  // Three traces of equal content, so they differ only in what happens to them next: the first is
  // left alone, the second gets a view, and the third is marked permanent without any view. Each
  // reason to keep a trace is thus tested by itself.
  ChromatogramSpectrum* unshown = DerivedTraceStore::storeTrace(*chromatogram, content).value_or(nullptr);
  ChromatogramSpectrum* shown = DerivedTraceStore::storeTrace(*chromatogram, content).value_or(nullptr);
  ChromatogramSpectrum* permanent = DerivedTraceStore::storeTrace(*chromatogram, content).value_or(nullptr);
  ASSERT_TRUE(unshown != nullptr && shown != nullptr && permanent != nullptr);
  permanent->setIsPermanent(true);
  auto* view = *context().insertNewObject<SpectrumView>("SpectrumView");
  view->setSpectrum(shown);
  save();
  // Read before the discard, while the row can still be asked for its path.
  const std::filesystem::path unshownFile = inLibrary(unshown->dataFileRelativePath().value_or(""));

  EXPECT_TRUE(DerivedTraceStore::discardUnlessShown(unshown));
  EXPECT_FALSE(DerivedTraceStore::discardUnlessShown(shown));
  EXPECT_FALSE(DerivedTraceStore::discardUnlessShown(permanent));
  // Null is accepted and reported as nothing discarded, so a caller need not check first.
  EXPECT_FALSE(DerivedTraceStore::discardUnlessShown(nullptr));
  save();
  // The discard only marks the row for deletion; the save just above carries it out and removes
  // the file.
  EXPECT_FALSE(std::filesystem::exists(unshownFile)) << "its file goes with the deleting save";
  EXPECT_FALSE(shown->isDeleted());
  EXPECT_FALSE(permanent->isDeleted());
}

}  // namespace
}  // namespace tessivane
