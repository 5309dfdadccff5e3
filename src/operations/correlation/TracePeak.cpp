/*
 * Measures the peak of a trace around a given time. measureTracePeak first settles the peak's
 * position and time range, from the model or from a fixed window, then translates both into point
 * indexes, and last takes the centroid over points chosen by those indexes, so the three steps
 * cannot change places. Failures of the model end in the fixed window and are not reported to the
 * caller.
 */
#include "operations/correlation/TracePeak.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundations/Interval.h"
#include "numerics/IndexRange.h"
#include "numerics/Search.h"
#include "numerics/peaks/ChromatogramPeakModel.h"

namespace tessivane {
namespace {

constexpr double tracePeakHeightRatio = 0.5;
constexpr std::int64_t tracePeakMinimumIndexes = 3;
constexpr std::int64_t tracePeakWideTopIndexes = 5;

// Built only from finite values, so the index searches that follow get usable times.
struct MeasuredTracePeak {
  double position = 0;
  Interval range;
};

// A null model, a failed measurement and a measurement that is not finite all give nullopt, which
// sends measureTracePeak to its fixed window.
std::optional<MeasuredTracePeak> modelMeasuredTracePeak(std::span<const XYPoint> trace, double time,
                                                        const ChromatogramPeakModel* peakModel) {
  if (peakModel == nullptr) return std::nullopt;
  Expected<PeakWidthMeasurement> measured = peakModel->measurePeakWidthInAtFor(trace, time, tracePeakHeightRatio);
  if (!measured) return std::nullopt;
  // Measurements of traces with broken times are no peak.
  if (!std::isfinite(measured->peakMax) || !std::isfinite(measured->peakRange.location) ||
      !std::isfinite(measured->peakRange.length))
    return std::nullopt;
  return MeasuredTracePeak{measured->peakMax, measured->peakRange};
}

// Covers the points from first up to, but not including, behind, clipped to the trace. Points
// (1.0, 10) and (1.1, 30) give (10 + 33) / 40 = 1.075. An empty range or an intensity sum of 0
// gives 0.
double tracePeakCentroid(std::span<const XYPoint> trace, std::int64_t first, std::int64_t behind) {
  const auto count = static_cast<std::int64_t>(trace.size());
  behind = std::min(behind, count);
  if (first >= count || first >= behind) return 0.0;
  double weighted = 0.0;
  double sum = 0.0;
  for (std::int64_t i = std::max<std::int64_t>(first, 0); i < behind; ++i) {
    weighted += trace[static_cast<std::size_t>(i)].x * trace[static_cast<std::size_t>(i)].y;
    sum += trace[static_cast<std::size_t>(i)].y;
  }
  return sum == 0.0 ? 0.0 : weighted / sum;
}

}  // namespace

// An intensity that is not a number never compares as greater and so is passed over.
std::size_t indexOfFirstIntensityMaximum(std::span<const XYPoint> points) {
  std::size_t index = 0;
  double maximum = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].y > maximum) {
      maximum = points[i].y;
      index = i;
    }
  return index;
}

TracePeak measureTracePeak(std::span<const XYPoint> trace, double time, const ChromatogramPeakModel* peakModel) {
  TracePeak peak;
  const IndexRange allPoints{0, trace.size()};
  Interval range;
  if (std::optional<MeasuredTracePeak> measured = modelMeasuredTracePeak(trace, time, peakModel)) {
    peak.position = measured->position;
    range = measured->range;
  } else {
    peak.position = time;
    // For a time of 5.0 the window runs from 4.934 to 5.134, so more of it lies behind the time
    // than before it.
    range = Interval{time - unmeasuredPeakLeadMinutes, unmeasuredPeakWidthMinutes};
  }
  peak.start = range.location;
  peak.end = range.location + range.length;

  // An empty trace skips both index searches and keeps index 0.
  const IndexRange indexes = trace.empty() ? IndexRange{} : pointIndexRangeOfData(trace, range, allPoints);
  const std::size_t positionIndex = trace.empty() ? 0 : bisectioningNSPointData(trace, peak.position, allPoints);
  peak.positionIndex = static_cast<std::int64_t>(positionIndex);
  peak.intensity = positionIndex < trace.size() ? trace[positionIndex].y : 0.0;
  peak.startIndex = static_cast<std::int64_t>(indexes.location);
  const auto length = static_cast<std::int64_t>(indexes.length);
  // A range of one point at index 7 gives endIndex 10. The widened end may lie behind the trace,
  // which tracePeakCentroid clips, so other users of endIndex have to check it against the trace
  // size.
  peak.endIndex = peak.startIndex + (length < tracePeakMinimumIndexes ? tracePeakMinimumIndexes : length);

  // A peak of more than five points is averaged only over the five around its maximum, which keeps
  // its flanks out: with positionIndex 14 these are points 12 to 16. A narrower peak uses all its
  // points.
  if (peak.endIndex - peak.startIndex > tracePeakWideTopIndexes)
    peak.centroid = tracePeakCentroid(trace, std::max<std::int64_t>(0, peak.positionIndex - 2), peak.positionIndex + 3);
  else
    peak.centroid = tracePeakCentroid(trace, peak.startIndex, peak.endIndex);
  return peak;
}

}  // namespace tessivane
