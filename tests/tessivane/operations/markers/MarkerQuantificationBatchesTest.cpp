// The batches the quantification slices take from their shared marker list, and the marker volumes
// they hand back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "tessivane/operations/markers/MarkerIDsTest.h"
#include "tessivane/operations/markers/MarkerQuantificationBatches.h"

namespace tessivane {
namespace {

using MarkerQuantificationBatchesTest = MarkerIDsTest;

// Covers an object that cuts a marker list into numbered batches and collects the volumes computed
// for them. A worker takes a batch, computes its volumes and hands them back under the batch's
// index. Once the workers are done, the volumes are read out in the order of the original list,
// whichever thread finished first.
TEST_F(MarkerQuantificationBatchesTest, BatchesOfTwentyWithTheRestLastAndNothingAfterThem) {
  const std::vector<ManagedObjectID> ids = markerIDs(45);
  MarkerQuantificationBatches batches(ids, 20);
  std::vector<std::size_t> sizes;
  std::vector<ManagedObjectID> taken;
  while (std::optional<MarkerQuantificationBatches::Batch> batch = batches.takeNextBatch()) {
    EXPECT_EQ(batch->index, sizes.size());
    sizes.push_back(batch->markerIDs.size());
    taken.insert(taken.end(), batch->markerIDs.begin(), batch->markerIDs.end());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 5}));
  EXPECT_EQ(taken, ids);
  EXPECT_FALSE(batches.takeNextBatch());
  EXPECT_FALSE(MarkerQuantificationBatches({}, 20).takeNextBatch());
}

TEST_F(MarkerQuantificationBatchesTest, SlicesOnSeveralThreadsTakeEachBatchOnceAndTheVolumesComeBackInListOrder) {
  const std::vector<ManagedObjectID> ids = markerIDs(503);
  // 503 markers in sevens make 71 full batches and a last one of 6, so the uneven end is also met
  // by competing threads.
  MarkerQuantificationBatches batches(ids, 7);
  std::vector<std::thread> slices;
  for (int slice = 0; slice < 4; ++slice)
    slices.emplace_back([&batches] {
      while (std::optional<MarkerQuantificationBatches::Batch> batch = batches.takeNextBatch()) {
        IonVolumeSet volumes;
        for (const ManagedObjectID& id : batch->markerIDs) {
          // The primary key serves as the volume's value, so the comparison at the end can tell
          // which marker each volume came from.
          auto volume = std::make_shared<IonVolume>(static_cast<double>(id.primaryKey()), std::nullopt, nullptr);
          volumes.push_back(std::move(volume));
        }
        // The index, not the time of the call, decides where the volumes go.
        batches.setVolumes(batch->index, std::move(volumes));
      }
    });
  // The volumes are read after all threads have been joined, when each batch taken has been handed
  // back.
  for (std::thread& slice : slices) slice.join();
  const IonVolumeSet volumes = batches.volumesInListOrder();
  ASSERT_EQ(volumes.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(volumes[i]->value(), static_cast<double>(ids[i].primaryKey())) << i;
}

}  // namespace
}  // namespace tessivane
