// MarkerCorrelationSchedule - the shared marker list of the correlation slices.
#include "tessivane/operations/markers/MarkerCorrelationSchedule.h"

#include <algorithm>

namespace tessivane {

MarkerCorrelationSchedule::MarkerCorrelationSchedule(std::vector<ManagedObjectID> markerIDs, std::size_t markersPerWrite)
    : markerIDs_(std::move(markerIDs)), markersPerWrite_(std::max<std::size_t>(markersPerWrite, 1)) {}

std::optional<ManagedObjectID> MarkerCorrelationSchedule::takeNextMarker() {
  std::lock_guard lock(mutex_);
  if (nextMarker_ >= markerIDs_.size()) return std::nullopt;
  return markerIDs_[nextMarker_++];
}

void MarkerCorrelationSchedule::markersSaved(std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    savedSinceWrite_ += count;
    if (savedSinceWrite_ < markersPerWrite_) return;
  }
  changed_.notify_all();
}

void MarkerCorrelationSchedule::sliceEnded() {
  {
    std::lock_guard lock(mutex_);
    ++endedSlices_;
  }
  changed_.notify_all();
}

bool MarkerCorrelationSchedule::awaitWrite(std::size_t sliceCount) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return endedSlices_ >= sliceCount || savedSinceWrite_ >= markersPerWrite_; });
  if (endedSlices_ >= sliceCount) return false;
  savedSinceWrite_ = 0;
  return true;
}

}  // namespace tessivane
