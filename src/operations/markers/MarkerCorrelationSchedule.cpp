// MarkerCorrelationSchedule - the shared marker list of the correlation slices.
#include "operations/markers/MarkerCorrelationSchedule.h"

namespace tessivane {

// The times are sized from the member, as the parameter has been moved from by then; this needs
// markerIDs_ declared before markerTimes_.
MarkerCorrelationSchedule::MarkerCorrelationSchedule(std::vector<ManagedObjectID> markerIDs, std::size_t markersPerWrite)
    : markerIDs_(std::move(markerIDs)), markerTimes_(markerIDs_.size(), 0.0), writes_(markersPerWrite) {}

std::optional<MarkerCorrelationSchedule::TakenMarker> MarkerCorrelationSchedule::takeNextMarker() {
  std::lock_guard lock(mutex_);
  if (nextMarker_ >= markerIDs_.size()) return std::nullopt;
  const std::size_t position = nextMarker_++;
  return TakenMarker{position, markerIDs_[position]};
}

void MarkerCorrelationSchedule::noteMarkerTime(std::size_t position, double time) {
  // Needs no lock: each position is handed to one slice and the vector never changes size.
  if (position < markerTimes_.size()) markerTimes_[position] = time;
}

}  // namespace tessivane
