// FragmentPeakCoincidence - the counting at the heart of the correlation of fragment chromatograms:
// on the common time axis of one chromatogram, how many fragments of a marker fragment group start
// a chromatographic peak at the same time.
//
// The counts live in a histogram: n points (time, count) on the axis, point i at startX + i deltaX.
// Every fragment chromatogram above its noise level adds one vote to the four axis points around
// the start of each of its peaks (addPeakVotes); then each cluster of votes is collapsed into a
// single entry holding the cluster's largest count, placed at the maximum of the peak of the
// fragment most intense there (countCoincidentPeaks). What remains non-zero are the times at which
// that many fragments elute together.
//
// Every read of a fragment chromatogram is bounded by its own number of points; points it lacks
// count as intensity 0. The functions work in place on buffers handed to them and keep no state.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "numerics/XYPoint.h"
#include "stored/runs/NoiseLevel.h"
#include "operations/correlation/CoincidencePeakModel.h"
#include "operations/correlation/FragmentCharacteristics.h"

namespace tessivane {

// The height ratio at which the dominant fragment's peak is measured when a cluster is collapsed.
inline constexpr double coincidencePeakHeightRatio = 0.33;

// The number of points of the axis from startX to endX in steps of deltaX: (endX - startX) / deltaX
// rounded up, 0 when endX is not above startX. None for a step that is not a positive finite
// number, or for more points than a fragment chromatogram can have.
std::optional<std::size_t> correlationAxisPointCount(double startX, double endX, double deltaX);

// Writes x = startX + i deltaX into points 0 ... pointCount - 1 (at most points.size()); the y
// values stay as they are.
void fillTimeAxis(std::span<XYPoint> points, std::size_t pointCount, double startX, double deltaX);

// Scans one fragment chromatogram from its first point: wherever its intensity reaches its noise
// level (0 without one), the peak model localises the peak there; a peak whose maximum lies beyond
// the scan point adds 1 to the histogram counts from one point before its start to two points
// after it (within the histogram), and the scan goes on behind the middle of the peak, at least one
// point on. The peak is taken without the points of no intensity at the ends of the range the
// model gives (the model's range reaches over empty stretches to the next rise). A fragment adds at
// most one vote to a point, however often its peak is found again.
void addPeakVotes(std::span<const XYPoint> chromatogram, const std::optional<NoiseLevel>& noiseLevel,
                  std::span<XYPoint> histogram, const CoincidencePeakModel& peakModel);

// The votes of every fragment (in the given order), then each cluster collapsed: from a counted
// point, the dominant fragment (most intense there, the earlier one on a tie; none: the count goes)
// gives the cluster's end - at least 1.5 estimated peak widths on, and the end of its peak measured
// at coincidencePeakHeightRatio - and the cluster's largest count is placed at that peak's maximum
// (or, when the measurement fails, at the cluster's first largest count). A point that lies behind
// the dominant fragment's maximum loses its count.
void countCoincidentPeaks(std::span<XYPoint> histogram, std::span<const FragmentCharacteristics> characteristics,
                          const CoincidencePeakModel& peakModel);

}  // namespace tessivane
