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

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "tessivane/operations/markers/WritesBehindSlices.h"

namespace tessivane {

class MarkerCorrelationSchedule {
public:
  // markersPerWrite: the saved markers that make a write worth it (at least 1).
  MarkerCorrelationSchedule(std::vector<ManagedObjectID> markerIDs, std::size_t markersPerWrite);

  // The next marker no slice has taken, or none when all are taken.
  std::optional<ManagedObjectID> takeNextMarker();

  // The writes behind the slices (see WritesBehindSlices).
  void markersSaved(std::size_t count) { writes_.markersSaved(count); }
  void sliceEnded() { writes_.sliceEnded(); }
  bool awaitWrite(std::size_t sliceCount) { return writes_.awaitWrite(sliceCount); }

private:
  const std::vector<ManagedObjectID> markerIDs_;
  std::mutex mutex_;
  std::size_t nextMarker_ = 0;
  WritesBehindSlices writes_;
};

}  // namespace tessivane
