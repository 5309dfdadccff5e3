/*
 * Stateless arithmetic for laying fragment traces over an ion chromatogram: windows in time and
 * m/z come first, then the test whether a shown trace still fits, then the height and texts of an
 * overlay. The heights depend on how many overlays are already shown, a count the caller has to
 * keep.
 */
#include "tessivane/displays/markers/rules/FragmentOverlayRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessivane::FragmentOverlayRules {

TimeWindow ionChromatogramTimeWindow(const Interval& timeSpan, double retentionTime) {
  // A time outside the run gives a from above to, which callers must check for: 62 in a run from 0
  // to 60 gives 61.25 to 60.
  return TimeWindow{std::max(timeSpan.location, retentionTime - timeWindowHalfWidth),
                    std::min(timeSpan.end(), retentionTime + timeWindowHalfWidth)};
}

TimeWindow fragmentTraceTimeWindow(const TimeWindow& shown) {
  // Not cut at the run again, so 0 to 1.25 becomes -1 to 2.25.
  return TimeWindow{shown.from - fragmentTraceMargin, shown.to + fragmentTraceMargin};
}

Interval defaultMzWindow(double mz) { return Interval{mz - defaultMzHalfWidth, 2 * defaultMzHalfWidth}; }

Interval mzWindow(const std::optional<Interval>& peakExtension, double mz) {
  return peakExtension ? *peakExtension : defaultMzWindow(mz);
}

bool needsReconstruction(double shownStart, double shownWidth, const Interval& window) {
  // A comparison with NaN is false, so a difference that is no number never asks for one.
  const bool startDiffers = std::abs(shownStart - window.location) > reuseStartTolerance;
  const bool widthDiffers = std::abs((shownWidth - window.length) / window.length) > reuseWidthTolerance;
  return startDiffers || widthDiffers;
}

double scaleStep(std::size_t fragmentCount) {
  if (fragmentCount < 2) return 0.0;
  // Up to five fragments keep the full 0.2; nine give 0.8 / 8 = 0.1, which leaves the ninth
  // overlay at 0.1.
  return std::min(largestScaleStep, scaleRange / static_cast<double>(fragmentCount - 1));
}

double scaleFactor(std::size_t fragmentCount, std::size_t shownBefore) {
  return firstScaleFactor - static_cast<double>(shownBefore) * scaleStep(fragmentCount);
}

std::string fragmentTraceFileStem(const Interval& window) {
  const double centre = window.location + window.length / 2;
  return "fragmentChromatogram-" + std::to_string(std::lround(centre * 100.0));
}

std::string fragmentTraceSelectionInfo(const Interval& window) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f\u00B1%.2f", window.location + window.length / 2, window.length / 2);
  return text;
}

}  // namespace tessivane::FragmentOverlayRules
