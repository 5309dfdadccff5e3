// The marker list the correlation slices share, and when the operation writes behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "operations/markers/MarkerIDsTest.h"
#include "operations/markers/MarkerCorrelationSchedule.h"

namespace tessivane {
namespace {

using MarkerCorrelationScheduleTest = MarkerIDsTest;

// Exercises one schedule from both of its sides. Slices pull markers from a shared list and note
// times by list position, while a writer blocks until enough markers are saved or the given number
// of slices has ended. The slices run on real threads here, and the later tests call the saving
// side directly against a waiting writer.
TEST_F(MarkerCorrelationScheduleTest, SlicesOnSeveralThreadsTakeEachMarkerOnceAndTheirTimesComeBackInListOrder) {
  const std::vector<ManagedObjectID> ids = markerIDs(500);
  MarkerCorrelationSchedule schedule(ids, 50);
  std::vector<std::vector<ManagedObjectID>> taken(4);
  std::vector<std::thread> slices;
  // Every third marker is given no time; the others a time that names the marker.
  const auto timeOf = [&ids](const ManagedObjectID& id) {
    // Positions 0, 1, 2 and 3 give the times 0, 11, 12 and 0.
    const auto position = static_cast<std::size_t>(std::ranges::find(ids, id) - ids.begin());
    return position % 3 == 0 ? 0.0 : 10.0 + static_cast<double>(position);
  };
  // Each thread appends to its own vector, so only the schedule is shared between them.
  for (std::vector<ManagedObjectID>& mine : taken)
    slices.emplace_back([&schedule, &mine, &timeOf] {
      while (std::optional<MarkerCorrelationSchedule::TakenMarker> marker = schedule.takeNextMarker()) {
        mine.push_back(marker->id);
        if (const double time = timeOf(marker->id); time > 0) schedule.noteMarkerTime(marker->position, time);
      }
    });
  for (std::thread& slice : slices) slice.join();
  std::vector<ManagedObjectID> all;
  for (const std::vector<ManagedObjectID>& mine : taken) {
    EXPECT_TRUE(std::ranges::is_sorted(mine)) << "each slice takes them in list order";
    all.insert(all.end(), mine.begin(), mine.end());
  }
  // Comparing the sorted union with the list catches a skipped marker as well as one taken twice.
  std::ranges::sort(all);
  EXPECT_EQ(all, ids);
  EXPECT_FALSE(schedule.takeNextMarker());
  std::vector<double> expected;
  for (const ManagedObjectID& id : ids) expected.push_back(timeOf(id));
  EXPECT_EQ(schedule.markerTimes(), expected) << "0 where no time was noted";
  schedule.noteMarkerTime(ids.size(), 1.0);
  EXPECT_EQ(schedule.markerTimes().size(), ids.size()) << "a position past the list is ignored";
}

TEST_F(MarkerCorrelationScheduleTest, AWriteIsDueEveryNSavedMarkersUntilTheSlicesHaveEnded) {
  MarkerCorrelationSchedule schedule(markerIDs(10), 3);
  // Four is already past three, so the next call returns without needing another thread to wake
  // it.
  schedule.markersSaved(4);
  EXPECT_TRUE(schedule.awaitWrite(2)) << "the write takes a batch past the write size whole";
  std::future<bool> writer = std::async(std::launch::async, [&] { return schedule.awaitWrite(2); });
  // One marker is short of three and 1 + 2 reaches it; the result is the same if the writer starts
  // waiting only after both calls.
  schedule.markersSaved(1);
  schedule.markersSaved(2);
  EXPECT_TRUE(writer.get()) << "woken once batches add up to three markers since the last write";
  schedule.markersSaved(1);
  writer = std::async(std::launch::async, [&] { return schedule.awaitWrite(2); });
  // With one marker pending, only the second end, matching the argument 2, can release the writer.
  schedule.sliceEnded();
  schedule.sliceEnded();
  EXPECT_FALSE(writer.get()) << "woken by the last slice's end: what is left is the caller's last write";
  schedule.markersSaved(3);
  EXPECT_FALSE(schedule.awaitWrite(2)) << "no write is due once the slices have ended";
}

TEST_F(MarkerCorrelationScheduleTest, AWriteSizeOfNoughtCountsAsOneAndNoSliceMeansNoWait) {
  MarkerCorrelationSchedule schedule(markerIDs(2), 0);
  schedule.markersSaved(1);
  EXPECT_TRUE(schedule.awaitWrite(1));
  // Zero slices count as already ended, so this returns instead of blocking.
  EXPECT_FALSE(schedule.awaitWrite(0));
}

}  // namespace
}  // namespace tessivane
