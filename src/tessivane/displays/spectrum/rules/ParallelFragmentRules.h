// ParallelFragmentRules - the arithmetic of the parallel fragment comparison pane: the spectrum
// rebuilt from the peaks whose traces best follow a chromatographic peak, the placeholder shown
// while no peak is, how many peaks a count or the similarity slider asks for, which shown peak a
// press is nearest to, and the factor that scales a peak's trace to the chromatogram it is laid
// over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"

namespace tessivane::ParallelFragmentRules {

// The m/z range of the evaluated spectrum.
struct SpectrumSpan {
  double startX = 0.0;
  double endX = 0.0;
};

// The range of the placeholder when there is no evaluated spectrum.
inline constexpr SpectrumSpan placeholderSpan{0.0, 100.0};

// The four points shown while no peak is: intensity 1 at both ends of span, 0 just inside them
// (s, s + 0.01 (e - s), e - 0.001 (e - s), e).
std::vector<XYPoint> emptyDisplayPoints(SpectrumSpan span);

// A requested number of peaks kept within 0 ... evaluated.
std::size_t clampedPeakCount(std::int64_t requested, std::size_t evaluated);

// The number of peaks the similarity slider's value stands for: the index (not the count) of the
// last curve distance (ascending) not above value, found by a bisection that never compares the
// first distance; 0 below the second distance and without distances.
std::size_t peakCountForSimilarity(std::span<const double> curveDistances, double value);

// What the rebuild reads of the evaluated spectrum.
struct RebuildSource {
  SpectrumSpan span;
  std::function<double(double x)> xUncertaintyAtX;
  // The stored points from a to b.
  std::function<std::vector<XYPoint>(double a, double b)> pointsBetween;
};

// The points of the peaks at extensions (start, width; any order): each peak's stored points,
// overlapping extensions joined (a later one starts where the earlier ends, and one lying wholly
// inside is dropped), a zero point one m/z uncertainty before the first peak and one after every
// peak that a gap wider than the uncertainty (or the end) follows, none outside the spectrum's
// range. Empty without extensions.
std::vector<XYPoint> rebuiltPeaks(std::vector<Interval> extensions, const RebuildSource& source);

// The index of the value of ascending nearest x: the greatest not above x (the first when x lies
// below all), or the next one when x lies strictly closer to it; a press half-way takes the lower.
// Requires: ascending is not empty.
std::size_t nearestPeakIndex(std::span<const double> ascending, double x);

// The factor that gives a peak's trace (time, intensity; ascending) as much intensity over window
// (start, length) as the reference chromatogram's points lying in it: the sum of the reference's
// intensities over the stretch both cover, divided by the trace's intensities interpolated at the
// same times (0 outside the trace). 1 when the trace sums to nothing there. Requires: a trace with
// at least one point.
double traceScaleFactor(std::span<const XYPoint> reference, std::span<const XYPoint> trace, Interval window);

}  // namespace tessivane::ParallelFragmentRules
