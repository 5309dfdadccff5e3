// MarkerQuantificationBatches - the marker list of the quantification slices, cut into batches that
// the slices take one at a time, and the marker volumes that each batch answers.
//
// A slice takes the next batch no slice has taken yet, so that the slices end together rather than
// one of them being left with the slow markers of its fixed part. Given the markers' times, the
// batches follow them, so that the markers of a batch read the same stretch of spectra; the
// volumes are answered in the order of the list all the same, whichever slice quantified them.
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

  // markersPerBatch: at least 1; the last batch takes what is left. times, one for each marker
  // (else ignored): the batches take the markers in their order, equal times in list order.
  MarkerQuantificationBatches(std::vector<ManagedObjectID> markerIDs, std::size_t markersPerBatch,
                              std::span<const double> times = {});

  // The next batch no slice has taken, or none when all are taken.
  std::optional<Batch> takeNextBatch();
  // The volumes of a batch taken, by the slice that took it: one for each of its markers in their
  // order, null for a marker without one; fewer when the slice stopped early.
  void setVolumes(std::size_t batch, IonVolumeSet volumes);
  // The volumes of all batches in the order of the markers' list, without the nulls. Requires: no
  // slice works any more.
  IonVolumeSet volumesInListOrder() const;

private:
  // The positions in the list in the order the batches take them.
  static std::vector<std::size_t> takingOrder(std::size_t markers, std::span<const double> times);

  const std::vector<std::size_t> listPositions_;
  const std::vector<ManagedObjectID> markerIDs_;  // in taking order
  const std::size_t markersPerBatch_;
  std::atomic<std::size_t> nextBatch_{0};
  // One entry per batch, each written by the slice that took the batch.
  std::vector<IonVolumeSet> volumes_;
};

}  // namespace tessivane
