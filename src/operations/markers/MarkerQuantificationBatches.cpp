// MarkerQuantificationBatches - the shared batches of the quantification slices.
#include "operations/markers/MarkerQuantificationBatches.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tessivane {
namespace {

// Applies a permutation: entry k of the result is ids[positions[k]], so positions 2, 0, 1 over A,
// B, C give C, A, B. Each position must be below ids.size(), as nothing checks it here.
std::vector<ManagedObjectID> inOrder(const std::vector<ManagedObjectID>& ids, const std::vector<std::size_t>& positions) {
  std::vector<ManagedObjectID> ordered;
  ordered.reserve(positions.size());
  for (std::size_t position : positions) ordered.push_back(ids[position]);
  return ordered;
}

}  // namespace

// Members initialise in the order the header declares them, and later ones read earlier ones, so
// reordering the fields there would break this. The batch count rounds up: 10 markers at 4 per
// batch give (10 + 3) / 4 = 3 batches.
MarkerQuantificationBatches::MarkerQuantificationBatches(std::vector<ManagedObjectID> markerIDs,
                                                         std::size_t markersPerBatch, std::span<const double> times)
    : listPositions_(takingOrder(markerIDs.size(), times)),
      markerIDs_(inOrder(markerIDs, listPositions_)),
      markersPerBatch_(std::max<std::size_t>(markersPerBatch, 1)),
      volumes_((markerIDs_.size() + markersPerBatch_ - 1) / markersPerBatch_) {}

std::vector<std::size_t> MarkerQuantificationBatches::takingOrder(std::size_t markers, std::span<const double> times) {
  std::vector<std::size_t> positions(markers);
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  if (times.size() != markers) return positions;
  // A time that is not a number goes last, so that the order stays strict.
  const auto key = [&times](std::size_t position) {
    return std::isnan(times[position]) ? std::numeric_limits<double>::infinity() : times[position];
  };
  std::stable_sort(positions.begin(), positions.end(), [&key](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return positions;
}

std::optional<MarkerQuantificationBatches::Batch> MarkerQuantificationBatches::takeNextBatch() {
  // Each call gets a different index, so no two slices share a batch. Relaxed order suffices, as
  // the counter publishes no other data.
  const std::size_t index = nextBatch_.fetch_add(1, std::memory_order_relaxed);
  if (index >= volumes_.size()) return std::nullopt;
  const std::size_t first = index * markersPerBatch_;
  // With 10 markers at 4 per batch, batch 2 starts at 8 and spans min(4, 2) = 2 markers.
  return Batch{index, std::span(markerIDs_).subspan(first, std::min(markersPerBatch_, markerIDs_.size() - first))};
}

void MarkerQuantificationBatches::setVolumes(std::size_t batch, IonVolumeSet volumes) {
  if (batch < volumes_.size()) volumes_[batch] = std::move(volumes);
}

IonVolumeSet MarkerQuantificationBatches::volumesInListOrder() const {
  // Starts as all nulls, so positions that a short or missing batch leaves unfilled are erased
  // below with the markers that had no volume.
  IonVolumeSet byPosition(markerIDs_.size());
  for (std::size_t batch = 0; batch < volumes_.size(); ++batch)
    for (std::size_t i = 0; i < volumes_[batch].size(); ++i)
      if (const std::size_t taken = batch * markersPerBatch_ + i; taken < listPositions_.size())
        byPosition[listPositions_[taken]] = volumes_[batch][i];
  std::erase(byPosition, nullptr);
  return byPosition;
}

}  // namespace tessivane
