// SeparationWindows - peak widths measured in 79 windows along a run.
#include "tessivane/operations/SeparationWindows.h"

#include "numerics/IndexRange.h"
#include "numerics/Search.h"
#include "stored/runs/NoiseLevel.h"

namespace tessivane {

// Walks along the run window by window, finds the highest point of each and asks the callback for
// a peak width there if the point rises above the noise. The windows are taken in batches, and
// cancellation is asked for only between batches. A window without points, without a peak above
// the noise or without a measured width adds nothing, so there may be fewer results than windows.
SeparationWindowMeasurements measureSeparationWindows(std::span<const XYPoint> points, Interval span,
                                                      const NoiseLevel& noise,
                                                      const SeparationWindowCallbacks& callbacks) {
  SeparationWindowMeasurements result;
  const double end = span.location + span.length;
  // A span of 158 split into 79 windows gives a width of 2.
  double width = (end - span.location) / separationWindowCount;
  double windowStart = span.location;
  IndexRange searching{0, points.size()};
  std::uint64_t windowsCounted = 0;
  while (windowStart < end) {
    do {
      // Shortens the last window so that rounding in the summed starts cannot carry it past the
      // end.
      if (windowStart + width > end) width = end - windowStart;
      if (!points.empty()) {
        const IndexRange window = pointIndexRangeOfData(points, Interval{windowStart, width}, searching);
        const std::size_t behind = window.location + window.length;
        // Windows only move forward, so the next search starts behind this one. The min keeps the
        // unsigned subtraction from wrapping around.
        searching = IndexRange{behind, points.size() - std::min(behind, points.size())};
        // A window behind the last point has no point of its own, not even an empty range's.
        const std::size_t index = maxIndexOfYOfPointArray(points, window);
        if (index < points.size() && points[index].y > noise.intensityAtTime(points[index].x)) {
          const XYPoint& point = points[index];
          if (std::optional<double> measured = callbacks.measureWidthAt(point.x))
            result.measurements.push_back({point.x, *measured});
        }
      }
      ++windowsCounted;
      windowStart += width;
      callbacks.windowDone();
    } while (windowsCounted % separationWindowsPerBatch != 0 && windowStart < end);
    if (callbacks.isCancelled()) {
      // Widths measured before the cancellation stay in the result.
      result.cancelled = true;
      break;
    }
  }
  return result;
}

}  // namespace tessivane
