// WritesBehindSlices - the pace of the writes that carry the results of parallel slices on towards
// the store while the slices work.
//
// The slices report the markers whose results they have saved into the operation's context, a
// batch at a time, and their own end; the operation meanwhile waits for enough saved markers to
// write them on while the slices go on, so that little is left to write once they have ended.
//
// Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tessivane {

class WritesBehindSlices {
public:
  // markersPerWrite: the saved markers that make a write worth it (at least 1).
  explicit WritesBehindSlices(std::size_t markersPerWrite);

  // Called by a slice once the results of count markers are in the operation's context.
  void markersSaved(std::size_t count);
  // Called once for each slice that has ended (or will never run).
  void sliceEnded();

  // Waits until markersPerWrite markers have been saved since the last write or sliceCount slices
  // have ended: true for a write (the count of saved markers starts again), false once the slices
  // have all ended.
  bool awaitWrite(std::size_t sliceCount);

private:
  const std::size_t markersPerWrite_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t savedSinceWrite_ = 0;
  std::size_t endedSlices_ = 0;
};

}  // namespace tessivane
