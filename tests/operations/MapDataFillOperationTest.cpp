// The map data fill operation over saved synthetic runs: the filled map against one computed
// from the rules by brute force, the request sizes, progress, cancelling and bad requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramFirstMap.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/MapDataBlock.h"
#include "operations/MapDataFillOperation.h"
#include "support/operations/RegisteredRunOperations.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Saves synthetic runs through the base class and fills maps of them with real operations on the
// delegate's queue. Most tests build a request with fillOf, pass it to run and then read the
// filled map, its size, the errors or the recorded progress.
class MapDataFillOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    runOperations_.emplace(delegate_.services());
  }

  // Queues the operation and serves the main queue (the parent of its contexts) until it ends.
  void run(const std::shared_ptr<MapDataFillOperation>& operation) {
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  // Makes one request for the whole range: a piece without cells is one still to be filled. The
  // size of interest equals the requested size here, and tests that need the two to differ change
  // one of them afterwards.
  std::shared_ptr<MapDataFillOperation> fillOf(const testing::SyntheticRun& built, const MapRect& range, MapSize size) {
    auto operation = std::make_shared<MapDataFillOperation>(delegate_.services());
    operation->setChromatogramID(built.run->objectID());
    operation->setMapDatas({MapDataPiece{range, size, std::nullopt, 0.0f}});
    operation->setDataRangeOfInterest(range);
    operation->setMapSizeOfInterest(size);
    return operation;
  }
  // An optional because the registration needs the delegate's services, which are ready only after
  // the base class has been set up.
  std::optional<testing::RegisteredRunOperations> runOperations_;
};

// 150 spectra from 0 to 5.96 min, every 0.04 min, on a grid of 100 points from m/z 400 in steps of
// 0.01; two ions elute at 2 and 4 min.
testing::SyntheticRunSpec twoIonRun() {
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(150, 0.0, 0.04);
  spec.grid = {400.0, 0.01, 100};
  spec.ions = {{.mz = 400.2, .apexTime = 2.0, .timeSigma = 0.5, .height = 1000.0},
               {.mz = 400.7, .apexTime = 4.0, .timeSigma = 0.3, .height = 500.0}};
  return spec;
}

// The map of the run by the rules, directly from what the spectra hold: each row reads the middle
// spectrum of those starting in its time range (or the first after it), each column the largest
// intensity of that spectrum's points in its m/z range; columns narrower than 1.5 times the m/z
// uncertainty repeat the one before.
std::vector<float> bruteForceMap(const testing::SyntheticRunSpec& spec, double duration,
                                 const std::function<double(double)>& uncertaintyAt, const MapRect& range,
                                 MapSize size) {
  const std::vector<double>& starts = spec.startTimes;
  const std::size_t lastIndex = starts.size() - 1;
  const auto firstAtOrAfter = [&](double t) {
    // The first start time not before t; a time beyond the last start gives the last spectrum and
    // not an index past the end.
    const auto found = std::lower_bound(starts.begin(), starts.end(), t);
    return found == starts.end() ? lastIndex : static_cast<std::size_t>(found - starts.begin());
  };
  const float runStart = static_cast<float>(starts.front());
  const float runEnd = static_cast<float>(starts.front() + duration);
  const double rowHeight = range.height / static_cast<double>(size.height);
  const double columnWidth = range.width / static_cast<double>(size.width);
  std::vector<float> block = emptyMapBlock(size);
  for (std::size_t r = 0; r < size.height; ++r) {
    const double t0 = range.y + static_cast<double>(r) * rowHeight;
    const double t1 = t0 + rowHeight;
    // Rows that do not overlap the run keep the zeros of the empty block. The comparisons are
    // strict, so a row that merely touches the start or end of the run stays empty too.
    if (!(runStart < t1 && t0 < runEnd)) continue;
    const std::size_t first = t0 > starts.front() ? firstAtOrAfter(t0) : 0;
    // Tries the next spectrum before searching. Either way the result may lie beyond the row's end
    // and is then taken back by one, but not before first. A spectrum starting exactly at t1 still
    // counts for the row.
    std::size_t last = first + 1 <= lastIndex && starts[first + 1] >= t1 ? first + 1 : firstAtOrAfter(t1);
    if (starts[last] > t1 && last != first) --last;
    // The middle one, rounded up: of spectra 5 and 6 it is 5 + 2 / 2 = 6, of 5 to 7 it is 5 + 3 /
    // 2 = 6.
    const std::size_t kept = last > first ? first + (last - first + 1) / 2 : first;
    double columnStart = range.x;
    float value = 0.0f;
    for (std::size_t c = 0; c < size.width; ++c) {
      // Computed from the left edge of the range for each column, so rounding errors do not add up
      // across the row.
      const double columnEnd = range.x + static_cast<double>(c + 1) * columnWidth;
      // columnStart moves on only when a value is taken, so narrow columns are gathered until they
      // are wide enough. With a width of 1 and a bound of 1.8, column 0 keeps the initial 0,
      // column 1 takes the largest value over both, column 2 repeats it and column 3 takes a new
      // one.
      if (columnEnd - columnStart > 1.5 * uncertaintyAt(columnStart)) {
        value = 0.0f;
        for (std::size_t i = 0; i < spec.grid.points; ++i) {
          const double mz = spec.grid.mzAt(i);
          // Both ends count, so a point exactly on a boundary belongs to the columns on either
          // side of it.
          if (mz >= columnStart && mz <= columnEnd)
            value = std::max(value, static_cast<float>(testing::syntheticIntensity(spec, mz, starts[kept])));
        }
        columnStart = columnEnd;
      }
      block[r * mapRowStride(size.width) + c] = value;
    }
  }
  return block;
}

TEST_F(MapDataFillOperationTest, FilledMapEqualsTheMapByTheRules) {
  const testing::SyntheticRunSpec spec = twoIonRun();
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  struct Case {
    const char* what;
    MapRect range;
    MapSize size;
  };
  // The first case has rows of 5.88 / 120 = 0.049 min against spectra 0.04 min apart, hence one or
  // two in a row. The second runs from 3.0 to 9.0 min, past the last spectrum at 5.96. The third
  // has columns of 0.5 / 30, about 0.017 m/z.
  const Case cases[] = {
      {"120 rows in slices, one or two spectra a row", {400.003, 0.02, 0.9, 5.88}, {16, 120}},
      {"rows beyond the run's end are 0", {400.013, 3.0, 0.7, 6.0}, {7, 30}},
      {"columns narrower than the uncertainty bound repeat", {400.0007, 0.0, 0.5, 5.9}, {30, 20}},
  };
  for (const Case& c : cases) {
    const std::shared_ptr<MapDataFillOperation> operation = fillOf(built, c.range, c.size);
    run(operation);
    ASSERT_TRUE(operation->filledMapData().has_value()) << c.what;
    EXPECT_EQ(operation->mapDatas().front().mapSize, c.size) << c.what << ": the request is filled as asked";
    const ChromatogramMapData& map = *operation->filledMapData();
    EXPECT_EQ(map.mapSize, c.size) << c.what;
    EXPECT_EQ(map.xyRange, c.range) << c.what;
    EXPECT_EQ(operation->filledStoredMapData(), std::optional(map.dictionary())) << c.what << ": the stored form too";
    // The m/z uncertainty is read from the first spectrum and used for the rows of the whole map.
    const std::vector<float> expected =
        bruteForceMap(spec, built.run->duration().value_or(0.0),
                      [&](double x) { return built.spectra.front()->xUncertaintyAtX(x); }, c.range, c.size);
    ASSERT_EQ(map.cells.size(), expected.size()) << c.what;
    std::size_t differing = 0;
    // The counter goes up only for unequal cells, because the right side of the condition is not
    // evaluated otherwise. The first five are reported in full, and the total is checked after the
    // loop.
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (map.cells[i] != expected[i] && ++differing <= 5)
        ADD_FAILURE() << c.what << ": cell " << i / mapRowStride(c.size.width) << ","
                      << i % mapRowStride(c.size.width) << " is " << map.cells[i] << ", expected " << expected[i];
    EXPECT_EQ(differing, 0u) << c.what;
    // Two maps of zeros would be equal as well. The ions are 1000 and 500 high, so a maximum above
    // 100 shows that the comparison covered real signal.
    EXPECT_GT(*std::max_element(map.cells.begin(), map.cells.end()), 100.0f) << c.what << ": the ions are seen";
  }
}

TEST_F(MapDataFillOperationTest, SpectraWhoseFilesAreGoneOrDamagedGiveEmptyRows) {
  const testing::SyntheticRunSpec spec = twoIonRun();
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  // The spectra at the apex of the first ion: one file cut to an odd length, the next one removed.
  for (const std::size_t gone : {50u, 51u}) {
    const std::optional<std::filesystem::path> file = built.spectra[gone]->dataFileURL();
    ASSERT_TRUE(file.has_value());
    if (gone == 50)
      std::filesystem::resize_file(*file, 11);
    else
      std::filesystem::remove(*file);
  }
  // The same range and size as the first case of the test above, where the undamaged run gives the
  // expected map exactly. A row that differs here differs because of the two files.
  const MapRect range{400.003, 0.02, 0.9, 5.88};
  const MapSize size{16, 120};
  const std::shared_ptr<MapDataFillOperation> operation = fillOf(built, range, size);
  run(operation);
  ASSERT_TRUE(operation->filledMapData().has_value());
  const std::vector<float>& cells = operation->filledMapData()->cells;
  const std::vector<float> expected = bruteForceMap(
      spec, built.run->duration().value_or(0.0), [&](double x) { return built.spectra.front()->xUncertaintyAtX(x); },
      range, size);
  ASSERT_EQ(cells.size(), expected.size());
  const std::size_t stride = mapRowStride(size.width);
  std::size_t emptyRows = 0;
  for (std::size_t row = 0; row < size.height; ++row) {
    const auto begin = cells.begin() + static_cast<std::ptrdiff_t>(row * stride);
    if (std::equal(begin, begin + static_cast<std::ptrdiff_t>(stride),
                   expected.begin() + static_cast<std::ptrdiff_t>(row * stride)))
      continue;
    ++emptyRows;
    // The check stops before the marker at the end of the row, which belongs there even when the
    // row is empty.
    EXPECT_TRUE(std::all_of(begin, begin + static_cast<std::ptrdiff_t>(size.width), [](float v) { return v == 0; }))
        << "row " << row << " reads a spectrum without points";
  }
  // Spectra 50 and 51 start at 2.00 and 2.04 min. Rows 40 (1.980 to 2.029 min) and 41 (2.029 to
  // 2.078 min) contain one of them each, so few rows can be affected; the upper bound shows that
  // the damage does not spread.
  EXPECT_GE(emptyRows, 1u) << "the rows of the two spectra have no points";
  EXPECT_LE(emptyRows, 4u);
}

TEST_F(MapDataFillOperationTest, RequestsGetNoMoreRowsThanSpectraNorColumnsNarrowerThanTheUncertainty) {
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(100, 0.0, 0.1);
  spec.grid = {400.0, 0.1, 150};
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  // From 2.0 min on, 40 spectra start before 6.0 min.
  const MapRect range{400.0, 2.0, 10.0, 4.0};
  // Taken from the spectrum at the start of the range, 20 x 0.1 = 2.0 min, and at a third of the
  // m/z range. The expected width below is right only for this point.
  const double uncertainty = built.spectra[20]->xUncertaintyAtX(range.x + range.width / 3);
  // Checks the premise: were 400 columns wide enough already, the width would not be reduced and
  // the test would show nothing.
  ASSERT_GT(400 * uncertainty, range.width) << "the fixture asks for columns narrower than the uncertainty";
  RecordingProgressManager progress;
  const std::shared_ptr<MapDataFillOperation> operation = fillOf(built, range, {400, 500});
  operation->setImportManager(&progress);
  run(operation);
  const MapSize filled = operation->mapDatas().front().mapSize;
  EXPECT_EQ(filled.height, 40u);
  EXPECT_EQ(filled.width, static_cast<std::uint64_t>(std::floor(range.width / uncertainty)));
  ASSERT_TRUE(operation->filledMapData().has_value());
  // The reduction concerns the request that is read from the spectra. The finished map is composed
  // from it at the full size of interest, so the caller gets the cells it asked for.
  EXPECT_EQ(operation->filledMapData()->mapSize, (MapSize{400, 500})) << "composed at the size of interest";

  const std::vector<ProgressUpdate> updates = progress.updates();
  // The next lines read up to index 3, so a shorter list has to end the test here.
  ASSERT_GE(updates.size(), 4u);
  EXPECT_EQ(updates[0], (ProgressUpdate{ProgressUpdate::Kind::messageText, 0, "Generating a chromatogram map"}));
  EXPECT_EQ(updates[2], (ProgressUpdate{ProgressUpdate::Kind::maximumIndicatorValue, -1, ""}));
  EXPECT_EQ(updates[3], (ProgressUpdate{ProgressUpdate::Kind::maximumIndicatorValue, 40, ""}));
  // Slices may report their rows in portions of any size, so the sum is compared and not the
  // number of updates.
  double incremented = 0;
  for (const ProgressUpdate& update : updates)
    if (update.kind == ProgressUpdate::Kind::incrementIndicator) incremented += update.number;
  EXPECT_EQ(incremented, 40) << "every row filled is counted once";
}

// Cancels the fill at the first rows reported.
class CancellingProgressManager final : public ProgressManager {
public:
  // Set by the test before queueing, since present dereferences it without a check. The operation
  // is given a plain pointer to the manager, so this shared pointer does not make the two own each
  // other.
  std::shared_ptr<Operation> operation;
  std::atomic<double> rowsReported = 0;

protected:
  void present(const ProgressUpdate& update, const ProgressState&) override {
    // Messages and maximum values arrive earlier than rows; reacting to them would cancel before a
    // slice has done work.
    if (update.kind != ProgressUpdate::Kind::incrementIndicator) return;
    rowsReported = rowsReported + update.number;
    operation->cancel();
  }
};

TEST_F(MapDataFillOperationTest, CancellingStopsEverySliceAndLeavesNoMap) {
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(600, 0.0, 0.01);
  spec.grid = {400.0, 0.01, 50};
  const testing::SyntheticRun built = savedRun(spec);
  ASSERT_NE(built.run, nullptr);
  CancellingProgressManager progress;
  // 600 rows over 600 spectra 0.01 min apart leave enough work after the first report for the
  // cancel to take effect before the end.
  const std::shared_ptr<MapDataFillOperation> operation = fillOf(built, {400.0, 0.0, 0.5, 6.0}, {20, 600});
  progress.operation = operation;
  operation->setImportManager(&progress);
  run(operation);
  EXPECT_FALSE(operation->filledMapData().has_value());
  EXPECT_FALSE(operation->filledStoredMapData().has_value());
  EXPECT_LT(progress.rowsReported.load(), 600.0) << "the slices stopped early";
}

TEST_F(MapDataFillOperationTest, BadRequestsLeaveNoMap) {
  const testing::SyntheticRun built = savedRun(twoIonRun());
  ASSERT_NE(built.run, nullptr);
  testing::SyntheticRunSpec single = twoIonRun();
  single.startTimes = {1.0};
  const testing::SyntheticRun oneSpectrum = savedRun(single);
  ASSERT_NE(oneSpectrum.run, nullptr);

  const std::shared_ptr<MapDataFillOperation> tooLarge = fillOf(built, {400.0, 0.0, 1.0, 5.0}, {20, 20});
  // 100,000 x 101 cells are 10.1 million. The size of interest is what exceeds the limit, as the
  // request itself stays at 20 x 20, and the refusal is recorded as an error of the operation.
  tooLarge->setMapSizeOfInterest({100'000, 101});
  run(tooLarge);
  EXPECT_FALSE(tooLarge->filledMapData().has_value());
  ASSERT_EQ(tooLarge->errors().size(), 1u);
  EXPECT_TRUE(tooLarge->errors().front().is(Error::Code::limitExceeded));

  const std::shared_ptr<MapDataFillOperation> oneSpectrumRun = fillOf(oneSpectrum, {400.0, 0.0, 1.0, 5.0}, {20, 20});
  run(oneSpectrumRun);
  EXPECT_FALSE(oneSpectrumRun->filledMapData().has_value()) << "a run of one spectrum has no map";

  // Built by hand because fillOf would set the run's ID, which is what has to be absent here.
  auto noID = std::make_shared<MapDataFillOperation>(delegate_.services());
  noID->setMapDatas({MapDataPiece{{400.0, 0.0, 1.0, 5.0}, {20, 20}, std::nullopt, 0.0f}});
  run(noID);
  EXPECT_FALSE(noID->filledMapData().has_value());

  const std::shared_ptr<MapDataFillOperation> noPieces = fillOf(built, {400.0, 0.0, 1.0, 5.0}, {20, 20});
  noPieces->setMapDatas({});
  run(noPieces);
  EXPECT_FALSE(noPieces->filledMapData().has_value());
}

TEST_F(MapDataFillOperationTest, ZeroSizesCountAsOneAndFilledPiecesAreReused) {
  const testing::SyntheticRun built = savedRun(twoIonRun());
  ASSERT_NE(built.run, nullptr);
  const std::shared_ptr<MapDataFillOperation> zero = fillOf(built, {400.0, 1.0, 0.9, 2.0}, {0, 0});
  run(zero);
  ASSERT_TRUE(zero->filledMapData().has_value());
  // A size of 0 x 0 becomes 1 x 1, and the block then holds one cell and one marker.
  EXPECT_EQ(zero->filledMapData()->mapSize, (MapSize{1, 1}));
  EXPECT_EQ(zero->filledMapData()->cells.size(), 2u);
  EXPECT_EQ(zero->filledMapData()->cells[1], endOfRowMarker);

  // A filled piece over the first 3 min and a request from 1.5 min on: the filled piece starts
  // earlier and gives the values up to 3 min.
  MapDataPiece filled{{400.0, 0.0, 0.9, 3.0}, {9, 10}, emptyMapBlock({9, 10}), 0.0f};
  // Fills the nine columns of row 0 and leaves the other rows at 0. The value is far above the ion
  // heights of 1000 and 500, so it cannot come from the run.
  std::fill_n(filled.mapData->begin(), 9, 12345.0f);
  // The same piece as a pane hands it over: its cells in the stored form.
  MapDataPiece stored{filled.xyRange, filled.mapSize, std::nullopt, 0.0f, storedCellBytes(*filled.mapData)};
  for (const MapDataPiece& earlier : {filled, stored}) {
    const char* form = earlier.mapData ? "cells" : "stored form";
    auto operation = std::make_shared<MapDataFillOperation>(delegate_.services());
    operation->setChromatogramID(built.run->objectID());
    // The request begins inside the filled piece, so from 1.5 to 3.0 min both cover the map;
    // beyond 3.0 min there is the request alone.
    operation->setMapDatas({earlier, MapDataPiece{{400.0, 1.5, 0.9, 4.5}, {9, 15}, std::nullopt, 0.0f}});
    operation->setDataRangeOfInterest({400.0, 0.0, 0.9, 6.0});
    operation->setMapSizeOfInterest({9, 20});
    run(operation);
    ASSERT_TRUE(operation->filledMapData().has_value()) << form;
    const std::vector<float>& cells = operation->filledMapData()->cells;
    // Rows of the map are 6.0 / 20 = 0.3 min high, as are those of the filled piece (3.0 / 10), so
    // row 0 is read from row 0.
    EXPECT_EQ(cells[0], 12345.0f) << form << ": row 0 from the filled piece";
    // Nine columns and a marker make a row of 10, so this is row 15, column 2: 15 x 0.3 = 4.5 min,
    // after the end of the filled piece, and m/z 400.2, where the first ion lies.
    EXPECT_NE(cells[15 * 10 + 2], 0.0f) << form << ": row 15 from the request";
  }
}

TEST_F(MapDataFillOperationTest, FirstMapOfAnImportIsFilledAndStored) {
  const testing::SyntheticRun built = savedRun(twoIonRun());
  ASSERT_NE(built.run, nullptr);
  RecordingProgressManager progress;
  const std::shared_ptr<BlockOperation> operation = generateFirstMapWithImportManager(*built.run, &progress, {64, 32});
  ASSERT_NE(operation, nullptr);
  // Waits for the activity counter as well as for the operation, so the map is looked for only
  // when the work that the counter covers is done too.
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] { return operation->isFinished() && delegate_.terminationActivityCounter().isIdle(); }, 300s));
  (void)context().refreshObject(built.run);
  ASSERT_TRUE(built.run->mapData().has_value());
  ASSERT_FALSE(progress.updates().empty());
  EXPECT_EQ(progress.updates().front().text, "Generating a chromatogram map");
}

TEST_F(MapDataFillOperationTest, FirstMapThatCannotBeSavedIsAnErrorOfTheOperation) {
  const testing::SyntheticRun built = savedRun(twoIonRun());
  ASSERT_NE(built.run, nullptr);
  // A change the main context could not make fails each of its saves until rollback.
  ManagedObjectContext other;
  other.setPersistentStoreCoordinator(delegate_.persistentStoreCoordinator());
  auto* foreign = *other.insertNewObject<Chromatogram>("Chromatogram");
  // The spectrum belongs to the main context and the run to another one. The refused change is
  // recorded as an accessor failure, which the next line checks, as the test depends on it.
  firstSpectrum(*built.run)->setChromatogramNative(foreign);
  ASSERT_EQ(context().accessorFailures().size(), 1u);

  const std::shared_ptr<BlockOperation> operation = generateFirstMapWithImportManager(*built.run, nullptr, {64, 32});
  ASSERT_NE(operation, nullptr);
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [&] { return operation->isFinished() && delegate_.terminationActivityCounter().isIdle(); }, 300s));
  const std::vector<Error> errors = operation->errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].description().find("could not be saved"), std::string::npos) << errors[0].description();
  // Drops the failed change, so that a later save of the main context is not refused because of
  // it.
  context().rollback();
}

TEST_F(MapDataFillOperationTest, FirstMapOfAStoreLentNoServicesIsRefusedWithALogLine) {
  const testing::SyntheticRun built = savedRun(twoIonRun());
  ASSERT_NE(built.run, nullptr);
  PersistentStoreCoordinator& coordinator = *delegate_.persistentStoreCoordinator();
  // Takes the services away after the run has been saved, so that it is the making of the first
  // map that finds none.
  coordinator.setLentServices({});
  ::testing::internal::CaptureStderr();
  const std::shared_ptr<BlockOperation> operation = generateFirstMapWithImportManager(*built.run, nullptr, {64, 32});
  const std::string logged = ::testing::internal::GetCapturedStderr();
  // The services are lent again before the checks, so the coordinator is back in its usual state
  // whatever they find.
  delegate_.services().lendTo(coordinator);
  EXPECT_EQ(operation, nullptr);
  EXPECT_NE(logged.find("cannot be made"), std::string::npos) << logged;
  EXPECT_NE(logged.find(built.run->objectID().uriRepresentation()), std::string::npos) << "names the run: " << logged;
}

TEST_F(MapDataFillOperationTest, AnOverlaidRunIsReadAtTheEigenTimesOfTheBaseMap) {
  // The overlaid run is the base run one minute later; times are multiples of 1/16, so the
  // conversion through the alignments is exact.
  testing::SyntheticRunSpec baseSpec = twoIonRun();
  baseSpec.startTimes = testing::evenStartTimes(96, 0.0, 0.0625);
  testing::SyntheticRunSpec overlaidSpec = baseSpec;
  overlaidSpec.startTimes = testing::evenStartTimes(96, 1.0, 0.0625);
  // The ions move with the start times. The overlaid run thus holds the same intensities as the
  // base run, one minute later.
  for (testing::SyntheticIon& ion : overlaidSpec.ions) ion.apexTime += 1.0;
  const testing::SyntheticRun base = savedRun(baseSpec);
  const testing::SyntheticRun overlaid = savedRun(overlaidSpec);
  ASSERT_TRUE(base.run && overlaid.run);
  auto* group = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
  group->addChromatograms({base.run, overlaid.run});
  ChromatogramAxisTransformation later;
  // The two tables are inverse to each other: a time of 2.0 in the base map is 2.0 + 1 = 3.0 in
  // the overlaid run, and 3.0 - 1 leads back to 2.0.
  later.normToEigenTimeLinear = std::vector<AxisSegment>{{.startX = 0, .slope = 1, .abcissa = 1}};
  later.eigenToNormTimeLinear = std::vector<AxisSegment>{{.startX = 0, .slope = 1, .abcissa = -1}};
  // Both runs are aligned to the base run, which is its own reference with the identity.
  for (auto [run, transformation] : {std::pair{base.run, ChromatogramAxisTransformation::identity(0)},
                                     std::pair{overlaid.run, later}}) {
    auto* alignment = *context().insertNewObject<ChromatogramAlignment>("ChromatogramAlignment");
    alignment->setChromatogramGroup(group);
    alignment->setAlignedChromatogram(run);
    alignment->setReferenceChromatogram(base.run);
    alignment->setAxisTransformation(transformation);
  }
  save();
  const ChromatogramTimeTransformator transformator(group, base.run, overlaid.run);

  // From -0.5 min: the first rows lie before the overlaid run (eigen times below 1.0) and are 0.
  const MapRect range{400.003, -0.5, 0.9, 6.0};
  // Rows are 6.0 / 48 = 0.125 min high, twice the spacing of the spectra. The first four cover
  // -0.5 to 0.0 min, which is before either run begins on the time axis of the base map.
  const MapSize size{16, 48};
  const std::shared_ptr<MapDataFillOperation> overlay = fillOf(overlaid, range, size);
  overlay->setTimeTransformator(transformator);
  run(overlay);
  // The base run is read over the same range without a transformation and serves as the expected
  // map.
  const std::shared_ptr<MapDataFillOperation> direct = fillOf(base, range, size);
  run(direct);
  ASSERT_TRUE(overlay->filledMapData().has_value());
  ASSERT_TRUE(direct->filledMapData().has_value());
  const std::vector<float>& overlayCells = overlay->filledMapData()->cells;
  const std::vector<float>& directCells = direct->filledMapData()->cells;
  ASSERT_EQ(overlayCells.size(), directCells.size());
  // The loop runs over whole rows including their markers, so it asks for at most 0 and not for
  // exactly 0.
  for (std::size_t i = 0; i < mapRowStride(size.width) * 4; ++i)
    EXPECT_LE(overlayCells[i], 0.0f) << "cell " << i << " lies before the overlaid run";
  // The tolerance is a thousandth of the cell's value, but not less than 0.001, so that cells at
  // or near 0 can still match.
  for (std::size_t i = 0; i < overlayCells.size(); ++i)
    EXPECT_NEAR(overlayCells[i], directCells[i], 1e-3f * std::max(1.0f, std::fabs(directCells[i]))) << "cell " << i;
  // Without this, two maps of zeros would pass the comparison above.
  EXPECT_GT(*std::max_element(overlayCells.begin(), overlayCells.end()), 100.0f);
}

}  // namespace
}  // namespace tessivane
