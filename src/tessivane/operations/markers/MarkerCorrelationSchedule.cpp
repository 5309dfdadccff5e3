// MarkerCorrelationSchedule - the shared marker list of the correlation slices.
#include "tessivane/operations/markers/MarkerCorrelationSchedule.h"

namespace tessivane {

MarkerCorrelationSchedule::MarkerCorrelationSchedule(std::vector<ManagedObjectID> markerIDs, std::size_t markersPerWrite)
    : markerIDs_(std::move(markerIDs)), writes_(markersPerWrite) {}

std::optional<ManagedObjectID> MarkerCorrelationSchedule::takeNextMarker() {
  std::lock_guard lock(mutex_);
  if (nextMarker_ >= markerIDs_.size()) return std::nullopt;
  return markerIDs_[nextMarker_++];
}

}  // namespace tessivane
