// Tests of the map manager: how many extractions a scripted sequence of zooms and pans costs, the
// one current fill and its stale completions, the saved state, copies and deletion, the stored map
// of a pane that goes.
#include <chrono>
#include <cmath>
#include <thread>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/UndoManager.h"
#include "stored/DataCollection.h"
#include "support/operations/RegisteredRunOperations.h"
#include "tessivane/displays/chromatogram/MapDataExtraction.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/rules/StainingControls.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"

namespace tessivane::testing {
namespace {

// Checks how a map pane's manager keeps its map data in step with the rectangle it is asked to
// draw, using fills that run in the background and are adopted on the main thread. A test
// typically draws a rectangle, waits with extractionsDone and then reads the manager's map data,
// its image or the stored map. Scripted fills record their jobs, so extractions can be counted and
// their pieces compared. Closing the gate holds a fill in progress, which lets a test change the
// bounds, delete the run or start another fill before the first one ends. Nothing may be read as
// the result of a draw before that wait, since the draw only starts the work.
class MapDisplayManagerTest : public MapViewWorld {};

TEST_F(MapDisplayManagerTest, AScriptedZoomAndPanSequenceExtractsOnlyWhatThePresentDataLacks) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = newManager(run);
  // The steps share one manager, so each starts from the data its predecessors left. The number of
  // fills is cumulative: a step that repeats the number before it was served from present data.
  struct Step {
    const char* what;
    double x0, x1, y0, y1;
    std::size_t fills;    // the fills made so far
    std::size_t pieces;   // the pieces of the last fill
  };
  // With 400 to 410 present, 400.5 to 409.5 needs nothing, while 401 to 411 lacks one unit at the
  // right. The range 405 to 407.5 lies wholly inside the data but is only a quarter as wide as the
  // view before, so it is extracted afresh for its finer grid.
  const Step steps[] = {
      {"no map data: a whole map", 400, 410, 0, 20, 1, 1},
      {"the same rectangle", 400, 410, 0, 20, 1, 1},
      {"zoomed in to 90 % inside", 400.5, 409.5, 0, 20, 1, 1},
      // Served at once from the present data, but the strip that entered the view is extracted
      // too, so that it does not stay coloured from the coarse first map.
      {"panned by 10 %: the right strip", 401, 411, 0, 20, 2, 2},
      {"panned by 20 % more: the right strip", 403, 413, 0, 20, 3, 2},
      {"zoomed in four times: a whole map", 405, 407.5, 0, 20, 4, 1},
      {"no overlap: a whole map", 500, 502.5, 0, 20, 5, 1},
  };
  for (const Step& step : steps) {
    manager->drawMapFromXToXFromYToY(step.x0, step.x1, step.y0, step.y1);
    ASSERT_TRUE(extractionsDone(*manager)) << step.what;
    ASSERT_EQ(fillCount(), step.fills) << step.what;
    // Reads the newest job. The count was asserted just before and is at least 1 in every step, so
    // the index cannot wrap below zero.
    EXPECT_EQ(job(fillCount() - 1).mapDatas.size(), step.pieces) << step.what;
  }
  // A rectangle is given as origin and size: the view up to 411 exceeds the first map, which ends
  // at 410, by a width of 1.
  EXPECT_EQ(job(1).mapDatas[1].xyRange, (MapRect{410, 0, 1, 20})) << "the strip that entered the view";
  // Starts at 411 and not at 410, which shows that the strip of the step before has become part of
  // the present data; only 411 to 413 was missing.
  EXPECT_EQ(job(2).mapDatas[1].xyRange, (MapRect{411, 0, 2, 20})) << "the strip that entered the view";
  EXPECT_EQ(job(0).mapSizeOfInterest, (MapSize{100, 100})) << "the screen's width by half its height";
  EXPECT_EQ(manager->displayedDataBounds(), (Rect{500, 0, 2.5, 20}));
}

TEST_F(MapDisplayManagerTest, ANewFillCancelsTheRunningOneAndAStaleCompletionIsDropped) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = newManager(run);
  MapView* view = manager->mapView();

  // A fill that finished before the next one started, its completion still waiting on the main queue.
  manager->dataExtraction().generateMapDataWithGrid(400, 405, 0, 10, 10, 10);
  // Waited for without running the main queue, so that the first fill's completion has not run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guiWaitLimitMs);
  while (!fill(0)->isFinished() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(fill(0)->isFinished());
  // Closed only now: the first fill had to run to its end, while the second must still be running
  // when the third overtakes it.
  closeGate();
  manager->dataExtraction().generateMapDataWithGrid(405, 410, 10, 20, 10, 10);
  ASSERT_EQ(fillCount(), 2u);
  // Cancelling therefore cannot be what keeps the first map out; its completion has to be
  // recognised as belonging to a fill that is no longer the current one.
  EXPECT_FALSE(fill(0)->isCancelled()) << "a finished fill is not cancelled";
  // This wait runs the main queue, so the first fill's held-back completion is served here. It
  // must still be counted off, which leaves one extraction running, although its map is dropped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->runningExtractions() == 1; }, guiWaitLimitMs));
  EXPECT_NE(manager->mapData().xyRange, (std::optional<MapRect>(MapRect{400, 0, 5, 10})))
      << "the overtaken fill's map is not adopted";
  EXPECT_FALSE(view->activityIndicator()->isHidden()) << "busy while the second runs";

  // A running fill is cancelled by the next.
  manager->dataExtraction().generateMapDataWithGrid(400, 410, 0, 20, 10, 10);
  EXPECT_TRUE(fill(1)->isCancelled());
  openGate();
  ASSERT_TRUE(extractionsDone(*manager));
  // The cancelled fill has to be counted off as well, or the activity indicator would go on
  // showing work that has ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->runningExtractions() == 0; }, guiWaitLimitMs));
  EXPECT_TRUE(view->activityIndicator()->isHidden());
  EXPECT_EQ(manager->mapData().xyRange, (std::optional<MapRect>(MapRect{400, 0, 10, 20})));
}

TEST_F(MapDisplayManagerTest, AFillThatDeliversNothingOrWhoseRunWentChangesNoMapData) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = newManager(run);
  MapView* view = manager->mapView();
  manager->drawMapFromXToXFromYToY(400, 410, 0, 20);
  ASSERT_TRUE(extractionsDone(*manager));
  // A copy of the record, so it keeps the old values whatever the manager does next.
  const ChromatogramMapDataDictionary before = manager->mapData();
  ASSERT_FALSE(manager->mapImage().isNull());

  // Replaces the filler used so far with one whose fills end without a result; useScriptedFills
  // further down puts the fixture's own back.
  delegate_.services().registry<RunOperationRegistry>().registerMapDataFiller(
      [](MapDataFillJob job) -> std::shared_ptr<MapDataFilling> {
        return std::make_shared<ScriptedFill>(std::move(job), std::nanf(""), false, std::shared_future<void>{}, true);
      });
  // Lies outside the present 400 to 410, so a fill has to run and the unchanged data cannot come
  // from a request that was served at once.
  manager->drawMapFromXToXFromYToY(500, 510, 0, 20);
  ASSERT_TRUE(extractionsDone(*manager));
  EXPECT_EQ(manager->mapData(), before) << "a fill that delivers nothing";
  EXPECT_EQ(view->runningExtractions(), 0);

  useScriptedFills();
  closeGate();
  manager->drawMapFromXToXFromYToY(600, 610, 0, 20);
  // Deleted and saved while the gate holds the fill, so that its completion finds the run gone.
  // Opening the gate earlier would test an ordinary completion.
  ASSERT_TRUE(context().deleteObject(run).has_value());
  save();
  openGate();
  ASSERT_TRUE(extractionsDone(*manager));
  EXPECT_NE(manager->mapData().xyRange, (std::optional<MapRect>(MapRect{600, 0, 10, 20}))) << "nothing written";
  EXPECT_TRUE(manager->mapImage().isNull()) << "the pane shows nothing";
}

// The pane's new map leaves the run changed in the main context, which the fill's contexts read
// through: still the fill must not need the main thread, which only takes the finished map.
TEST_F(MapDisplayManagerTest, AFillEndsWhileTheMainThreadServesNothingAndThePaneTakesItsMap) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  // Uses the registered run operations in place of scripted fills, because the way a fill reads
  // the run through its contexts is what matters here.
  RegisteredRunOperations operations(delegate_.services());
  auto manager = newManager(run);
  // A precondition of the test: with everything saved, the fill would not meet the unsaved changes
  // it has to cope with.
  ASSERT_TRUE(context().hasChanges()) << "the pane's map is not saved yet";
  manager->drawMapFromXToXFromYToY(401, 409, 2, 18);
  // Fetched before the wait and held by shared pointer, so its result can still be compared once
  // the manager has taken the map.
  const std::shared_ptr<MapDataFilling> fill = manager->currentDataExtractionOperation();
  ASSERT_NE(fill, nullptr);
  // Blocks the main thread without serving its queue. A fill that needed the main thread would
  // wait for it in turn, and only the time limit would end that.
  ASSERT_TRUE(fill->waitUntilFinished(std::chrono::minutes(2)).has_value());
  const std::optional<ChromatogramMapDataDictionary> filled = fill->filledStoredMapData();
  ASSERT_TRUE(filled.has_value());
  ASSERT_TRUE(extractionsDone(*manager));
  // Both sides are shared pointers, so this compares the identity of the buffer and not its bytes.
  EXPECT_EQ(manager->mapData().mapData, filled->mapData) << "the cells the fill made, not a copy";
  EXPECT_EQ(manager->chromatogramMap()->intensityMax(),
            std::optional(mapIntensityRange(fill->filledMapData()->cells).intensityMax));
  EXPECT_FALSE(manager->mapImage().isNull());
}

// The filled map's image is coloured before the main thread takes it; it must show what colouring
// it there would, also when the staining bounds changed while the fill ran.
TEST_F(MapDisplayManagerTest, AFilledMapShowsAsTheStainingBoundsStandWhenItArrives) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills(1000.0f, true);
  auto manager = newManager(run);
  struct Case {
    const char* what;
    double fullStainingWhenStarted;
    double fullStainingWhenArrived;
  };
  // In the first case the image coloured during the fill is right as it stands. In the second it
  // was coloured for 2000 and has to be shown for 500.
  const Case cases[] = {{"bounds kept", 800, 800}, {"bounds changed meanwhile", 2000, 500}};
  double mz = 401;
  for (const Case& c : cases) {
    manager->setLowerNormRangeValue(0);
    manager->setIntensityMax(c.fullStainingWhenStarted);
    closeGate();
    manager->drawMapFromXToXFromYToY(mz, mz + 4, 2, 18);
    // The cases use 401 to 405 and then 405 to 409, so the second cannot be served from the map of
    // the first.
    mz += 4;
    // Set while the gate still holds the fill; after openGate the map might arrive before the
    // change.
    manager->setIntensityMax(c.fullStainingWhenArrived);
    openGate();
    ASSERT_TRUE(extractionsDone(*manager)) << c.what;
    // Kept before the manager colours its map again, as the two images are compared below.
    const QImage arrived = manager->mapImage();
    ASSERT_FALSE(arrived.isNull()) << c.what;
    // The slider the pane's view binds to the bound may round it a little.
    manager->normalizeMapImageToIntensityRange(Interval{0, manager->intensityMax().value_or(0)});
    EXPECT_TRUE(manager->mapImage() == arrived) << c.what;
  }
}

// A run without a first map gives its pane the staining of an empty map; the first map data that
// arrive bring the staining a pane of them starts with, unless the user has set another meanwhile.
TEST_F(MapDisplayManagerTest, AMapSetUpWithoutIntensityIsStainedForItsFirstData) {
  // An empty userStaining stands for a user who set nothing; the expected result is then derived
  // from the map that arrives.
  struct Case {
    const char* what;
    std::optional<double> userStaining;
  };
  for (const Case& c : {Case{"the empty map's staining", std::nullopt}, Case{"the user's staining", 777.0}}) {
    Chromatogram* run = threePeakRun();
    ASSERT_NE(run, nullptr);
    useScriptedFills(1000.0f, true);
    auto manager = newManager(run);
    // A precondition: only a stored map without intensity starts with the staining that the first
    // data may replace.
    ASSERT_FALSE(manager->chromatogramMap()->intensityMax().value_or(0.0f) > 0.0f) << c.what;
    manager->mapView();  // the view is set up, with the staining of the map as it is now
    // Without a user value this sets just what an empty map starts with, which must not count as a
    // choice of the user. The 777 differs from it and has to survive the arrival of the data.
    manager->setIntensityMax(c.userStaining.value_or(startingFullStaining(std::nullopt)));
    manager->drawMapFromXToXFromYToY(401, 405, 2, 18);
    ASSERT_TRUE(extractionsDone(*manager)) << c.what;
    const std::optional<float> filled = manager->chromatogramMap()->intensityMax();
    ASSERT_TRUE(filled.has_value() && *filled > 0.0f) << c.what;
    const double expected = c.userStaining.value_or(startingFullStaining(static_cast<double>(*filled)));
    EXPECT_DOUBLE_EQ(manager->intensityMax().value_or(0.0), expected) << c.what;
  }
}

TEST_F(MapDisplayManagerTest, AMoveToAFinerScreenExtractsAFinerGridAndAMoveBackNothing) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = newManager(run);
  manager->drawMapFromXToXFromYToY(400, 410, 0, 20);
  ASSERT_TRUE(extractionsDone(*manager));
  // The arguments are the ratio before and the ratio after, so this is a move from 2 down to 1.
  manager->dataExtraction().adaptToDevicePixelRatio(2, 1);
  EXPECT_EQ(fillCount(), 1u) << "a lower ratio keeps the map";
  // Changed before the ratio is, because the new fill takes the size of its grid from this source.
  manager->setScreenPixelsSource([] { return MapView_DisplayManager::ScreenPixels{200, 400}; });
  manager->dataExtraction().adaptToDevicePixelRatio(1, 2);
  ASSERT_TRUE(extractionsDone(*manager));
  ASSERT_EQ(fillCount(), 2u);
  // The 200 by 400 screen pixels give 200 by 200 cells, as the height is halved; the first fill
  // had 100 by 100.
  EXPECT_EQ(job(1).mapSizeOfInterest, (MapSize{200, 200}));
}

TEST_F(MapDisplayManagerTest, HistoryServesALinkedMapWithinAHundredth) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = newManager(run);
  manager->drawMapFromXToXFromYToY(400, 410, 0, 20);
  ASSERT_TRUE(extractionsDone(*manager));
  const ChromatogramMapDataDictionary first = manager->mapData();
  manager->drawMapFromXToXFromYToY(500, 510, 0, 20);
  ASSERT_TRUE(extractionsDone(*manager));
  // The present data are now 500 to 510, so the earlier map can be found only in this history,
  // which is set by hand with two free entries behind it.
  manager->setMapDataStack({first, {}, {}});
  // Both rectangles end at 410 and differ from the stored one only at the left: 0.02 is beyond the
  // tolerance of a hundredth, 0.005 is within it.
  EXPECT_FALSE(manager->testMapDataStackForDataRect(Rect{400.02, 0, 9.98, 20}));
  EXPECT_TRUE(manager->testMapDataStackForDataRect(Rect{400.005, 0, 9.995, 20}));
  EXPECT_EQ(manager->mapData().xyRange, first.xyRange);
  EXPECT_FALSE(manager->mapDataStack()[0].mapData) << "taken from the front, a free entry at the end";
  EXPECT_EQ(fillCount(), 2u);
}

TEST_F(MapDisplayManagerTest, MapDataThatDoesNotFitItsGridIsNotDrawn) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = newManager(run);
  struct Case {
    const char* what;
    ChromatogramMapDataDictionary record;
  };
  // Nine cells of 4 bytes take 36 bytes and the first record has 32. The other two have 48, so it
  // is the missing size and the zero width that must stop them, not a lack of bytes.
  const Case cases[] = {
      {"one float short", {std::make_shared<const Data>(4 * 3 * 3 - 4, 0), MapSize{3, 3}, MapRect{400, 0, 10, 20}}},
      {"cells without a map size", {std::make_shared<const Data>(4 * 4 * 3, 0), std::nullopt, MapRect{400, 0, 10, 20}}},
      {"a range of no width", {std::make_shared<const Data>(4 * 4 * 3, 0), MapSize{3, 3}, MapRect{400, 0, 0, 20}}},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a null image afterwards means that setting the data drew nothing.
    manager->setMapImage(QImage());
    manager->setMapData(c.record);
    EXPECT_TRUE(manager->mapImage().isNull()) << c.what;
  }
}

TEST_F(MapDisplayManagerTest, TheSavedStateComesBackAndAMissingMapIsReported) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = newManager(run);
  manager->drawMapFromXToXFromYToY(400, 410, 0, 20);
  ASSERT_TRUE(extractionsDone(*manager));
  // Differs from the default blue, so a colour lost on the way through the archive would show.
  manager->setBasicMapColor(PixelColor{200, 10, 20, 255});
  manager->setUpperNormRangeValue(900);
  manager->setLowerNormRangeValue(5);
  save();

  const Data archive = PaneKindRegistry::shared().encode(*manager);
  auto decoded = std::dynamic_pointer_cast<MapView_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(decoded, nullptr);
  EXPECT_FALSE(decoded->couldNotBeRestored());
  EXPECT_EQ(decoded->chromatogramMap(), manager->chromatogramMap());
  EXPECT_EQ(decoded->displayedDataBounds(), manager->displayedDataBounds());
  EXPECT_EQ(decoded->basicMapColor(), (PixelColor{200, 10, 20, 255}));
  EXPECT_EQ(decoded->upperNormRangeValue(), 900.0);
  EXPECT_EQ(decoded->lowerNormRangeValue(), 5.0);
  EXPECT_FALSE(decoded->mapImage().isNull()) << "the image comes back from its PNG";

  // A colour of three bytes decodes as the default blue.
  auto plain = makeManager<MapView_DisplayManager>(paneEnvironment);
  const std::uint8_t color[3] = {1, 2, 3};
  KeyedArchiver archiver;
  plain->encodeState(archiver);
  archiver.encodeData(MapView_DisplayManager::basicMapColorKey, color);
  const Data threeByteArchive = archiver.encodedData();
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(threeByteArchive);
  ASSERT_TRUE(unarchiver.has_value());
  auto fresh = makeManager<MapView_DisplayManager>(paneEnvironment);
  // Decoding succeeds all the same: a colour that cannot be used falls back to the default and
  // does not spoil the rest of the state.
  ASSERT_TRUE(fresh->decodeState(*unarchiver).has_value());
  EXPECT_EQ(fresh->basicMapColor(), (PixelColor{0, 0, 255, 255}));

  // A pane whose stored map was deleted cannot be restored.
  decoded.reset();
  ChromatogramMap* map = manager->chromatogramMap();
  manager.reset();  // a pane of no collection may take its map along as it goes
  if (!map->isDeleted()) {
    ASSERT_TRUE(context().deleteObject(map).has_value());
  }
  save();
  // Decoding still returns a pane, one that reports that it could not be restored, so callers have
  // to ask it.
  auto orphan = paneEnvironment.decodePane(archive);
  EXPECT_TRUE(orphan->couldNotBeRestored());
}

TEST_F(MapDisplayManagerTest, DeletingACopyKeepsTheMapTheOriginalShowsAndUndoRestoresADeletedMap) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  auto manager = newManager(run);
  manager->drawMapFromXToXFromYToY(400, 410, 0, 20);
  ASSERT_TRUE(extractionsDone(*manager));
  save();
  auto copy = manager->copyMapView();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->chromatogramMap(), manager->chromatogramMap()) << "a copy shows the same stored map";
  ChromatogramMap* shared = manager->chromatogramMap();
  // The copy goes without an undo manager; whether the stored map may go with it depends on the
  // other panes that show it.
  copy->deleteWithUndo(nullptr);
  EXPECT_FALSE(shared->isDeleted()) << "the original still shows it";

  UndoManager undo;
  manager->deleteWithUndo(&undo);
  EXPECT_TRUE(shared->isDeleted());
  undo.undo();
  // Asked of the manager anew and not through the earlier pointer, since the manager must refer to
  // the restored map. Its run and its data have to be back as well.
  ASSERT_NE(manager->chromatogramMap(), nullptr);
  EXPECT_EQ(manager->chromatogramMap()->chromatogram(), run);
  EXPECT_TRUE(manager->chromatogramMap()->mapData().has_value());
}

TEST_F(MapDisplayManagerTest, APaneOfNoCollectionTakesItsStoredMapAlongWhenItGoes) {
  Chromatogram* run = threePeakRun();
  ASSERT_NE(run, nullptr);
  useScriptedFills();
  DataCollection* collection = context().insertNewObject<DataCollection>("DataCollection").value();
  struct Case {
    const char* what;
    bool inCollection;
    bool copyStays;
    bool mapDeleted;
  };
  // The map goes only when neither reason to keep it holds; each of the other two cases supplies
  // exactly one.
  for (const Case c : {Case{"a run opened from the viewer", false, false, true},
                       Case{"a pane of a collection, whose saved panes name the map", true, false, false},
                       Case{"a pane whose copy still shows the map", false, true, false}}) {
    auto manager = newManager(run);
    manager->drawMapFromXToXFromYToY(400, 410, 0, 20);
    ASSERT_TRUE(extractionsDone(*manager)) << c.what;
    if (c.inCollection) manager->setDataCollection(collection);
    // Held until the end of the loop body, so the copy is still alive when the original goes.
    const std::shared_ptr<MapView_DisplayManager> copy = c.copyStays ? manager->copyMapView() : nullptr;
    // A handle and not a plain pointer, because the object may no longer exist when it is looked
    // up after the manager has gone.
    const ManagedObjectHandle map(manager->chromatogramMap());
    save();
    manager.reset();
    // No event loop runs between the reset and the check, so deletions left to deleteLater are
    // delivered here explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const ChromatogramMap* left = map.as<ChromatogramMap>();
    EXPECT_EQ(left == nullptr || left->isDeleted(), c.mapDeleted) << c.what;
  }
}

}  // namespace
}  // namespace tessivane::testing
