// The map sum over a saved synthetic run: the rectangle's sum against the run's own window sum,
// the rectangle read and written across threads, missing maps and cancelling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/MapSumCalculationOperation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Checks the intensity sum over a map rectangle by running the operation on a real queue. mapOfRun
// saves a synthetic run of two ions with a map on it and keeps the run in run_; a test then gives
// an operation the map's ID and a rectangle, and run() queues it and serves the main queue until
// it has finished. The expected sum is taken straight from run_, so mapOfRun has to come first.
// One test queues nothing and has two threads share an operation's rectangle.
class MapSumCalculationOperationTest : public testing::SyntheticRunStoreTest {
protected:
  // 30 spectra at 1, 2, ... min on a grid of 300 points from m/z 380 in steps of 0.5; two ions.
  ChromatogramMap* mapOfRun() {
    // The grid ends at 380 + 299 * 0.5 = 529.5, so both ions lie on it. They share the apex time
    // of 11 min, which leaves m/z alone to tell them apart.
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(30, 1.0, 1.0);
    spec.grid = {380.0, 0.5, 300};
    spec.mzSigma = 0.3;
    spec.ions = {{.mz = 450.0, .apexTime = 11.0, .timeSigma = 2.0}, {.mz = 520.0, .apexTime = 11.0, .timeSigma = 2.0}};
    run_ = savedRun(spec).run;
    if (run_ == nullptr) return nullptr;
    auto* map = *context().insertNewObject<ChromatogramMap>("ChromatogramMap");
    map->setChromatogram(run_);
    save();
    return map;
  }

  // A cancelled operation must reach the finished state too, or the wait runs into its 300 s
  // limit. A failed ASSERT here leaves this helper, not the calling test.
  void run(const std::shared_ptr<Operation>& operation) {
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  Chromatogram* run_ = nullptr;
};

TEST_F(MapSumCalculationOperationTest, TheRectangleIsSummedLikeTheRunsWindow) {
  ChromatogramMap* map = mapOfRun();
  ASSERT_NE(map, nullptr);
  auto operation = std::make_shared<MapSumCalculationOperation>(delegate_.services());
  EXPECT_EQ(operation->intensitySum(), 0.0);
  EXPECT_EQ(operation->dataRect(), MapRect{});
  operation->setChromatogramMapID(map->objectID());
  // Origin and extent, not two corners: m/z 400 to 400 + 100 = 500 and 10 to 10 + 2 = 12 min, the
  // bounds passed to the window sum below.
  operation->setDataRect({400.0, 10.0, 100.0, 2.0});
  run(operation);
  const double expected = ySumFromXToXBetweenTimeAndTimeForOperation(*run_, 400.0, 500.0, 10.0, 12.0, nullptr);
  EXPECT_GT(expected, 1000.0) << "the first ion lies in the rectangle";
  EXPECT_DOUBLE_EQ(operation->intensitySum(), expected);
  // Widening the window to m/z 540 takes in the ion at 520, so the sum must grow; equal sums would
  // mean the right edge at 500 is not respected.
  EXPECT_LT(operation->intensitySum(),
            ySumFromXToXBetweenTimeAndTimeForOperation(*run_, 400.0, 540.0, 10.0, 12.0, nullptr));
}

TEST_F(MapSumCalculationOperationTest, TheRectangleIsReadAndWrittenAsOneValue) {
  MapSumCalculationOperation operation(delegate_.services());
  // All four fields of a rectangle are equal, so a read that mixes two writes, such as {1, 1, 2,
  // 2}, matches neither a nor b.
  const MapRect a{1.0, 1.0, 1.0, 1.0};
  const MapRect b{2.0, 2.0, 2.0, 2.0};
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) operation.setDataRect(i % 2 == 0 ? a : b);
  });
  for (int i = 0; i < 20000; ++i) {
    const MapRect rect = operation.dataRect();
    // The empty rectangle is allowed because reads may come before the writer's first call.
    ASSERT_TRUE(rect == a || rect == b || rect == MapRect{}) << "a torn rectangle";
  }
  stop = true;
  writer.join();
}

TEST_F(MapSumCalculationOperationTest, NothingChangesTheSumWithoutAMapOrWhenCancelled) {
  ChromatogramMap* map = mapOfRun();
  ASSERT_NE(map, nullptr);
  auto* orphan = *context().insertNewObject<ChromatogramMap>("ChromatogramMap");
  save();
  struct Case {
    const char* what;
    std::optional<ManagedObjectID> mapID;
    MapRect rect;
    bool cancelled;
  };
  const Case cases[] = {
      {"no map", std::nullopt, {400.0, 10.0, 100.0, 2.0}, false},
      {"a map without a run", orphan->objectID(), {400.0, 10.0, 100.0, 2.0}, false},
      {"a rectangle that is not a number", map->objectID(), {NAN, 10.0, 100.0, 2.0}, false},
      {"cancelled", map->objectID(), {400.0, 10.0, 100.0, 2.0}, true},
  };
  for (const Case& c : cases) {
    auto operation = std::make_shared<MapSumCalculationOperation>(delegate_.services());
    operation->setChromatogramMapID(c.mapID);
    operation->setDataRect(c.rect);
    // Cancelled before it is queued, so the sum must still be the initial 0.0.
    if (c.cancelled) operation->cancel();
    run(operation);
    EXPECT_EQ(operation->intensitySum(), 0.0) << c.what;
    EXPECT_TRUE(operation->errors().empty()) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
