// SeparationWindows - peak widths measured in 79 windows along a run.
#include "operations/SeparationWindows.h"

#include <algorithm>

#include "numerics/IndexRange.h"
#include "numerics/Search.h"
#include "stored/runs/NoiseLevel.h"

namespace tessivane {

// Walks the span window by window, takes the highest point of each as a candidate peak, and has
// the widths measured batch by batch. The points must be sorted by x, since each search starts
// where the last one ended. A span of length 0 gives an empty result.
SeparationWindowMeasurements measureSeparationWindows(std::span<const XYPoint> points, Interval span,
                                                      const NoiseLevel& noise,
                                                      const SeparationWindowCallbacks& callbacks) {
  SeparationWindowMeasurements result;
  const double end = span.location + span.length;
  double width = (end - span.location) / separationWindowCount;
  double windowStart = span.location;
  IndexRange searching{0, points.size()};
  std::uint64_t windowsCounted = 0;
  while (windowStart < end) {
    std::vector<double> times;
    std::uint64_t windowsOfBatch = 0;
    do {
      // Repeated addition rounds, so the last window is cut to stop at end.
      if (windowStart + width > end) width = end - windowStart;
      if (!points.empty()) {
        const IndexRange window = pointIndexRangeOfData(points, Interval{windowStart, width}, searching);
        const std::size_t behind = window.location + window.length;
        // The min keeps the unsigned subtraction from wrapping: behind 12 with 10 points leaves 0
        // to search.
        searching = IndexRange{behind, points.size() - std::min(behind, points.size())};
        // A window behind the last point has no point of its own, not even an empty range's.
        const std::size_t index = maxIndexOfYOfPointArray(points, window);
        if (index < points.size() && points[index].y > noise.intensityAtTime(points[index].x))
          times.push_back(points[index].x);
      }
      // Runs on across batches, while windowsOfBatch restarts and counts the progress calls due.
      ++windowsCounted;
      ++windowsOfBatch;
      windowStart += width;
    } while (windowsCounted % separationWindowsPerBatch != 0 && windowStart < end);
    if (!times.empty()) {
      const std::vector<std::optional<double>> widths = callbacks.measureWidthsAt(times);
      for (std::size_t i = 0; i < times.size() && i < widths.size(); ++i)
        if (widths[i]) result.measurements.push_back({times[i], *widths[i]});
    }
    // Reported for every window, with or without a peak, so progress does not depend on the data.
    for (std::uint64_t i = 0; i < windowsOfBatch; ++i) callbacks.windowDone();
    // Checked only between batches; the widths measured so far stay in the result.
    if (callbacks.isCancelled()) {
      result.cancelled = true;
      break;
    }
  }
  return result;
}

}  // namespace tessivane
