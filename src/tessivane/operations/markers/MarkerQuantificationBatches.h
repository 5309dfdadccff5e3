// MarkerQuantificationBatches - the marker list of the quantification slices, cut into batches that
// the slices take one at a time, and the marker volumes that each batch answers.
//
// A slice takes the next batch no slice has taken yet, so that the slices end together rather than
// one of them being left with the slow markers of its fixed part. The volumes are answered in the
// order of the list, whichever slice quantified them.
//
// Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "stored/groups/IonVolume.h"

namespace tessivane {

class MarkerQuantificationBatches {
public:
  struct Batch {
    std::size_t index = 0;
    std::span<const ManagedObjectID> markerIDs;
  };

  // markersPerBatch: at least 1; the last batch takes what is left.
  MarkerQuantificationBatches(std::vector<ManagedObjectID> markerIDs, std::size_t markersPerBatch);

  // The next batch no slice has taken, or none when all are taken.
  std::optional<Batch> takeNextBatch();
  // The marker volumes of a batch taken, by the slice that took it.
  void setVolumes(std::size_t batch, IonVolumeSet volumes);
  // The volumes of all batches, in list order. Requires: no slice works any more.
  IonVolumeSet volumesInListOrder() const;

private:
  const std::vector<ManagedObjectID> markerIDs_;
  const std::size_t markersPerBatch_;
  std::atomic<std::size_t> nextBatch_{0};
  // One entry per batch, each written by the slice that took the batch.
  std::vector<IonVolumeSet> volumes_;
};

}  // namespace tessivane
