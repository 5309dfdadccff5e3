// MarkerCorrelationSchedule - the marker list that the slices of the marker-fragment correlation
// share, and the pace of the writes behind them.
//
// Each slice takes the next marker no slice has taken yet, so that the slices end together rather
// than one of them being left with the slow markers of its fixed part. The slices report the
// markers they save into the operation's context, a batch at a time, and their own end; the
// operation meanwhile waits for enough saved markers to write them on towards the store while the
// slices go on, so that little is left to write once they have ended. The slices also note the
// time they decide for each marker, which the quantification then takes its batches by.
//
// Thread-safe.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "operations/markers/WritesBehindSlices.h"

namespace tessivane {

class MarkerCorrelationSchedule {
public:
  // markersPerWrite: the saved markers that make a write worth it (at least 1).
  MarkerCorrelationSchedule(std::vector<ManagedObjectID> markerIDs, std::size_t markersPerWrite);

  struct TakenMarker {
    std::size_t position = 0;  // in the list
    ManagedObjectID id;
  };

  // The next marker no slice has taken, or none when all are taken.
  std::optional<TakenMarker> takeNextMarker();
  // Notes the time decided for the marker a slice took at position (ignored past the list's end).
  void noteMarkerTime(std::size_t position, double time);
  // The times noted, one for each marker of the list in its order, 0 where none was noted.
  // Requires: no slice works any more.
  const std::vector<double>& markerTimes() const { return markerTimes_; }

  // The writes behind the slices (see WritesBehindSlices).
  void markersSaved(std::size_t count) { writes_.markersSaved(count); }
  void sliceEnded() { writes_.sliceEnded(); }
  bool awaitWrite(std::size_t sliceCount) { return writes_.awaitWrite(sliceCount); }

private:
  const std::vector<ManagedObjectID> markerIDs_;
  std::mutex mutex_;
  std::size_t nextMarker_ = 0;
  // One entry per marker, each written by the slice that took it.
  std::vector<double> markerTimes_;
  WritesBehindSlices writes_;
};

}  // namespace tessivane
