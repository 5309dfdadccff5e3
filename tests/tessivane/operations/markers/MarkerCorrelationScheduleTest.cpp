// The marker list the correlation slices share, and when the operation writes behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "tessivane/operations/markers/MarkerIDsTest.h"
#include "tessivane/operations/markers/MarkerCorrelationSchedule.h"

namespace tessivane {
namespace {

using MarkerCorrelationScheduleTest = MarkerIDsTest;

// Exercises one schedule object that hands markers to several worker threads and tells a separate
// writer when enough saved markers have gathered. Workers call takeNextMarker until it returns
// nothing, report their progress with markersSaved, and finish with sliceEnded. The writer blocks
// in awaitWrite, which is given the number of slices and returns true for a due write or false
// once that many have ended.
TEST_F(MarkerCorrelationScheduleTest, SlicesOnSeveralThreadsTakeEachMarkerOnce) {
  MarkerCorrelationSchedule schedule(markerIDs(500), 50);
  // One list per thread keeps the recording free of locks. The outer vector is not resized while
  // the threads hold references into it.
  std::vector<std::vector<ManagedObjectID>> taken(4);
  std::vector<std::thread> slices;
  for (std::vector<ManagedObjectID>& mine : taken)
    slices.emplace_back([&schedule, &mine] {
      while (std::optional<ManagedObjectID> id = schedule.takeNextMarker()) mine.push_back(*id);
    });
  for (std::thread& slice : slices) slice.join();
  std::vector<ManagedObjectID> all;
  for (const std::vector<ManagedObjectID>& mine : taken) {
    EXPECT_TRUE(std::ranges::is_sorted(mine)) << "each slice takes them in list order";
    all.insert(all.end(), mine.begin(), mine.end());
  }
  std::ranges::sort(all);
  EXPECT_EQ(all, markerIDs(500));
  EXPECT_FALSE(schedule.takeNextMarker());
}

TEST_F(MarkerCorrelationScheduleTest, AWriteIsDueEveryNSavedMarkersUntilTheSlicesHaveEnded) {
  MarkerCorrelationSchedule schedule(markerIDs(10), 3);
  schedule.markersSaved(4);
  // Four saved markers pass the write size of 3, and this call uses up all four. The next write
  // therefore needs 1 + 2 = 3 new ones, not 2.
  EXPECT_TRUE(schedule.awaitWrite(2)) << "the write takes a batch past the write size whole";
  std::future<bool> writer = std::async(std::launch::async, [&] { return schedule.awaitWrite(2); });
  schedule.markersSaved(1);
  schedule.markersSaved(2);
  EXPECT_TRUE(writer.get()) << "woken once batches add up to three markers since the last write";
  // One marker is below the write size, so the writer started next can be released only by the two
  // slice ends.
  schedule.markersSaved(1);
  writer = std::async(std::launch::async, [&] { return schedule.awaitWrite(2); });
  schedule.sliceEnded();
  schedule.sliceEnded();
  EXPECT_FALSE(writer.get()) << "woken by the last slice's end: what is left is the caller's last write";
  schedule.markersSaved(3);
  EXPECT_FALSE(schedule.awaitWrite(2)) << "no write is due once the slices have ended";
}

TEST_F(MarkerCorrelationScheduleTest, AWriteSizeOfNoughtCountsAsOneAndNoSliceMeansNoWait) {
  MarkerCorrelationSchedule schedule(markerIDs(2), 0);
  // With a size of 0 taken as 1, a single saved marker makes a write due.
  schedule.markersSaved(1);
  EXPECT_TRUE(schedule.awaitWrite(1));
  EXPECT_FALSE(schedule.awaitWrite(0));
}

}  // namespace
}  // namespace tessivane
