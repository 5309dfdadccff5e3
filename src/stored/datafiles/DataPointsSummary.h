// DataPointsSummary - what a spectrum keeps of its stored points besides the file: first and last
// x, intensity extremes and sum, and the file's intensity threshold.
#pragma once

#include <span>

#include "numerics/XYPoint.h"

namespace tessivane {

struct DataPointsSummary {
  double startX = 0.0;
  double endX = 0.0;
  double ySum = 0.0;
  double yMax = 0.0;
  double yMin = 0.0;
  // The threshold S the file is encoded with (encodingThresholdForIntensities of yMax and yMin).
  float storedYMax = 0.0f;

  // The summary of prepared points. yMax and yMin start at the first intensity; each following
  // one replaces yMax when greater, else yMin when less. Requires: points is not empty.
  static DataPointsSummary of(std::span<const XYPoint> points);

  friend bool operator==(const DataPointsSummary&, const DataPointsSummary&) = default;
};

}  // namespace tessivane
