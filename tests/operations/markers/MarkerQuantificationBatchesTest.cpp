// The batches the quantification slices take from their shared marker list, and the marker volumes
// they hand back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "operations/markers/MarkerIDsTest.h"
#include "operations/markers/MarkerQuantificationBatches.h"

namespace tessivane {
namespace {

using MarkerQuantificationBatchesTest = MarkerIDsTest;

// Splits a list of marker IDs into batches and puts the volumes made for them back together. A
// taker calls takeNextBatch() until it answers nothing; a batch carries its index and its IDs, and
// setVolumes() uses that index to place the batch's volumes. volumesInListOrder() comes last, once
// the takers are done, and follows the original list even where times changed the order of taking.
TEST_F(MarkerQuantificationBatchesTest, BatchesOfTwentyWithTheRestLastAndNothingAfterThem) {
  const std::vector<ManagedObjectID> ids = markerIDs(45);
  MarkerQuantificationBatches batches(ids, 20);
  std::vector<std::size_t> sizes;
  std::vector<ManagedObjectID> taken;
  while (std::optional<MarkerQuantificationBatches::Batch> batch = batches.takeNextBatch()) {
    // The index counts from 0 in the order of taking, so it equals the number of batches seen
    // before.
    EXPECT_EQ(batch->index, sizes.size());
    sizes.push_back(batch->markerIDs.size());
    taken.insert(taken.end(), batch->markerIDs.begin(), batch->markerIDs.end());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 5}));
  EXPECT_EQ(taken, ids);
  EXPECT_FALSE(batches.takeNextBatch());
  // An empty list gives no batch at all, rather than one batch without markers.
  EXPECT_FALSE(MarkerQuantificationBatches({}, 20).takeNextBatch());
}

TEST_F(MarkerQuantificationBatchesTest, SlicesOnSeveralThreadsTakeEachBatchOnceAndTheVolumesComeBackInListOrder) {
  const std::vector<ManagedObjectID> ids = markerIDs(503);
  // 503 markers in batches of 7 make 71 full batches and a last one of 6, shared by four threads.
  MarkerQuantificationBatches batches(ids, 7);
  std::vector<std::thread> slices;
  for (int slice = 0; slice < 4; ++slice)
    slices.emplace_back([&batches] {
      while (std::optional<MarkerQuantificationBatches::Batch> batch = batches.takeNextBatch()) {
        IonVolumeSet volumes;
        for (const ManagedObjectID& id : batch->markerIDs) {
          // The value is the marker's key, so the final check can tell which marker a volume was
          // made for.
          auto volume = std::make_shared<IonVolume>(static_cast<double>(id.primaryKey()), std::nullopt, nullptr);
          volumes.push_back(std::move(volume));
        }
        batches.setVolumes(batch->index, std::move(volumes));
      }
    });
  // The slices hold a reference to batches and still write to it, so they must end before the
  // volumes are read.
  for (std::thread& slice : slices) slice.join();
  const IonVolumeSet volumes = batches.volumesInListOrder();
  ASSERT_EQ(volumes.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(volumes[i]->value(), static_cast<double>(ids[i].primaryKey())) << i;
}

// Markers 1 to 6 at times 5, 2, none (0), 2, 9, 1: taken as 3, 6, 2, 4, 1, 5 (equal times in list
// order), while the volumes come back in list order without the markers that had none, also from a
// last batch cut short.
TEST_F(MarkerQuantificationBatchesTest, BatchesFollowTheTimesAndTheVolumesComeBackInListOrder) {
  const std::vector<ManagedObjectID> ids = markerIDs(6);
  const std::vector<double> times{5.0, 2.0, 0.0, 2.0, 9.0, 1.0};
  MarkerQuantificationBatches batches(ids, 4, times);
  std::vector<std::int64_t> taken;
  std::vector<MarkerQuantificationBatches::Batch> all;
  while (std::optional<MarkerQuantificationBatches::Batch> batch = batches.takeNextBatch()) {
    for (const ManagedObjectID& id : batch->markerIDs) taken.push_back(id.primaryKey());
    all.push_back(*batch);
  }
  EXPECT_EQ(taken, (std::vector<std::int64_t>{3, 6, 2, 4, 1, 5}));
  ASSERT_EQ(all.size(), 2u);
  // Marker 6 has no volume; the second batch stops after marker 1.
  const auto volumeOf = [](const ManagedObjectID& id) {
    return std::make_shared<IonVolume>(static_cast<double>(id.primaryKey()), std::nullopt, nullptr);
  };
  // Volumes are matched by position: batch 0 held markers 3, 6, 2, 4, so the null stands for
  // marker 6. Batch 1 held 1 and 5 and gets a single volume, which leaves 5 without.
  batches.setVolumes(0, {volumeOf(ids[2]), nullptr, volumeOf(ids[1]), volumeOf(ids[3])});
  batches.setVolumes(1, {volumeOf(ids[0])});
  std::vector<double> values;
  for (const std::shared_ptr<IonVolume>& volume : batches.volumesInListOrder()) values.push_back(*volume->value());
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(MarkerQuantificationBatchesTest, TimesThatDoNotMatchTheListLeaveItsOrder) {
  const std::vector<ManagedObjectID> ids = markerIDs(3);
  const std::vector<double> tooFew{3.0, 1.0};
  // Two times cannot be paired with three markers. Sorted by time, marker 2 (1.0) would come
  // before marker 1 (3.0); the batch keeps 1, 2, 3.
  MarkerQuantificationBatches batches(ids, 20, tooFew);
  const std::optional<MarkerQuantificationBatches::Batch> batch = batches.takeNextBatch();
  ASSERT_TRUE(batch);
  EXPECT_EQ(std::vector<ManagedObjectID>(batch->markerIDs.begin(), batch->markerIDs.end()), ids);
}

}  // namespace
}  // namespace tessivane
