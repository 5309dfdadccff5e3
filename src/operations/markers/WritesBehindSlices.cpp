// WritesBehindSlices - the pace of the writes behind parallel slices.
#include "operations/markers/WritesBehindSlices.h"

#include <algorithm>

namespace tessivane {

// Kept at 1 or more: with 0 the wait in awaitWrite would be satisfied before any marker was saved,
// and its caller would be told to write again and again.
WritesBehindSlices::WritesBehindSlices(std::size_t markersPerWrite)
    : markersPerWrite_(std::max<std::size_t>(markersPerWrite, 1)) {}

void WritesBehindSlices::markersSaved(std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    savedSinceWrite_ += count;
    if (savedSinceWrite_ < markersPerWrite_) return;
  }
  changed_.notify_all();
}

void WritesBehindSlices::sliceEnded() {
  {
    std::lock_guard lock(mutex_);
    ++endedSlices_;
  }
  changed_.notify_all();
}

bool WritesBehindSlices::awaitWrite(std::size_t sliceCount) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return endedSlices_ >= sliceCount || savedSinceWrite_ >= markersPerWrite_; });
  // The end of the slices goes before a write that is due: the caller gets false even when saved
  // markers are still waiting, and has to carry those on itself.
  if (endedSlices_ >= sliceCount) return false;
  savedSinceWrite_ = 0;
  return true;
}

}  // namespace tessivane
