// RunSpectraReader: a run's spectra decoded in parallel slices give each spectrum's stored points
// once, whatever the number of workers; a missing file gives no points, a damaged one ends the
// read as an error, and so does the cancellation of the operation that runs the read.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/KeptPointsFile.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "support/stored/StoredTestSupport.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

// The fixture saves a synthetic run of 150 spectra and lists their stored files, and the tests run
// RunSpectraReader over that list: read hands a visit decoded points, readFiles the kept file, and
// readOnGrid points tied to their grid indexes. A visit receives the spectrum's position in the
// list, so results land in vectors that line up with both built.spectra and spectra. Tests remove
// or damage data files on disk after the setup and then read again; the last one runs the read
// inside a queued operation that cancels itself.
class RunSpectraReaderTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(150, 0.0, 0.1);  // three slices
    spec.grid = {400.0, 0.01, 200};
    // Both isotopes fall on the grid of 400.00 to 401.99, the second near 401.0 because the charge
    // is 2. The apex at 7.0 is the start of spectrum 70, as 70 * 0.1 = 7.0.
    spec.ions = {{.mz = 400.5, .charge = 2, .isotopeIntensities = {1.0, 0.6}, .apexTime = 7.0, .timeSigma = 2.0}};
    built = savedRun(spec);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can dereference
    // built.run without a check of their own.
    ASSERT_NE(built.run, nullptr);
    // Keeps the order of built.spectra: index i must name the same spectrum in both lists, since
    // tests damage built.spectra[i] and then look for spectra[i].relativePath in the error.
    for (const Spectrum* spectrum : built.spectra) spectra.push_back(StoredSpectrumFile::of(*spectrum));
  }

  // The points each spectrum was visited with, read by at most workers workers.
  Expected<std::vector<std::vector<XYPoint>>> readAll(std::size_t workers) {
    // Sized before the read, so workers write by index to separate elements and no vector grows
    // while others use it.
    std::vector<std::vector<XYPoint>> visited(spectra.size());
    std::vector<int> visits(spectra.size(), 0);
    const RunSpectrumFiles files(library());
    const RunSpectraReader reader(delegate_.services(), built.run->spectrumModel(), files);
    Expected<void> read = reader.read(
        spectra,
        [&](std::size_t, std::size_t index, std::span<const XYPoint> points) {
          // The span is copied because the points are compared only after the read has returned.
          visited[index].assign(points.begin(), points.end());
          ++visits[index];
        },
        {.workers = workers});
    // Comes before the check of the counts: a read that ended on an error may have left spectra
    // unvisited, and that must not add failures to a test that expects the error.
    if (!read) return unexpected(read.error());
    for (std::size_t i = 0; i < visits.size(); ++i) EXPECT_EQ(visits[i], 1) << "spectrum " << i;
    return visited;
  }

  testing::SyntheticRun built;
  std::vector<StoredSpectrumFile> spectra;
};

TEST_F(RunSpectraReaderTest, EverySpectrumIsVisitedOnceWithItsStoredPoints) {
  // One worker has to take all three slices in turn; four are more than there are slices.
  for (const std::size_t workers : {1u, 4u}) {
    Expected<std::vector<std::vector<XYPoint>>> visited = readAll(workers);
    ASSERT_TRUE(visited.has_value()) << visited.error().description();
    for (std::size_t i = 0; i < spectra.size(); ++i) {
      const std::vector<XYPoint> stored = decompressedStoredData(*built.spectra[i]);
      // Without this, two empty point lists would compare equal and the test would pass on
      // nothing.
      ASSERT_FALSE(stored.empty());
      // The form of std::equal with four iterators also compares the lengths. The values are
      // compared exactly, since both sides are decoded from the same stored bytes.
      EXPECT_TRUE(std::equal(stored.begin(), stored.end(), (*visited)[i].begin(), (*visited)[i].end(),
                             [](const XYPoint& a, const XYPoint& b) { return a.x == b.x && a.y == b.y; }))
          << workers << " workers, spectrum " << i;
    }
  }
  // Spectrum 70 is the one at the apex. Neither the reads nor the decompressedStoredData calls
  // above may leave points in its cache.
  EXPECT_TRUE(built.spectra[70]->caches().dataArray.empty()) << "no spectrum is left holding its points";
}

TEST_F(RunSpectraReaderTest, AMissingFileHasNoPointsADamagedOneIsAnError) {
  const std::optional<std::filesystem::path> missing = built.spectra[10]->dataFileURL();
  ASSERT_TRUE(missing.has_value());
  // Only the file goes; spectra[10] was made in SetUp and still names its path.
  std::filesystem::remove(*missing);
  Expected<std::vector<std::vector<XYPoint>>> visited = readAll(4);
  ASSERT_TRUE(visited.has_value()) << visited.error().description();
  EXPECT_TRUE((*visited)[10].empty());
  // The neighbour still gives its points, so a missing file is a gap and not the end of the read.
  EXPECT_FALSE((*visited)[11].empty());

  // File 10 is still missing in this second read, so the path found in the error also shows that
  // the damaged file ended it and not the missing one.
  testing::damageDataFile(*built.spectra[120]);
  Expected<std::vector<std::vector<XYPoint>>> damaged = readAll(4);
  ASSERT_FALSE(damaged.has_value());
  EXPECT_NE(damaged.error().description().find(spectra[120].relativePath), std::string::npos)
      << damaged.error().description();
}

// The kept files handed to visits that decode them themselves: each spectrum once, with its
// stored bytes; none for a missing file; an error a visit answers ends the read.
TEST_F(RunSpectraReaderTest, FileVisitsGetEachSpectrumsKeptFileOnce) {
  const std::optional<std::filesystem::path> missing = built.spectra[10]->dataFileURL();
  ASSERT_TRUE(missing.has_value());
  std::filesystem::remove(*missing);
  const RunSpectrumFiles files(library());
  const RunSpectraReader reader(delegate_.services(), built.run->spectrumModel(), files);
  std::vector<int> visits(spectra.size(), 0);
  std::vector<bool> withFile(spectra.size(), false);
  Expected<void> read = reader.readFiles(
      spectra,
      [&](std::size_t, std::size_t index, const KeptPointsFile* file) -> Expected<void> {
        ++visits[index];
        withFile[index] = file != nullptr && !file->bytes().empty();
        return {};
      },
      {.workers = 4});
  ASSERT_TRUE(read.has_value()) << read.error().description();
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    // Spectrum 10 is counted too: a missing file still gets its visit, so a caller hears of each
    // index.
    EXPECT_EQ(visits[i], 1) << "spectrum " << i;
    EXPECT_EQ(withFile[i], i != 10) << "spectrum " << i;
  }

  // Counts visits past the failing index. One worker is needed for an exact 0, as with more of
  // them another slice could already be beyond spectrum 30 when the visit fails.
  std::atomic<std::size_t> after{0};
  Expected<void> failed = reader.readFiles(
      spectra,
      [&](std::size_t, std::size_t index, const KeptPointsFile*) -> Expected<void> {
        if (index == 30) return unexpected(Error::internal("the visit failed"));
        if (index > 30) ++after;
        return {};
      },
      {.workers = 1});
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().description().find("the visit failed"), std::string::npos);
  EXPECT_EQ(after.load(), 0u) << "one worker stops at the failure";
}

// On the grid: a file decoded whole gives its (grid index, intensity) pairs, one decoded around a
// window its points there with their grid indexes; a missing file no points, a damaged one the
// error naming it.
TEST_F(RunSpectraReaderTest, OnTheGridWholeFilesGiveTheirPairsAndWindowsTheirPoints) {
  // Spectrum 12 lies in the half that is decoded whole, so its visit is expected to say whole and
  // carry no points.
  const std::optional<std::filesystem::path> missing = built.spectra[12]->dataFileURL();
  ASSERT_TRUE(missing.has_value());
  std::filesystem::remove(*missing);
  const std::shared_ptr<const SpectrumModel> model = built.run->spectrumModel();
  const RunSpectrumFiles files(library());
  const RunSpectraReader reader(delegate_.services(), model, files);
  const std::pair<double, double> window{400.45, 400.55};
  const auto windowOf = [&](const StoredSpectrumFile& file) -> std::optional<std::pair<double, double>> {
    // The index comes from the element's address, which works only while the reader passes
    // references into spectra itself; for a copy the subtraction would be meaningless. Spectra 0
    // to 74 get no window and 75 to 149 get one.
    if (&file - spectra.data() >= 75) return window;
    return std::nullopt;
  };
  std::vector<int> visits(spectra.size(), 0);
  std::vector<bool> whole(spectra.size(), false);
  std::vector<std::vector<XYPoint>> visited(spectra.size());
  Expected<void> read = reader.readOnGrid(
      spectra,
      [&](std::size_t, std::size_t index, const RunSpectraReader::PointsOnGrid& points) {
        ++visits[index];
        whole[index] = points.whole;
        if (points.whole) {
          // The (grid index, intensity) pairs are turned into m/z points through the run's model,
          // so both halves can be compared as XYPoint lists below.
          visited[index] = DataPointsCodec::pointsOfIndexed(points.indexed, *model);
          return;
        }
        EXPECT_EQ(points.gridIndexes.size(), points.points.size()) << index;
        visited[index].assign(points.points.begin(), points.points.end());
      },
      {.workers = 4, .decodeWindow = windowOf});
  ASSERT_TRUE(read.has_value()) << read.error().description();
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    EXPECT_EQ(visits[i], 1) << "spectrum " << i;
    EXPECT_EQ(whole[i], i < 75) << "spectrum " << i;
    if (i == 12) {
      EXPECT_TRUE(visited[i].empty());
      continue;
    }
    // The expected points come from the codec applied directly to the file's bytes, with the same
    // threshold and model, so the reader is measured against a decode outside its slices.
    Expected<std::optional<Data>> bytes = files.read(spectra[i].relativePath);
    ASSERT_TRUE(bytes.has_value() && bytes->has_value()) << i;
    Expected<std::vector<XYPoint>> expected =
        i < 75 ? DataPointsCodec::decode(**bytes, *spectra[i].threshold, *model)
               : DataPointsCodec::decodeAround(**bytes, *spectra[i].threshold, *model, window.first, window.second);
    ASSERT_TRUE(expected.has_value()) << i;
    ASSERT_FALSE(expected->empty()) << i;
    EXPECT_EQ(visited[i], *expected) << "spectrum " << i;
  }

  // Damaged only now, because the loop above had to decode file 40 for its comparison.
  testing::damageDataFile(*built.spectra[40]);
  Expected<void> damaged =
      reader.readOnGrid(spectra, [](std::size_t, std::size_t, const RunSpectraReader::PointsOnGrid&) {}, {.workers = 4});
  ASSERT_FALSE(damaged.has_value());
  EXPECT_NE(damaged.error().description().find(spectra[40].relativePath), std::string::npos)
      << damaged.error().description();
}

TEST_F(RunSpectraReaderTest, CancellingTheRunningOperationStopsEverySlice) {
  const RunSpectrumFiles files(library());
  const RunSpectraReader reader(delegate_.services(), built.run->spectrumModel(), files);
  std::atomic<std::size_t> visits{0};
  // The outer optional stays empty if the block never ran, which keeps that case apart from a read
  // that ran and failed.
  std::optional<Expected<void>> read;
  auto operation = std::make_shared<BlockOperation>();
  // The block belongs to the operation, so a shared pointer copied into it would make the
  // operation keep itself alive.
  std::weak_ptr<BlockOperation> self = operation;
  ASSERT_TRUE(operation->addExecutionBlock([&] {
    // Cancelling inside the block, ahead of the read, fixes the order; a cancel from the test's
    // thread could come at any point of the read. The read is not given the operation, so it has
    // to notice the cancel through the operation it runs in.
    self.lock()->cancel();  // as a user's cancel arriving before the first spectrum
    read = reader.read(spectra, [&](std::size_t, std::size_t, std::span<const XYPoint>) { ++visits; }, {.workers = 4});
  }).has_value());
  OperationQueue queue;
  ASSERT_TRUE(queue.addOperation(operation).has_value());
  // The block uses locals by reference, so it must have ended before they are inspected or go out
  // of scope.
  ASSERT_TRUE(operation->waitUntilFinished().has_value());
  ASSERT_TRUE(read.has_value()) << "the block ran";
  ASSERT_FALSE(read->has_value());
  EXPECT_TRUE(read->error().is(Error::Code::cancelled));
  EXPECT_EQ(visits.load(), 0u);
}

}  // namespace
}  // namespace tessivane
