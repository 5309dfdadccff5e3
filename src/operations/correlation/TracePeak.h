// TracePeak - the chromatographic peak of a trace near a time: its maximum, its extent in time and
// in point indexes, and the intensity-weighted mean time of its top.
//
// Traces are points (time in minutes, intensity) in ascending time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "numerics/XYPoint.h"

namespace tessivane {

class ChromatogramPeakModel;

struct TracePeak {
  double position = 0;             // time of the peak maximum
  double intensity = 0;            // intensity of the point at positionIndex
  std::int64_t positionIndex = 0;  // last point whose time is at most position
  double start = 0;
  double end = 0;
  std::int64_t startIndex = 0;  // first point of the peak
  std::int64_t endIndex = 0;    // behind the last point, at least startIndex + 3
  double centroid = 0;          // intensity-weighted mean time of the top
};

// The window that stands in for a peak the model cannot measure: from 0.066 minutes before the
// position, 0.2 minutes long.
inline constexpr double unmeasuredPeakLeadMinutes = 0.066;
inline constexpr double unmeasuredPeakWidthMinutes = 0.2;

// The peak of the trace at time, measured by the model at half height; without a model, or when it
// cannot measure one, the fixed window around time stands in. Never fails; an empty trace gives
// index 0 and intensity 0.
TracePeak measureTracePeak(std::span<const XYPoint> trace, double time, const ChromatogramPeakModel* peakModel);

// The index of the first point whose intensity exceeds every intensity before it, starting from 0:
// the first of equal maxima, and 0 when no intensity is positive (or there are no points).
std::size_t indexOfFirstIntensityMaximum(std::span<const XYPoint> points);

}  // namespace tessivane
