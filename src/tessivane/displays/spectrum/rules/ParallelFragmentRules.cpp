/*
 * Holds the calculations behind a comparison of peaks by their traces, as functions without shared
 * state. Counts, slider values and presses become indices by clamping or bisection, which relies
 * on ascending input. rebuiltPeaks assembles a curve from peak extensions through the callbacks of
 * RebuildSource, and traceScaleFactor compares two curves by their summed intensities.
 */
#include "tessivane/displays/spectrum/rules/ParallelFragmentRules.h"

#include <algorithm>

#include "numerics/Interpolation.h"
#include "numerics/Search.h"

namespace tessivane::ParallelFragmentRules {

namespace {

constexpr IndexRange wholeData{0, notFound};

}  // namespace

// A span of 0 to 100 gives points at 0, 1, 99.9 and 100.
std::vector<XYPoint> emptyDisplayPoints(SpectrumSpan span) {
  const double s = span.startX;
  const double e = span.endX;
  return {{s, 1.0}, {s + 0.01 * (e - s), 0.0}, {e - 0.001 * (e - s), 0.0}, {e, 1.0}};
}

std::size_t clampedPeakCount(std::int64_t requested, std::size_t evaluated) {
  // Negative requests must be caught before the cast, which would turn them into huge unsigned
  // counts.
  if (requested <= 0) return 0;
  return std::min(static_cast<std::size_t>(requested), evaluated);
}

std::size_t peakCountForSimilarity(std::span<const double> curveDistances, double value) {
  return bisectioningFloatData(curveDistances, value, wholeData);
}

std::vector<XYPoint> rebuiltPeaks(std::vector<Interval> extensions, const RebuildSource& source) {
  std::vector<XYPoint> points;
  if (extensions.empty()) return points;
  // The sort lets each extension be compared with just the one kept before it.
  std::sort(extensions.begin(), extensions.end(),
            [](const Interval& a, const Interval& b) { return a.location < b.location; });

  const double firstStart = extensions.front().location;
  if (const double leading = firstStart - source.xUncertaintyAtX(firstStart); leading >= source.span.startX)
    points.push_back({leading, 0.0});

  std::optional<Interval> previous;
  for (Interval extension : extensions) {
    if (previous) {
      const double previousEnd = previous->end();
      // Extensions 100 to 102 and 101 to 104 overlap by 1, so the second becomes 102 with length 2
      // and still ends at 104.
      if (extension.location < previousEnd) {
        extension.length -= previousEnd - extension.location;
        extension.location = previousEnd;
        // Skipping leaves previous at the enclosing extension, whose end still counts for the next
        // one.
        if (extension.length <= 0.0) continue;
      }
      const double gapStart = previousEnd + source.xUncertaintyAtX(previousEnd);
      // Across a gap no wider than the uncertainty no zero is inserted, and the curve runs on from
      // peak to peak.
      if (extension.location > gapStart) points.push_back({gapStart, 0.0});
    }
    // A joined peak starts at the point that ended the one before: that point is kept once.
    for (const XYPoint& point : source.pointsBetween(extension.location, extension.end()))
      if (points.empty() || point.x > points.back().x) points.push_back(point);
    previous = extension;
  }

  // previous is set here: the list is not empty and the first extension is never skipped.
  const double lastEnd = previous->end();
  if (const double closing = lastEnd + source.xUncertaintyAtX(lastEnd); closing <= source.span.endX)
    points.push_back({closing, 0.0});
  return points;
}

std::size_t nearestPeakIndex(std::span<const double> ascending, double x) {
  std::size_t index = x < ascending.front() ? 0 : bisectioningFloatData(ascending, x, wholeData);
  // Between 100 and 200, a press at 150 stays with 100, as 50 < 50 fails, while 151 moves on to
  // 200.
  if (index + 1 < ascending.size() && ascending[index + 1] - x < x - ascending[index]) ++index;
  return index;
}

double traceScaleFactor(std::span<const XYPoint> reference, std::span<const XYPoint> trace, Interval window) {
  if (reference.empty() || trace.empty()) return 1.0;
  const double traceStart = trace.front().x;
  const double traceEnd = trace.back().x;
  // When the trace covers the window, the sum runs over the reference from its first to its last
  // point, so reference should hold the window's points only.
  std::size_t first = 0;
  double bound = window.end();
  if (traceStart > window.location) {
    first = traceStart < reference.front().x ? 0 : bisectioningNSPointData(reference, traceStart, wholeData);
    bound = traceStart + window.length;
  }
  std::size_t last = reference.size() - 1;
  if (bound > traceEnd) last = traceEnd < reference.front().x ? 0 : bisectioningNSPointData(reference, traceEnd, wholeData);

  double referenceSum = 0.0;
  double traceSum = 0.0;
  std::size_t hint = 0;
  for (std::size_t k = first; k <= last; ++k) {
    referenceSum += reference[k].y;
    const InterpolatedValue value = interpolatedYValueFromData(trace, reference[k].x, hint);
    // The reference intensity is already added at this point, so a time outside the trace counts
    // as a trace intensity of 0.
    if (value.foundIndex == notFound) continue;
    traceSum += value.y;
    hint = value.foundIndex;
  }
  // Sums of 600 and 200 give a factor of 3. The test also avoids a division by zero.
  return traceSum > 0.0 ? referenceSum / traceSum : 1.0;
}

}  // namespace tessivane::ParallelFragmentRules
