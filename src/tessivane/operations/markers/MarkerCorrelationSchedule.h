// MarkerCorrelationSchedule - the marker list that the slices of the marker-fragment correlation
// share, and the pace of the writes behind them.
//
// Each slice takes the next marker no slice has taken yet, so that the slices end together rather
// than one of them being left with the slow markers of its fixed part. The slices report the
// markers they save into the operation's context, a batch at a time, and their own end; the
// operation meanwhile waits for enough saved markers to write them on towards the store while the
// slices go on, so that little is left to write once they have ended.
//
// Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class MarkerCorrelationSchedule {
public:
  // markersPerWrite: the saved markers that make a write worth it (at least 1).
  MarkerCorrelationSchedule(std::vector<ManagedObjectID> markerIDs, std::size_t markersPerWrite);

  // The next marker no slice has taken, or none when all are taken.
  std::optional<ManagedObjectID> takeNextMarker();

  // Called by a slice once the results of count markers are in the operation's context.
  void markersSaved(std::size_t count);
  // Called once for each slice that has ended (or will never run).
  void sliceEnded();

  // Waits until markersPerWrite markers have been saved since the last write or sliceCount slices
  // have ended: true for a write (the count of saved markers starts again), false once the slices
  // have all ended.
  bool awaitWrite(std::size_t sliceCount);

private:
  const std::vector<ManagedObjectID> markerIDs_;
  const std::size_t markersPerWrite_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t nextMarker_ = 0;
  std::size_t savedSinceWrite_ = 0;
  std::size_t endedSlices_ = 0;
};

}  // namespace tessivane
