// MarkerQuantificationBatches - the shared batches of the quantification slices.
#include "tessivane/operations/markers/MarkerQuantificationBatches.h"

#include <algorithm>

namespace tessivane {

// Hands out consecutive ranges of one fixed marker list through an atomic counter and keeps each
// range's volumes in the slot of the same index, so that joining the slots restores list order.
// The slot count is rounded up, so 10 markers in batches of 4 make (10 + 3) / 4 = 3 slots; a batch
// size of 0 becomes 1 before it divides.
MarkerQuantificationBatches::MarkerQuantificationBatches(std::vector<ManagedObjectID> markerIDs,
                                                         std::size_t markersPerBatch)
    : markerIDs_(std::move(markerIDs)),
      markersPerBatch_(std::max<std::size_t>(markersPerBatch, 1)),
      volumes_((markerIDs_.size() + markersPerBatch_ - 1) / markersPerBatch_) {}

std::optional<MarkerQuantificationBatches::Batch> MarkerQuantificationBatches::takeNextBatch() {
  // Relaxed order suffices: the counter only has to give each caller a different index, and the
  // list it points into is const.
  const std::size_t index = nextBatch_.fetch_add(1, std::memory_order_relaxed);
  if (index >= volumes_.size()) return std::nullopt;
  const std::size_t first = index * markersPerBatch_;
  // With 10 markers in batches of 4, index 2 starts at 8 and spans min(4, 2) = 2 markers.
  return Batch{index, std::span(markerIDs_).subspan(first, std::min(markersPerBatch_, markerIDs_.size() - first))};
}

void MarkerQuantificationBatches::setVolumes(std::size_t batch, IonVolumeSet volumes) {
  if (batch < volumes_.size()) volumes_[batch] = std::move(volumes);
}

IonVolumeSet MarkerQuantificationBatches::volumesInListOrder() const {
  IonVolumeSet all;
  for (const IonVolumeSet& batch : volumes_) all.insert(all.end(), batch.begin(), batch.end());
  return all;
}

}  // namespace tessivane
