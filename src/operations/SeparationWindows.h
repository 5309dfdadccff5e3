// SeparationWindows - the measurement of chromatographic peak widths along a run: the run is cut
// into 79 equal time windows, and in each the most intense point of the base peak chromatogram is
// measured when it stands above the noise.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"

namespace tessivane {

class NoiseLevel;

inline constexpr double separationWindowCount = 79.0;
// The indicator maximum announced for the windows (one more than the regular ones, for the short
// last window that rounding may leave).
inline constexpr double separationIndicatorMaximum = 80.0;
inline constexpr std::uint64_t separationWindowsPerBatch = 10;

struct SeparationWindowCallbacks {
  // The peak widths measured at the times of a batch's windows, one per time, in order; nullopt
  // where none could be measured. The measurements of a batch are independent of each other.
  std::function<std::vector<std::optional<double>>(std::span<const double> times)> measureWidthsAt;
  // After every window, measured or not (a batch's windows once the batch is measured).
  std::function<void()> windowDone;
  // Asked after every batch of ten windows.
  std::function<bool()> isCancelled;
};

struct SeparationWindowMeasurements {
  std::vector<XYPoint> measurements;  // (time, width) in measuring order
  bool cancelled = false;
};

// Walks the windows over span, each searching the points (ascending time) behind the previous
// window's; a window's most intense point (its first point when it holds none) is measured when
// its intensity is above the noise at its time. The windows go in batches of ten, whose times are
// measured together. Without points no window is measured.
SeparationWindowMeasurements measureSeparationWindows(std::span<const XYPoint> points, Interval span,
                                                      const NoiseLevel& noise,
                                                      const SeparationWindowCallbacks& callbacks);

}  // namespace tessivane
